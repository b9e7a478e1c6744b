// Whole logs from the sample-log generator, classified record by record in scan order: every
// count must be the one the generator's own account of what it wrote gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tally/statistics.hpp"
#include "support/temp_dir.hpp"
#include "tests/tally/scan_walk.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using tools::ExpectedCounts;
using tools::GeneratorOptions;

struct LogCase {
  const char* what;
  GeneratorOptions options;
};

class GeneratedLog : public testing::TestWithParam<LogCase> {};

// Compares the counters, connect time, period and protocol letter; the download table is checked
// by the caller.
void expect_counts(const CallerStatistics& s, const ExpectedCounts& e, const char* what) {
  // This list and the names below run in parallel, so a new counter must go into both at the same
  // place. upload_aborts is held to 0 instead of to a figure from the account.
  const std::pair<float, long> counters[] = {
      {s.files_downloaded, e.files_downloaded},
      {s.downloads_xmodem, e.downloads_xmodem},
      {s.downloads_ascii, e.downloads_ascii},
      {s.download_aborts, e.download_aborts},
      {s.files_uploaded, e.files_uploaded},
      {s.uploads_xmodem, e.uploads_xmodem},
      {s.uploads_ascii, e.uploads_ascii},
      {s.upload_aborts, 0},
      {s.calls_switched_450, e.calls_switched_450},
      {s.security_limit_changes, e.security_limit_changes},
      {s.operator_pages, e.operator_pages},
      {s.security_violations, e.security_violations},
      {s.users_locked_out, e.users_locked_out},
      {s.exits_to_dos, e.exits_to_dos},
      {s.locked_out_attempts, e.locked_out_attempts},
      {s.password_failures, e.password_failures},
      {s.password_changes, e.password_changes},
      {s.sysop_sessions, e.sysop_sessions},
      {s.logons_denied, e.logons_denied},
      {s.calls_1200_baud, e.calls_1200_baud},
      {s.calls_300_baud, e.calls_300_baud},
      {s.calls_8_data_bits, e.calls_8_data_bits},
      {s.calls_7_data_bits, e.calls_7_data_bits},
  };
  static const char* const names[] = {
      "files_downloaded",   "downloads_xmodem",       "downloads_ascii",     "download_aborts",
      "files_uploaded",     "uploads_xmodem",         "uploads_ascii",       "upload_aborts",
      "calls_switched_450", "security_limit_changes", "operator_pages",      "security_violations",
      "users_locked_out",   "exits_to_dos",           "locked_out_attempts", "password_failures",
      "password_changes",   "sysop_sessions",         "logons_denied",       "calls_1200_baud",
      "calls_300_baud",     "calls_8_data_bits",      "calls_7_data_bits"};
  for (std::size_t i = 0; i < std::size(counters); ++i) {
    EXPECT_EQ(counters[i].first, static_cast<float>(counters[i].second))
        << what << ": " << names[i];
  }
  // 16777216 is 2 to the 24th. Up to there a float holds every whole number, while 16777217 would
  // be rounded, and the comparison below could then fail or pass by rounding alone.
  ASSERT_LT(e.session_seconds, 16777216) << what << ": beyond the exact sums of single precision";
  EXPECT_EQ(s.session_seconds, static_cast<float>(e.session_seconds)) << what;
  EXPECT_EQ(s.first_logon_date, e.first_logon_date) << what;
  EXPECT_EQ(s.first_logon_time, e.first_logon_time) << what;
  EXPECT_EQ(s.last_logon_date, e.last_logon_date) << what;
  EXPECT_EQ(s.last_logon_time, e.last_logon_time) << what;
  EXPECT_EQ(s.protocol_letter, e.protocol_letter) << what;
}

