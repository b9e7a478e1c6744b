// The backward scan over its sources: a file read through its block buffer and bytes held in
// memory give the same tally; a failed read leaves the step and the line an error message shows;
// tallies add up.

#include "tally/scan_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "io/record_file.hpp"
#include "support/memory_source.hpp"
#include "support/tally_compare.hpp"
#include "support/temp_dir.hpp"
#include "tally/sessions.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::TempDir;

tools::GeneratorOptions options(std::uint64_t seed, int records, int distinct_files,
                                bool random_bytes = false) {
  tools::GeneratorOptions o;
  o.seed = seed;
  o.records = records;
  o.distinct_files = distinct_files;
  o.random_bytes = random_bytes;
  return o;
}

// The records read for a logon pair: the half, then the record before it.
struct PairRecords {
  void on_begin() {}
  void on_record(std::int64_t number) {
    before_last = last;
    last = number;
  }
  void on_end() {}
  std::int64_t before_last = 0;
  std::int64_t last = 0;
};

struct PairNumbers {
  void on_logon(std::string_view, const LogonFacts&, Tally&) {
    second_halves.insert(records.before_last);
  }
  void on_end(Tally&) {}
  const PairRecords& records;
  std::set<std::int64_t> second_halves;
};

// A file holds its last 1024 records in one block, the 1024 before them in the next: a logon pair
// whose second half is the first record of a block has its first half in another block.
TEST(ScanRecords, TheSameTallyFromAFileAndFromMemory) {
  const std::string log = tools::generate_callers(options(41, 4000, 300, true)).bytes;
  bool a_pair_across_blocks = false;
  for (std::size_t records = 2040; records <= 2070; ++records) {
    const std::string bytes =
        log.substr(0, records * 64) + std::string(records % 3 == 0 ? 17 : 0, 'T');
    TempDir dir;
    dir.write("CALLERS", bytes);
    RecordFile file;
    file.open("CALLERS");
    Tally from_file;
    Trace file_trace;
    PairRecords numbers;
    PairNumbers pairs{numbers, {}};
    scan_records(file, file_trace, numbers, from_file, pairs);

    test::StringRecords memory(bytes);
    Tally from_memory;
    Trace memory_trace;
    NoProgress none;
    scan_records(memory, memory_trace, none, from_memory);

    test::expect_same_tally(from_file, from_memory, std::to_string(records) + " records");
    EXPECT_EQ(file_trace.current_line, memory_trace.current_line) << records;
    EXPECT_EQ(from_file.tail_bytes, records % 3 == 0 ? 17u : 0u);
    const auto first_of_last_block = static_cast<std::int64_t>(records) - 1023;
    if (pairs.second_halves.count(first_of_last_block) != 0) a_pair_across_blocks = true;
  }
  EXPECT_TRUE(a_pair_across_blocks) << "no logon pair was split across blocks";
}

// A source whose reads fail from a record on, as a failing disk's would.
class FailingRecords final : public RecordSource {
 public:
  FailingRecords(std::string bytes, std::int64_t failing_from)
      : bytes_(std::move(bytes)), failing_from_(failing_from) {
    set_length(bytes_.size());
  }

 private:
  void load_block(std::int64_t number) override {
    if (number <= failing_from_) raise_error(error_code::device_io_error);
    // One record a block, so that every read comes here.
    set_block(bytes_.data() + (number - 1) * record_length, number, 1);
  }
  std::string bytes_;
  std::int64_t failing_from_;
};

