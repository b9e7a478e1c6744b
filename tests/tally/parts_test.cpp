// One log cut into parts, the parts scanned side by side and joined: the report must be the one
// scan's, field for field (the call figures included) and byte for byte in every format. Where
// the log is cut, what crosses a cut (the protocol letter, the calls' order, the period under a
// date filter, the connect time in single precision), and the logs that are not cut (scanned
// whole).

#include "tally/parts.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "batch/batch.hpp"
#include "batch/report_writer.hpp"
#include "io/memory_records.hpp"
#include "support/log_lines.hpp"
#include "support/memory_source.hpp"
#include "support/tally_compare.hpp"
#include "tally/download_order.hpp"
#include "tally/scan_records.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::activity;
using test::call;
using test::padded;
using test::StringRecords;
using test::whole_tally;

// ---- Logs made by hand ----

// A download line; protocol '\0': the line does not say "using ".
std::string download(const std::string& name, char protocol) {
  std::string line = "  C:" + name + " Downloaded at 10:00 PM";
  if (protocol != '\0') line += " using " + std::string(1, protocol) + "modem";
  return activity(line);
}

// ---- Tallies ----

LogItem memory_item(const std::string& name, std::string bytes) {
  auto shared = std::make_shared<const std::string>(std::move(bytes));
  LogItem item;
  item.name = name;
  item.size = shared->size();
  item.open = [shared]() -> std::unique_ptr<RecordSource> {
    return std::make_unique<MemoryRecords>(shared);
  };
  return item;
}

TallySettings whole_log(const DateRange& dates) {
  TallySettings settings;
  settings.dates = dates;
  return settings;
}

TallySettings log_in_parts(const DateRange& dates, unsigned parts, std::int64_t min_records) {
  TallySettings settings;
  settings.dates = dates;
  settings.parts = parts;
  settings.split_bytes = 0;
  settings.min_part_records = min_records;
  return settings;
}

std::vector<RecordRange> parts_of(const std::string& bytes, unsigned parts,
                                  std::int64_t min_records) {
  StringRecords source(bytes);
  return choose_parts(source, parts, min_records);
}

// Each part scanned on its own, one after the other.
std::vector<PartTally> each_part(const std::string& bytes, const DateRange& dates,
                                 const std::vector<RecordRange>& ranges) {
  std::vector<PartTally> parts(ranges.size());
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    StringRecords source(bytes);
    NoProgress none;
    parts[k].range = ranges[k];
    scan_part(source, dates, k + 1 == ranges.size(), none, parts[k], k + 1 == ranges.size());
  }
  return parts;
}

// The parts scanned side by side and joined on their threads.
Tally joined_in_parts(const std::string& bytes, const DateRange& dates,
                      const std::vector<RecordRange>& ranges) {
  const LogItem item = memory_item("LOG", bytes);
  PartTally whole = scan_parts(
      item.open, ranges, dates, [] { return NoProgress{}; }, 4);
  EXPECT_FALSE(whole.failure);
  return joined_tally(whole);
}

// ---- Comparisons ----

// A table of text keys in name order, whatever the map that holds it.
template <class Map>
auto in_order(const Map& map) {
  std::map<std::string, typename Map::value_type::second_type> ordered;
  for (const auto& [key, value] : map) ordered.emplace(key, value);
  return ordered;
}

auto caller_tuple(const CallerFigures& f) {
  return std::make_tuple(f.calls, f.connect_tenths, f.downloads, f.uploads, f.first_call,
                         f.last_call);
}

template <class Days>
std::map<std::int64_t, std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>>
days_in_order(const Days& days) {
  std::map<std::int64_t, std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>> out;
  for (const auto& [day, f] : days) {
    out.emplace(day, std::make_tuple(f.calls, f.connect_tenths, f.downloads, f.uploads));
  }
  return out;
}

void expect_same_calls(const CallStatistics& a, const CallStatistics& b, const std::string& what) {
  EXPECT_EQ(a.user_calls, b.user_calls) << what;
  EXPECT_EQ(a.sysop_calls, b.sysop_calls) << what;
  EXPECT_EQ(a.by_hour, b.by_hour) << what;
  EXPECT_EQ(a.by_weekday, b.by_weekday) << what;
  EXPECT_EQ(days_in_order(a.days), days_in_order(b.days)) << what << ": days";
  EXPECT_EQ(in_order(a.speeds), in_order(b.speeds)) << what << ": speeds";
  EXPECT_EQ(in_order(a.cities), in_order(b.cities)) << what << ": cities";
  const auto callers_a = in_order(a.callers);
  const auto callers_b = in_order(b.callers);
  ASSERT_EQ(callers_a.size(), callers_b.size()) << what << ": callers";
  for (auto x = callers_a.begin(), y = callers_b.begin(); x != callers_a.end(); ++x, ++y) {
    EXPECT_EQ(x->first, y->first) << what;
    EXPECT_EQ(caller_tuple(x->second), caller_tuple(y->second)) << what << ": " << x->first;
  }
  EXPECT_EQ(a.durations, b.durations) << what;
  EXPECT_EQ(a.unreadable_dates, b.unreadable_dates) << what;
  EXPECT_EQ(a.unreadable_times, b.unreadable_times) << what;
  EXPECT_EQ(a.out_of_order, b.out_of_order) << what << ": out_of_order";
}