TEST_P(GeneratedLog, ScanFindsEveryCountTheGeneratorWrote) {
  const LogCase& c = GetParam();
  const tools::GeneratedLog log = tools::generate_callers(c.options);
  const ExpectedCounts& e = log.expected;
  // Every record is 64 bytes, so 3000 records must make 192000 bytes.
  ASSERT_EQ(log.bytes.size(), static_cast<std::size_t>(c.options.records) * 64) << c.what;

  CallerStatistics statistics = test::fresh_statistics();
  auto table = std::make_unique<DownloadTable>();
  // One walk fills the statistics and the table, and returns its own tally of record kinds for the
  // checks that follow.
  const test::WalkCounts walked = test::walk_backwards(log.bytes, statistics, *table);

  // An overflow_record of 0 stands for no overflow, and the table's flag must agree with it.
  EXPECT_EQ(walked.overflow_record, e.overflow_record) << c.what;
  EXPECT_EQ(table->download_overflow, e.overflow_record != 0) << c.what;
  EXPECT_EQ(walked.activity_lines, e.activity_lines) << c.what;
  EXPECT_EQ(walked.empty_records, e.empty_records) << c.what;
  EXPECT_EQ(walked.logon_pairs, e.logon_pairs) << c.what;
  if (e.overflow_record == 0) {
    // A logon pair takes up two records and so counts twice: 10 activity lines, 1 empty record and
    // 4 pairs account for 19 records. With an overflow this sum is not checked.
    EXPECT_EQ(walked.activity_lines + walked.empty_records + 2 * walked.logon_pairs, e.records)
        << c.what;
  }
  expect_counts(statistics, e, c.what);

  // Stops the test on a different number of names, because the loop would then read slots that do
  // not match the account. Slot k + 1 belongs to entry k.
  ASSERT_EQ(table->distinct_files, static_cast<int>(e.downloads.size())) << c.what;
  for (std::size_t k = 0; k < e.downloads.size(); ++k) {
    EXPECT_EQ(table->download_names[k + 1], e.downloads[k].first) << c.what << ": slot " << k + 1;
    EXPECT_EQ(table->download_counts[k + 1], static_cast<float>(e.downloads[k].second))
        << c.what << ": slot " << k + 1;
  }
}

// Lets a case be written on one line; the two flags are off unless given.
GeneratorOptions options(std::uint64_t seed, int records, int distinct_files,
                         bool random_bytes = false, bool overflow = false) {
  GeneratorOptions o;
  o.seed = seed;
  o.records = records;
  o.distinct_files = distinct_files;
  o.random_bytes = random_bytes;
  o.overflow = overflow;
  return o;
}

// The cases with 500 and 501 names stand on either side of the table's limit. A log of one record
// is too short for a logon pair, which needs two, and the empty log must leave each count at its
// starting value.
const LogCase log_cases[] = {
    {"a log of 2000 records", options(7, 2000, 120)},
    {"the bundled sample's settings", options(1985, 3000, 96)},
    {"control bytes, high bytes and garbage records", options(11, 3000, 96, true)},
    {"garbage, another seed", options(12, 6000, 200, true)},
    {"exactly 500 different names", options(3, 5000, 500)},
    {"501 different names: the table overflows", options(5, 5000, 501, false, true)},
    {"an overflow in a log with garbage", options(6, 8000, 600, true, true)},
    {"the largest log", options(13, 32767, 500)},
    {"one record", options(9, 1, 10)},
    {"two records", options(9, 2, 10)},
    {"no records", options(9, 0, 10)},
};

INSTANTIATE_TEST_SUITE_P(Logs, GeneratedLog, testing::ValuesIn(log_cases));

TEST(Generator, TheLogsCoverEveryKindOfLine) {
  // A whole-log comparison only proves something where the counts are not zero.
  const ExpectedCounts e = tools::generate_callers(options(11, 3000, 96, true)).expected;
  // The cast gives all elements the type long; with mixed types the braced list would not compile.
  for (const long count : {e.files_downloaded,
                           e.downloads_xmodem,
                           e.downloads_ascii,
                           e.download_aborts,
                           e.files_uploaded,
                           e.uploads_xmodem,
                           e.uploads_ascii,
                           e.calls_switched_450,
                           e.security_limit_changes,
                           e.operator_pages,
                           e.security_violations,
                           e.users_locked_out,
                           e.exits_to_dos,
                           e.locked_out_attempts,
                           e.password_failures,
                           e.password_changes,
                           e.sysop_sessions,
                           e.logons_denied,
                           e.calls_1200_baud,
                           e.calls_300_baud,
                           e.calls_8_data_bits,
                           e.calls_7_data_bits,
                           static_cast<long>(e.empty_records)}) {
    EXPECT_GT(count, 0);
  }
  // The account lists 501 names, one more than the limit, so it includes the name that overflows
  // the table. The table comparison above relies on this, as distinct_files is 501 after an
  // overflow too.
  EXPECT_EQ(tools::generate_callers(options(5, 5000, 501, false, true)).expected.downloads.size(),
            501u);
}