// The content hash tells logs of one size apart by their bytes: a byte changed anywhere (the
// incomplete last record included) or two records in each other's places.
TEST(ScanRecords, TheContentHashTellsTheBytesOfTheLog) {
  const std::string log = tools::generate_callers(options(44, 600, 40)).bytes + "tail";
  const auto hash_of = [](const std::string& bytes) {
    test::StringRecords source(bytes);
    Tally tally;
    Trace trace;
    NoProgress none;
    scan_records(source, trace, none, tally);
    return tally.content_hash;
  };
  const auto changed = [&log](std::size_t at) {
    std::string bytes = log;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  std::string swapped = log;
  std::swap_ranges(swapped.begin() + 64 * 10, swapped.begin() + 64 * 11, swapped.begin() + 64 * 20);
  ASSERT_NE(swapped, log);
  const std::vector<std::string> others = {changed(0),
                                           changed(64 * 300 + 17),
                                           changed(64 * 599 + 63),
                                           changed(log.size() - 1),
                                           swapped,
                                           log.substr(0, log.size() - 4) + "TAIL"};
  std::set<std::uint64_t> hashes = {hash_of(log)};
  for (const std::string& other : others) hashes.insert(hash_of(other));
  EXPECT_EQ(hashes.size(), others.size() + 1);
}

// A scan that skips the content hash counts every other field as the scan that takes it, and
// leaves the hash as it was; a scan of a part takes the part's share of the whole's hash. Logs
// with an incomplete last record, cut at their front (a logon half at record 1), with junk.
TEST(ScanRecords, TheContentHashSkippedLeavesEveryOtherFieldAsItIs) {
  struct Case {
    std::uint64_t seed;
    int records;
    bool random_bytes;
    std::string tail;
    std::size_t cut_front;  // records cut off the front
  };
  const std::vector<Case> cases = {{51, 2500, false, "", 0},
                                   {52, 3001, true, "ab", 0},
                                   {53, 1200, false, "", 1},
                                   {54, 777, true, std::string(63, 'x'), 3},
                                   {55, 1, false, "t", 0}};
  for (const Case& c : cases) {
    const std::string generated = tools::generate_callers(options(c.seed, c.records, 50)).bytes;
    const std::string bytes = generated.substr(c.cut_front * 64) + c.tail;
    const std::string what = "seed " + std::to_string(c.seed);
    const auto scanned = [&bytes](ContentHash hash, std::uint64_t hash_before) {
      test::StringRecords source(bytes);
      Tally tally;
      tally.content_hash = hash_before;
      tally.downloads.limit = no_download_limit;
      Trace trace;
      NoProgress none;
      SessionTally sessions(DateRange{}, tally, &tally.calls);
      scan_records(source, trace, none, tally, sessions, hash);
      return std::make_pair(tally, trace.current_line);
    };
    const auto [taken, taken_line] = scanned(ContentHash::taken, 0);
    const auto [skipped, skipped_line] = scanned(ContentHash::skipped, 12345);
    EXPECT_EQ(skipped.content_hash, 12345u) << what;
    Tally same_hash = skipped;
    same_hash.content_hash = taken.content_hash;
    test::expect_same_tally(taken, same_hash, what);
    EXPECT_EQ(taken_line, skipped_line) << what;
    EXPECT_EQ(taken.calls.durations, skipped.calls.durations) << what;
    // The default is to take it: the hash of the plain scan.
    test::StringRecords source(bytes);
    Tally plain;
    Trace trace;
    NoProgress none;
    scan_records(source, trace, none, plain);
    EXPECT_EQ(plain.content_hash, taken.content_hash) << what;
    EXPECT_NE(taken.content_hash, 0u) << what;
  }
}

TEST(ScanRecords, AFailedReadLeavesTheReadStepAndTheLastRecordHeld) {
  const std::string log = tools::generate_callers(options(43, 300, 30)).bytes;
  int logon_halves_held = 0;
  for (std::int64_t failing = 1; failing < 300; ++failing) {
    // What the scan holds when it comes to the failing record: what a scan of the records after
    // it holds at its end (record by record the same kinds, read from the same end).
    test::StringRecords after(log.substr(static_cast<std::size_t>(failing) * 64));
    Tally after_tally;
    Trace after_trace;
    NoProgress none;
    scan_records(after, after_trace, none, after_tally);

    FailingRecords source(log, failing);
    Tally tally;
    Trace trace;
    try {
      scan_records(source, trace, none, tally);
      ADD_FAILURE() << "the read of record " << failing << " did not fail";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number(), error_code::device_io_error);
    }
    EXPECT_EQ(trace.step, Step::scan_read_record) << failing;
    ASSERT_EQ(trace.current_line, after_trace.current_line) << failing;
    if (after_tally.cut_at_front) ++logon_halves_held;  // the half whose first half failed
  }
  EXPECT_GT(logon_halves_held, 10);
}

TEST(Combine, AnOlderLogGivesTheFirstLogonAndAFreshTallyChangesNothing) {
  const auto scanned = [](const std::string& bytes) {
    test::StringRecords source(bytes);
    Tally tally;
    tally.downloads.limit = no_download_limit;
    Trace trace;
    NoProgress none;
    scan_records(source, trace, none, tally);
    return tally;
  };
  // One log cut in two: the older part and the newer.
  const std::string log = tools::generate_callers(options(47, 3000, 200)).bytes;
  std::size_t cut = 1500;
  while (log.substr(cut * 64, 3) != "   ") ++cut;  // the newer part begins with an activity line
  const Tally older = scanned(log.substr(0, cut * 64));
  const Tally newer = scanned(log.substr(cut * 64));
  const Tally whole = scanned(log);

  Tally sum = newer;
  sum += older;
  EXPECT_EQ(sum.statistics.first_logon_date, older.statistics.first_logon_date);
  EXPECT_EQ(sum.statistics.first_logon_time, older.statistics.first_logon_time);
  EXPECT_EQ(sum.statistics.last_logon_date, newer.statistics.last_logon_date);
  EXPECT_EQ(sum.statistics.files_downloaded, whole.statistics.files_downloaded);
  EXPECT_EQ(sum.statistics.calls_1200_baud, whole.statistics.calls_1200_baud);
  EXPECT_EQ(sum.statistics.session_tenths, whole.statistics.session_tenths);
  EXPECT_EQ(sum.records, whole.records);
  EXPECT_EQ(sum.downloads.distinct_files, whole.downloads.distinct_files);
  std::int64_t counted = 0;
  for (int k = 1; k <= sum.downloads.distinct_files; ++k)
    counted += sum.downloads.download_counts[k];
  EXPECT_EQ(counted, whole.statistics.files_downloaded);

  // The other way round the period is the same.
  Tally other_way = older;
  other_way += newer;
  EXPECT_EQ(other_way.statistics.first_logon_date, whole.statistics.first_logon_date);
  EXPECT_EQ(other_way.statistics.last_logon_date, whole.statistics.last_logon_date);
  EXPECT_EQ(other_way.statistics.last_logon_time, whole.statistics.last_logon_time);

  // A fresh tally, added or added to, changes nothing.
  Tally with_fresh = whole;
  with_fresh += Tally{};
  test::expect_same_tally(with_fresh, whole, "whole += fresh");
  Tally fresh;
  fresh.downloads.limit = no_download_limit;
  fresh += whole;
  EXPECT_EQ(fresh.statistics.first_logon_date, whole.statistics.first_logon_date);
  EXPECT_EQ(fresh.statistics.last_logon_time, whole.statistics.last_logon_time);
  EXPECT_EQ(fresh.statistics.files_downloaded, whole.statistics.files_downloaded);
  EXPECT_EQ(fresh.downloads.distinct_files, whole.downloads.distinct_files);
}

}  // namespace
}  // namespace lwt