void expect_same_whole_tally(const Tally& a, const Tally& b, const std::string& what) {
  test::expect_same_tally(a, b, what);
  EXPECT_EQ(a.statistics.protocol_letter_known, b.statistics.protocol_letter_known) << what;
  EXPECT_EQ(a.statistics.downloads_unsettled, b.statistics.downloads_unsettled) << what;
  EXPECT_EQ(a.statistics.uploads_unsettled, b.statistics.uploads_unsettled) << what;
  EXPECT_EQ(a.left_out.sessions, b.left_out.sessions) << what;
  EXPECT_EQ(a.left_out.logons_without_date, b.left_out.logons_without_date) << what;
  EXPECT_EQ(a.left_out.lines_before_first_logon, b.left_out.lines_before_first_logon) << what;
  expect_same_calls(a.calls, b.calls, what);
}

void expect_same_totals(const std::optional<ReportTotals>& a, const std::optional<ReportTotals>& b,
                        const std::string& what) {
  ASSERT_EQ(a.has_value(), b.has_value()) << what;
  if (!a) return;
  EXPECT_EQ(a->utilisation_minutes, b->utilisation_minutes) << what;
  EXPECT_EQ(a->utilisation_hours, b->utilisation_hours) << what;
  EXPECT_EQ(a->utilisation_minute_part, b->utilisation_minute_part) << what;
  EXPECT_EQ(a->utilisation_second_part, b->utilisation_second_part) << what;
  EXPECT_EQ(a->utilisation_text, b->utilisation_text) << what;
  EXPECT_EQ(a->elapsed_minutes, b->elapsed_minutes) << what;
  EXPECT_EQ(a->elapsed_hours, b->elapsed_hours) << what;
  EXPECT_EQ(a->elapsed_minute_part, b->elapsed_minute_part) << what;
  EXPECT_EQ(a->elapsed_text, b->elapsed_text) << what;
  EXPECT_EQ(a->utilisation_ratio, b->utilisation_ratio) << what;
}

// Every format's bytes of a run over the one log.
std::vector<std::string> rendered(const LogReport& report, const DateRange& dates) {
  std::vector<std::string> outputs;
  const std::pair<OutputFormat, CsvTable> formats[] = {
      {OutputFormat::json, CsvTable::summary},     {OutputFormat::text, CsvTable::summary},
      {OutputFormat::csv, CsvTable::summary},      {OutputFormat::csv, CsvTable::downloads},
      {OutputFormat::hardcopy, CsvTable::summary},
  };
  RunHeader header;
  header.since = dates.since;
  header.until = dates.until;
  for (const auto& [format, table] : formats) {
    BatchOptions options;
    options.format = format;
    options.table = table;
    StringSink sink;
    const std::unique_ptr<ReportWriter> writer = make_report_writer(options, sink);
    if (!writer) {
      ADD_FAILURE() << "no writer for format " << static_cast<int>(format);
      continue;
    }
    writer->begin(header);
    const std::optional<std::string> refused = writer->log(report);
    writer->end(nullptr);
    outputs.push_back(sink.bytes() + "|" + refused.value_or("reported"));
  }
  return outputs;
}

void expect_same_report(const LogReport& whole, const LogReport& parts, const DateRange& dates,
                        const std::string& what) {
  EXPECT_EQ(whole.name, parts.name) << what;
  EXPECT_EQ(whole.failure, parts.failure) << what;
  if (whole.failed() || parts.failed()) return;
  expect_same_whole_tally(whole.tally, parts.tally, what);
  expect_same_totals(whole.totals, parts.totals, what);
  EXPECT_EQ(whole.error_lines, parts.error_lines) << what;
  const std::vector<std::string> a = rendered(whole, dates);
  const std::vector<std::string> b = rendered(parts, dates);
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_TRUE(a[k] == b[k]) << what << ": format " << k;
}