TEST(Generator, TheSameSeedMakesTheSameLog) {
  const std::string a = tools::generate_callers(options(21, 1500, 80, true)).bytes;
  EXPECT_EQ(a, tools::generate_callers(options(21, 1500, 80, true)).bytes);
  // A different seed must change the log; otherwise the equality above would also hold for a
  // generator that ignored its seed.
  EXPECT_NE(a, tools::generate_callers(options(22, 1500, 80, true)).bytes);
}

// Minutes since 1 January 1970 of a logon's date and time as the board writes them: 12 is
// noon with PM, 00 midnight with AM.
long logon_minute(std::string_view date, std::string_view time) {
  // std::stoi takes a std::string, so the two characters are copied out of the view first.
  const auto number = [](std::string_view two) { return std::stoi(std::string(two)); };
  // Every two-digit year is put in the 1900s here, so results are in the right order only for
  // dates up to 12-31-99.
  const long days = tools::generator_detail::days_from_civil(
      1900 + number(date.substr(6, 2)), number(date.substr(0, 2)), number(date.substr(3, 2)));
  long hour = number(time.substr(0, 2));
  // 01:05 PM becomes 13:05, or minute 785 of the day, while 12:30 PM keeps its 12. Morning hours
  // need no change, since midnight is already written as 00.
  if (time.substr(6, 2) == "PM" && hour != 12) hour += 12;
  return days * 1440 + hour * 60 + number(time.substr(3, 2));
}

TEST(Generator, CallsMoveForwardAndTheBoardIsNotAlwaysBusy) {
  for (const GeneratorOptions& o :
       {options(7, 2000, 120), options(1985, 3000, 96), options(13, 32767, 500)}) {
    const tools::GeneratedLog log = tools::generate_callers(o);
    CallerStatistics statistics = test::fresh_statistics();
    auto table = std::make_unique<DownloadTable>();
    // A negative value means that no pair has been seen yet, so the first one has nothing to be
    // compared with.
    long later = -1;  // the pairs come newest first
    int calls = 0;
    // The walk calls this for each logon pair. A failing ASSERT inside the lambda ends only that
    // call, and the walk continues with the next pair.
    test::walk_backwards(log.bytes, statistics, *table, [&](std::string_view pair) {
      const std::size_t at = pair.find("on at ");
      ASSERT_NE(at, std::string_view::npos);
      // The date starts 6 characters after the start of "on at " and is 8 long; a comma and a
      // blank follow, which puts the time at 16.
      const long minute = logon_minute(pair.substr(at + 6, 8), pair.substr(at + 16, 8));
      if (later >= 0) {
        // Equal minutes are allowed, because the times carry no seconds and two calls can fall
        // within the same minute.
        EXPECT_LE(minute, later) << pair;
      }
      later = minute;
      ++calls;
    });
    // Guards against a walk that finds few or no pairs, in which case the order check would pass
    // without having compared much.
    ASSERT_GT(calls, 100);
    const long first = logon_minute(log.expected.first_logon_date, log.expected.first_logon_time);
    const long last = logon_minute(log.expected.last_logon_date, log.expected.last_logon_time);
    // The connect time stays below 546 hours (32767 minutes) and below the logged period.
    EXPECT_LT(log.expected.session_seconds / 60, 32767) << o.seed;
    // Both sides are in minutes. If the connected time reached the span between first and last
    // logon, the calls would fill the whole period without a gap.
    EXPECT_LT(log.expected.session_seconds / 60, last - first) << o.seed;
  }
}

TEST(Generator, TheBundledSampleIsWhatItsCommandMakes) {
  const std::string sample =
      test::read_file(std::filesystem::path(LWT_SOURCE_DIR) / "examples" / "CALLERS");
  // The comparison is made inside EXPECT_TRUE so that a failure prints the command below instead
  // of two logs of 192000 bytes. A change to the generator's output for these settings also
  // requires a new examples/CALLERS.
  EXPECT_TRUE(sample == tools::generate_callers(options(1985, 3000, 96)).bytes)
      << "examples/CALLERS differs from: generate_callers --seed 1985 --records 3000 "
         "--distinct-files 96";
}

}  // namespace
}  // namespace lwt