// The record before every cut is the first half of a logon pair of the one scan, so the part
// above ends with that pair and the part below starts where the one scan reads afresh.
std::set<std::int64_t> first_halves(const std::string& bytes) {
  struct Numbers {
    void on_begin() {}
    void on_record(std::int64_t n) { last = n; }
    void on_end() {}
    std::int64_t last = 0;
  };
  struct Halves {
    void on_logon(std::string_view, const LogonFacts&, Tally&) { halves->insert(numbers->last); }
    void on_end(Tally&) {}
    std::set<std::int64_t>* halves;
    const Numbers* numbers;
  };
  std::set<std::int64_t> halves;
  StringRecords source(bytes);
  Numbers numbers;
  Halves handler{&halves, &numbers};
  Tally tally;
  tally.downloads.limit = no_download_limit;
  Trace trace;
  scan_records(source, trace, numbers, tally, handler);
  return halves;
}

void expect_sound_cuts(const std::string& bytes, const std::vector<RecordRange>& ranges,
                       unsigned parts, std::int64_t min_records, const std::string& what) {
  const std::int64_t count = static_cast<std::int64_t>(bytes.size() / 64);
  ASSERT_FALSE(ranges.empty()) << what;
  EXPECT_LE(ranges.size(), parts) << what;
  EXPECT_EQ(ranges.front().first, 1) << what;
  EXPECT_EQ(ranges.back().last, count) << what;
  const std::set<std::int64_t> halves = first_halves(bytes);
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    if (ranges.size() > 1) {
      EXPECT_GE(ranges[k].records(), min_records) << what << " part " << k;
    }
    if (k == 0) continue;
    EXPECT_EQ(ranges[k].first, ranges[k - 1].last + 1) << what << " part " << k;
    EXPECT_TRUE(halves.count(ranges[k].first) == 1)
        << what << ": part " << k << " begins at record " << ranges[k].first
        << ", not the first half of a logon pair";
  }
}

// Cut, scanned, joined, compared: the tally, the batch report, the bytes of every format.
void expect_parts_give_whole(const std::string& bytes, const DateRange& dates, unsigned parts,
                             std::int64_t min_records, const std::string& what) {
  const std::vector<RecordRange> ranges = parts_of(bytes, parts, min_records);
  expect_sound_cuts(bytes, ranges, parts, min_records, what);
  ASSERT_GE(ranges.size(), 2u) << what << ": not cut";

  const Tally joined = joined_in_parts(bytes, dates, ranges);
  // The names stand in the order the scans first met them (a name met only in a session left
  // out is met again later, or dropped): the same table once in name order, as it is reported.
  Tally whole = whole_tally(bytes, dates);
  Tally in_parts = joined;
  sort_by_name(whole.downloads);
  sort_by_name(in_parts.downloads);
  expect_same_whole_tally(whole, in_parts, what);

  const LogItem item = memory_item("LOG", bytes);
  expect_same_report(tally_log(item, whole_log(dates)),
                     tally_log(item, log_in_parts(dates, parts, min_records)), dates, what);
}

// ---- Generated logs ----

CivilDate civil(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  return {static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
          static_cast<int>(unsigned(date.day()))};
}

// The middle third of a log's period, or only its start or end, by the calendar.
DateRange dates_within(const std::string& bytes, int which) {
  const Tally tally = whole_tally(bytes, DateRange{});
  const auto first = calendar_date(tally.statistics.first_logon_date);
  const auto last = calendar_date(tally.statistics.last_logon_date);
  if (!first || !last) return {};
  const auto start = std::chrono::sys_days{std::chrono::days{days_since_epoch(*first)}};
  const auto span = std::chrono::days{days_since_epoch(*last) - days_since_epoch(*first)};
  DateRange dates;
  if (which & 1) dates.since = civil(start + span / 3);
  if (which & 2) dates.until = civil(start + 2 * span / 3);
  return dates;
}

struct GeneratedCase {
  std::uint64_t seed;
  int records;
  bool random_bytes;
  int dates;  // 0: none, 1: --since, 2: --until, 3: both
  unsigned parts;
  std::int64_t min_records;
};

class GeneratedParts : public testing::TestWithParam<GeneratedCase> {};

TEST_P(GeneratedParts, GiveTheOneScansReport) {
  const GeneratedCase& c = GetParam();
  tools::GeneratorOptions options;
  options.seed = c.seed;
  options.records = c.records;
  options.random_bytes = c.random_bytes;
  options.distinct_files = 300;
  const std::string bytes = tools::generate_callers(options).bytes;
  const DateRange dates = dates_within(bytes, c.dates);
  const std::string what = "seed " + std::to_string(c.seed) + ", " + std::to_string(c.records) +
                           " records, " + std::to_string(c.parts) + " parts";
  expect_parts_give_whole(bytes, dates, c.parts, c.min_records, what);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, GeneratedParts,
    testing::Values(
        GeneratedCase{1, 40, false, 0, 2, 8}, GeneratedCase{2, 301, false, 0, 3, 16},
        GeneratedCase{3, 2000, false, 0, 7, 16}, GeneratedCase{4, 2000, true, 0, 7, 16},
        GeneratedCase{5, 5000, true, 3, 5, 64}, GeneratedCase{6, 5000, false, 3, 16, 32},
        GeneratedCase{7, 8191, true, 1, 9, 128}, GeneratedCase{8, 8191, false, 2, 9, 128},
        GeneratedCase{9, 12001, true, 2, 15, 64}, GeneratedCase{10, 20000, false, 1, 4, 1024},
        GeneratedCase{11, 20000, true, 0, 64, 16}, GeneratedCase{12, 32767, true, 3, 15, 2048},
        GeneratedCase{13, 32767, false, 0, 8, 4096}, GeneratedCase{14, 777, true, 3, 40, 5}));

TEST(PartsJoin, AnyOrderOfJoiningNeighboursGivesTheOneScansTally) {
  tools::GeneratorOptions options;
  options.seed = 99;
  options.records = 6000;
  options.random_bytes = true;
  const std::string bytes = tools::generate_callers(options).bytes;
  for (const int which : {0, 3}) {
    const DateRange dates = dates_within(bytes, which);
    const std::vector<RecordRange> ranges = parts_of(bytes, 9, 64);
    ASSERT_GE(ranges.size(), 6u);
    Tally whole = whole_tally(bytes, dates);
    sort_by_name(whole.downloads);

    // From the newest part down, each older part taking all those above it.
    std::vector<PartTally> from_the_top = each_part(bytes, dates, ranges);
    for (std::size_t k = from_the_top.size() - 1; k-- > 0;) {
      join_newer_part(from_the_top[k], from_the_top[k + 1]);
    }
    // From the oldest part up, the parts below taking each newer part in turn.
    std::vector<PartTally> from_the_bottom = each_part(bytes, dates, ranges);
    for (std::size_t k = 1; k < from_the_bottom.size(); ++k) {
      join_newer_part(from_the_bottom[0], from_the_bottom[k]);
    }
    const LogItem item = memory_item("LOG", bytes);
    PartTally on_three_threads = scan_parts(
        item.open, ranges, dates, [] { return NoProgress{}; }, 3);

    for (PartTally* joined : {&from_the_top[0], &from_the_bottom[0], &on_three_threads}) {
      EXPECT_EQ(joined->range, (RecordRange{1, whole.records}));
      Tally tally = joined_tally(*joined);
      sort_by_name(tally.downloads);
      expect_same_whole_tally(whole, tally, "dates " + std::to_string(which));
    }
  }
}

// Parts that skip the content hash join into the one scan's tally but for the hash, which no
// part adds to; parts that take it join into the one scan's hash.
TEST(PartsJoin, TheContentHashSkippedOrTakenInEveryPart) {
  for (const bool random_bytes : {false, true}) {
    tools::GeneratorOptions options;
    options.seed = 97;
    options.records = 6000;
    options.random_bytes = random_bytes;
    const std::string bytes = tools::generate_callers(options).bytes + "cut";
    const std::vector<RecordRange> ranges = parts_of(bytes, 7, 64);
    ASSERT_GE(ranges.size(), 5u);
    Tally whole = whole_tally(bytes, DateRange{});
    sort_by_name(whole.downloads);
    const LogItem item = memory_item("LOG", bytes);
    for (const ContentHash hash : {ContentHash::taken, ContentHash::skipped}) {
      PartTally joined = scan_parts(
          item.open, ranges, DateRange{}, [] { return NoProgress{}; }, 3, false, hash);
      ASSERT_FALSE(joined.failure);
      Tally tally = joined_tally(joined);
      sort_by_name(tally.downloads);
      const std::string what = std::string(random_bytes ? "junk, " : "") +
                               (hash == ContentHash::taken ? "taken" : "skipped");
      if (hash == ContentHash::skipped) {
        EXPECT_EQ(tally.content_hash, 0u) << what;
        tally.content_hash = whole.content_hash;
      }
      expect_same_whole_tally(whole, tally, what);
    }
  }
}

TEST(PartQueue, PartsEndingInAnyOrderAreJoinedIntoTheWholeLog) {
  tools::GeneratorOptions options;
  options.seed = 98;
  options.records = 4000;
  options.random_bytes = true;
  const std::string bytes = tools::generate_callers(options).bytes;
  const DateRange dates = dates_within(bytes, 3);
  const std::vector<RecordRange> ranges = parts_of(bytes, 6, 64);
  ASSERT_EQ(ranges.size(), 6u);
  Tally whole = whole_tally(bytes, dates);
  sort_by_name(whole.downloads);
  const std::vector<std::vector<std::size_t>> orders = {
      {5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}, {1, 3, 5, 0, 2, 4}, {2, 3, 0, 5, 1, 4}};
  for (const std::vector<std::size_t>& order : orders) {
    std::vector<PartTally> parts = each_part(bytes, dates, ranges);
    PartQueue queue(parts);
    for (std::size_t k = ranges.size(); k-- > 0;) EXPECT_EQ(queue.next(), k);  // newest first
    EXPECT_EQ(queue.next(), std::nullopt);
    for (const std::size_t k : order) queue.done(k);
    PartTally joined = queue.result();
    EXPECT_EQ(joined.range, (RecordRange{1, whole.records}));
    Tally tally = joined_tally(joined);
    sort_by_name(tally.downloads);
    expect_same_whole_tally(whole, tally, "order " + std::to_string(order[0]));
  }
}

TEST(PartQueue, AfterAFailureNoPartIsHandedOutAndTheNewestFailureIsTold) {
  std::vector<PartTally> parts(5);
  PartQueue queue(parts);
  EXPECT_EQ(queue.next(), 4u);
  EXPECT_EQ(queue.next(), 3u);
  EXPECT_EQ(queue.next(), 2u);
  parts[2].failure = std::make_exception_ptr(ProgramError(error_code::disk_media_error));
  queue.done(2);
  EXPECT_EQ(queue.next(), std::nullopt);  // parts 1 and 0 are older than the failure
  parts[4].failure = std::make_exception_ptr(ProgramError(error_code::device_io_error));
  queue.done(4);
  queue.done(3);
  PartTally result = queue.result();
  ASSERT_TRUE(result.failure);
  try {
    std::rethrow_exception(result.failure);
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), error_code::device_io_error);
  }
}

// ---- What crosses a cut ----

// A log made of the same block of lines over and over: enough records for parts of at least
// min_records around every cut.
std::string repeated(const std::string& block, int times) {
  std::string log;
  for (int k = 0; k < times; ++k) log += block;
  return log;
}

TEST(PartsJoin, TransfersBeforeTheFirstUsingTakeTheLetterFromTheNewerPart) {
  // The older half's transfers say no protocol; the newest line says XMODEM, which the one scan
  // carries down to all of them.
  const std::string older = repeated(call("JOHN SMITH", "01-02-87", "10:00 AM") +
                                         download("OLD.ZIP", '\0') + activity("Exited to DOS"),
                                     40);
  const std::string newer = call("MARY JONES", "01-03-87", "11:00 AM") + download("NEW.ZIP", 'X') +
                            activity("Exited to DOS");
  const std::string log = older + newer;

  const std::vector<RecordRange> ranges = parts_of(log, 4, 8);
  ASSERT_GE(ranges.size(), 2u);
  std::int64_t unsettled = 0;
  for (const PartTally& part : each_part(log, DateRange{}, ranges)) {
    unsettled += part.tally.statistics.downloads_unsettled;
  }
  EXPECT_GT(unsettled, 0) << "no part met a download before its first \"using \"";

  const Tally joined = joined_in_parts(log, DateRange{}, ranges);
  EXPECT_EQ(joined.statistics.downloads_xmodem, 41);
  EXPECT_EQ(joined.statistics.downloads_ascii, 0);
  expect_parts_give_whole(log, DateRange{}, 4, 8, "XMODEM carried down");

  // An ASCII letter above leaves them ASCII; no letter at all leaves them ASCII too.
  const std::string ascii = older + call("MARY JONES", "01-03-87", "11:00 AM") +
                            download("NEW.ZIP", 'A') + activity("Exited to DOS");
  expect_parts_give_whole(ascii, DateRange{}, 4, 8, "ASCII carried down");
  expect_parts_give_whole(older, DateRange{}, 4, 8, "no letter");
  // Each part's own letter, where it has one, goes down to the parts below it.
  const std::string mixed = repeated(call("AL KING", "01-01-87", "09:00 AM") +
                                         download("A.ZIP", 'Y') + download("B.ZIP", '\0'),
                                     30) +
                            older + newer;
  expect_parts_give_whole(mixed, DateRange{}, 6, 8, "letters in several parts");
}

TEST(PartsJoin, CallsOutOfOrderAcrossACut) {
  // Each block's first call is dated after the call logged after it: one call out of order per
  // block, counted within a part or across the cut between two.
  const std::string block = call("JOHN SMITH", "01-05-87", "10:00 AM") + activity("Exited to DOS") +
                            call("MARY JONES", "01-02-87", "10:00 AM") + activity("Exited to DOS");
  const std::string log = repeated(block, 20);
  const std::vector<RecordRange> ranges = parts_of(log, 5, 6);
  ASSERT_GE(ranges.size(), 3u);
  std::int64_t in_parts = 0;
  for (const PartTally& part : each_part(log, DateRange{}, ranges)) {
    in_parts += part.tally.calls.out_of_order;
  }
  const Tally joined = joined_in_parts(log, DateRange{}, ranges);
  EXPECT_EQ(joined.calls.out_of_order, 20);
  EXPECT_LT(in_parts, 20) << "no cut between two calls in the wrong order";
  expect_parts_give_whole(log, DateRange{}, 5, 6, "out of order");

  // Each call dated a day before the one logged before it (the scan finds every one out of
  // order), and a stretch without a readable date long enough to fill parts: a part's oldest
  // and newest dated calls are then those of parts further off.
  std::string backwards;
  const std::chrono::sys_days first_day{std::chrono::year{1987} / 6 / 1};
  for (int k = 0; k < 120; ++k) {
    const std::chrono::year_month_day day{first_day - std::chrono::days{k}};
    const auto two = [](unsigned n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    const std::string date =
        k >= 40 && k < 75 ? "99-99-99"
                          : two(unsigned(day.month())) + "-" + two(unsigned(day.day())) + "-87";
    backwards += call("JOHN SMITH", date, "10:00 AM") + activity("Exited to DOS");
  }
  EXPECT_EQ(whole_tally(backwards, DateRange{}).calls.out_of_order, 84);
  for (const unsigned parts : {3u, 5u, 8u, 12u, 16u}) {
    expect_parts_give_whole(backwards, DateRange{}, parts, 6,
                            "dated backwards, " + std::to_string(parts));
  }
}

TEST(PartsJoin, PeriodAndSessionsUnderADateFilter) {
  // The newest part's sessions are all left out: the last logon comes from an older part; the
  // oldest part's are all left out too: the first logon comes from a middle one. The lines
  // before the first logon line count only in the oldest part.
  const std::string log =
      activity("Exited to DOS") + activity("Operator paged") +
      repeated(call("AL KING", "01-01-87", "09:00 AM") + download("A.ZIP", 'X') + activity("SV!"),
               20) +
      repeated(call("JOHN SMITH", "02-01-87", "09:00 AM") + download("B.ZIP", '\0') +
                   download("A.ZIP", '\0'),
               20) +
      repeated(call("MARY JONES", "03-01-87", "09:00 AM") + download("C.ZIP", 'A') +
                   activity("Exited to DOS"),
               20);
  DateRange february;
  february.since = CivilDate{1987, 2, 1};
  february.until = CivilDate{1987, 2, 28};
  const Tally whole = whole_tally(log, february);
  EXPECT_EQ(whole.statistics.files_downloaded, 40);
  EXPECT_EQ(whole.left_out.lines_before_first_logon, 2);
  EXPECT_EQ(whole.statistics.last_logon_date, "02-01-87");
  for (const unsigned parts : {2u, 3u, 6u, 12u}) {
    expect_parts_give_whole(log, february, parts, 4, "February, " + std::to_string(parts));
  }
  DateRange none_kept;
  none_kept.since = CivilDate{1990, 1, 1};
  expect_parts_give_whole(log, none_kept, 6, 4, "no session kept");
}

TEST(PartsJoin, PeriodTextsOfTheFirstAndLastLogonInFileOrder) {
  // By the calendar the 1986 call would come first and the 1999 one last; the one scan takes the
  // oldest and the newest line of the file, and so must the join.
  const std::string log = call("ED LEE", "06-06-95", "09:00 AM") + activity("SV!") +
                          repeated(call("AL KING", "05-05-88", "09:00 AM") + activity("SV!"), 10) +
                          call("JOHN SMITH", "01-01-99", "09:00 AM") + activity("SV!") +
                          repeated(call("AL KING", "05-05-88", "09:00 AM") + activity("SV!"), 10) +
                          call("MARY JONES", "12-31-86", "11:00 PM") + activity("SV!");
  const Tally whole = whole_tally(log, DateRange{});
  EXPECT_EQ(whole.statistics.first_logon_date, "06-06-95");
  EXPECT_EQ(whole.statistics.last_logon_date, "12-31-86");
  expect_parts_give_whole(log, DateRange{}, 4, 6, "file order");
}

TEST(PartsJoin, ALogTheCalendarCannotComputeWithEndsAsTheOneScanEnds) {
  // Month 14 in the newest call: the totals cannot be computed, and the message names the
  // record the scan handled last, the oldest part's first.
  const std::string log =
      activity("Operator paged") +
      repeated(call("AL KING", "05-05-88", "09:00 AM") + activity("Exited to DOS"), 30) +
      call("JOHN SMITH", "14-01-88", "09:00 AM") + activity("SV!");
  const LogItem item = memory_item("LOG", log);
  const LogReport whole = tally_log(item, whole_log(DateRange{}));
  ASSERT_FALSE(whole.totals.has_value());
  ASSERT_EQ(whole.error_lines.size(), 2u);
  EXPECT_EQ(whole.error_lines[1], "REC=" + log.substr(0, 64));
  expect_parts_give_whole(log, DateRange{}, 4, 6, "month 14");
}

// ---- Logs not cut, logs not joined ----

TEST(PartsCut, ALogWithoutActivityLinesOrEmptyRecordsIsNotCut) {
  const std::string log = repeated(call("JOHN SMITH", "01-02-87", "10:00 AM"), 500);
  EXPECT_EQ(parts_of(log, 8, 16), (std::vector<RecordRange>{{1, 1000}}));
  const LogItem item = memory_item("LOG", log);
  const DateRange none;
  expect_same_report(tally_log(item, whole_log(none)), tally_log(item, log_in_parts(none, 8, 16)),
                     none, "not cut");
}

TEST(PartsCut, RareActivityLinesAreWhereTheLogIsCut) {
  // Logon pairs only, and one activity line (or empty record) every 301 pairs.
  std::string log;
  std::vector<std::int64_t> lines;
  for (int k = 0; k < 3000; ++k) {
    if (k % 301 == 150) {
      log += k % 2 == 0 ? activity("Operator paged") : std::string(64, '\0');
      lines.push_back(static_cast<std::int64_t>(log.size() / 64));
    }
    log += call(k % 3 == 0 ? "AL KING" : "JOHN SMITH", "01-02-87", "10:00 AM");
  }
  const std::vector<RecordRange> ranges = parts_of(log, 8, 64);
  expect_sound_cuts(log, ranges, 8, 64, "rare");
  ASSERT_GE(ranges.size(), 4u);
  // Each cut lies just below the logon pair before one of those records.
  for (std::size_t k = 1; k < ranges.size(); ++k) {
    bool found = false;
    for (const std::int64_t line : lines) found = found || ranges[k].first == line - 2;
    EXPECT_TRUE(found) << "part " << k << " begins at " << ranges[k].first;
  }
  expect_parts_give_whole(log, DateRange{}, 8, 64, "rare");
}

TEST(PartsCut, SmallLogsAndFewPartsAreNotCut) {
  const std::string log =
      repeated(call("JOHN SMITH", "01-02-87", "10:00 AM") + activity("SV!"), 50);
  EXPECT_EQ(parts_of(log, 1, 4).size(), 1u);
  EXPECT_EQ(parts_of(log, 8, 151).size(), 1u);  // 150 records: not two parts of 151
  EXPECT_EQ(parts_of(std::string(), 8, 4), (std::vector<RecordRange>{{1, 0}}));
  EXPECT_EQ(parts_of(log, 2, 75).size(), 1u);  // not two parts of 75 with a pair at the cut
  EXPECT_EQ(parts_of(log, 2, 60).size(), 2u);
}

// A log whose calls last whole non-negative seconds, but one call's duration field is changed.
std::string with_duration(std::string log, std::size_t pair, const std::string& duration) {
  log.replace(pair * 192 + 120, 8, duration);
  return log;
}

// The one scan's connect time as a whole number of seconds, had every sum been exact.
double exact_seconds(const Tally& tally) {
  return static_cast<double>(tally.statistics.session_tenths) / 10.0;
}

TEST(PartsJoin, ConnectTimeIsSummedAsTheOneScanSumsItWhateverTheDurations) {
  const std::string block =
      call("JOHN SMITH", "01-02-87", "10:00 AM", "01:02:03") + activity("Exited to DOS");
  const std::string log = repeated(block, 60);
  // A generated month repeated past 2^24 seconds of connect time, as a large real log is.
  tools::GeneratorOptions month;
  month.seed = 1985;
  month.records = 3000;
  const std::string realistic = repeated(tools::generate_callers(month).bytes, 60);
  const struct {
    const char* what;
    std::string log;
    unsigned parts;
    std::int64_t min_records;
    bool rounded;  // whether single precision loses seconds in the one scan's sum
  } cases[] = {
      {"whole seconds", log, 4, 8, false},
      {"fields of zero read as signs and points", with_duration(log, 7, "-0:.0:-."), 4, 8, false},
      {"a fraction of a minute", with_duration(log, 7, "00:.5:00"), 4, 8, false},
      {"a fraction of a second", with_duration(log, 9, "00:00:.3"), 4, 8, true},
      {"a negative second", with_duration(log, 50, "00:00:-7"), 4, 8, false},
      {"a negative hour", with_duration(log, 30, "-1:30:00"), 4, 8, false},
      {"past 2^24 seconds",
       repeated(call("AL KING", "01-02-87", "10:00 AM", "99:59:59") + activity("SV!"), 60), 4, 8,
       true},
      {"a month repeated past 2^24 seconds", realistic, 15, 2048, true},
  };
  for (const auto& c : cases) {
    const std::vector<RecordRange> ranges = parts_of(c.log, c.parts, c.min_records);
    ASSERT_GE(ranges.size(), c.parts / 2) << c.what;
    const Tally whole = whole_tally(c.log, DateRange{});
    EXPECT_EQ(whole.statistics.session_seconds != exact_seconds(whole), c.rounded) << c.what;
    const Tally joined = joined_in_parts(c.log, DateRange{}, ranges);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(joined.statistics.session_seconds),
              std::bit_cast<std::uint32_t>(whole.statistics.session_seconds))
        << c.what << ": " << joined.statistics.session_seconds << " against "
        << whole.statistics.session_seconds;
    // The parts' own sums added would not give it where single precision rounds.
    float parts_added = 0;
    for (const PartTally& part : each_part(c.log, DateRange{}, ranges)) {
      parts_added += part.tally.statistics.session_seconds;
    }
    if (c.rounded && ranges.size() >= 8) {
      EXPECT_NE(parts_added, whole.statistics.session_seconds) << c.what;
    }
    // The report read in parts is the one scan's, in every format.
    const LogItem item = memory_item("LOG", c.log);
    expect_same_report(tally_log(item, whole_log(DateRange{})),
                       tally_log(item, log_in_parts(DateRange{}, c.parts, c.min_records)),
                       DateRange{}, c.what);
  }
}

TEST(PartsJoin, WholeDurationReadsTheFieldsAsTheLogonLineDoes) {
  const struct {
    const char* duration;
    bool whole;
  } cases[] = {
      {"01:02:03", true},  {"  :  :  ", true},  {" 1: 2: 3", true},  {"1 :2 :3 ", true},
      {"+1:+2:+3", true},  {"-0:.0:-.", true},  {"5.:9-:??", true},  {"--:--:--", true},
      {".1:00:00", false}, {"00:-1:00", false}, {"00:00:.9", false}, {"-9:00:00", false},
  };
  for (const auto& c : cases) {
    const std::string pair = padded("JOHN SMITH on at 01-02-87", 120) + c.duration;
    EXPECT_EQ(whole_duration(pair), c.whole) << c.duration;
  }
}

// ---- Failures ----

// A log held in memory whose reads of some records fail with an error number.
class FailingRecords final : public RecordSource {
 public:
  FailingRecords(std::shared_ptr<const std::string> bytes, std::map<std::int64_t, int> failures)
      : bytes_(std::move(bytes)), failures_(std::move(failures)) {
    set_length(bytes_->size());
  }

 private:
  static constexpr std::int64_t block_records = 16;
  void load_block(std::int64_t number) override {
    const std::int64_t first = std::max<std::int64_t>(1, number - block_records + 1);
    for (const auto& [record, error] : failures_) {
      if (record >= first && record <= number) raise_error(error);
    }
    set_block(bytes_->data() + (first - 1) * 64, first, number - first + 1);
  }
  std::shared_ptr<const std::string> bytes_;
  std::map<std::int64_t, int> failures_;
};

TEST(PartsJoin, AReadFailureIsTheOneTheWholeScanMeetsFirst) {
  const std::string log = repeated(
      call("JOHN SMITH", "01-02-87", "10:00 AM") + download("A.ZIP", 'X') + activity("SV!"),
      400);  // 1600 records
  auto bytes = std::make_shared<const std::string>(log);
  const std::vector<RecordRange> ranges = parts_of(log, 4, 64);
  ASSERT_EQ(ranges.size(), 4u);
  // Records in the middle of the oldest and of the newest part, away from where cuts are looked
  // for.
  const std::int64_t in_oldest = ranges[0].first + ranges[0].records() / 4;
  const std::int64_t in_newest = ranges[3].last - ranges[3].records() / 4;
  const struct {
    const char* what;
    std::map<std::int64_t, int> failures;
  } cases[] = {
      {"oldest", {{in_oldest, error_code::device_io_error}}},
      {"newest and oldest",
       {{in_oldest, error_code::disk_media_error}, {in_newest, error_code::device_io_error}}},
  };
  for (const auto& c : cases) {
    LogItem item;
    item.name = "LOG";
    item.size = log.size();
    item.open = [bytes, failures = c.failures]() -> std::unique_ptr<RecordSource> {
      return std::make_unique<FailingRecords>(bytes, failures);
    };
    const LogReport whole = tally_log(item, whole_log(DateRange{}));
    // The parts chosen above, each read by a thread of its own: every part is read, and both
    // failures happen.
    TallySettings in_four = log_in_parts(DateRange{}, 4, 64);
    in_four.parts_per_core = 1;
    const LogReport parts = tally_log(item, in_four);
    EXPECT_NE(whole.failure.find("error 57"), std::string::npos) << c.what << whole.failure;
    EXPECT_EQ(whole.failure, parts.failure) << c.what;
  }
}

}  // namespace
}  // namespace lwt
