// A log's tally carried from one run to the next: the run that goes on from what the last one
// kept must give the one scan's report of the whole log, byte for byte in every format, wherever
// the last run stopped (at every record and in the middle of every record) and however the log
// grew; the kept bytes must read back, and bytes that are not a kept tally must not.

#include "tally/resume.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/options.hpp"
#include "batch/report_writer.hpp"
#include "render/byte_sink.hpp"
#include "render/report.hpp"
#include "support/log_lines.hpp"
#include "support/memory_source.hpp"
#include "support/tally_compare.hpp"
#include "tally/download_order.hpp"
#include "tally/sessions.hpp"
#include "tally/totals.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::activity;
using test::call;
using test::padded;
using test::StringRecords;

std::string denied(const std::string& caller) {
  return padded(caller + " LOGON DENIED 01-02-87, 11:00 PM", 128);
}

// The report of a tally as a batch run finishes it, in every format.
std::string rendered(Tally tally, Trace trace, const DateRange& dates) {
  LogReport report;
  report.name = "LOG";
  report.tally = std::move(tally);
  sort_by_name(report.tally.downloads);
  try {
    report.totals = compute_totals(report.tally.statistics, trace);
  } catch (const ProgramError& error) {
    report.error_lines = {std::to_string(error.number()), trace.current_line};
  }
  RunHeader header;
  header.since = dates.since;
  header.until = dates.until;
  std::string all;
  for (const OutputFormat format :
       {OutputFormat::json, OutputFormat::text, OutputFormat::csv, OutputFormat::hardcopy}) {
    BatchOptions options;
    options.format = format;
    StringSink sink;
    const std::unique_ptr<ReportWriter> writer = make_report_writer(options, sink);
    writer->begin(header);
    writer->log(report);
    writer->end(nullptr);
    all += sink.bytes() + "\n----\n";
  }
  return all;
}

struct OneScan {
  Tally tally;
  Trace trace;
};

OneScan one_scan(const std::string& bytes, const DateRange& dates) {
  OneScan scan;
  StringRecords source(bytes);
  scan.tally.downloads.limit = no_download_limit;
  NoProgress none;
  SessionTally sessions(dates, scan.tally, &scan.tally.calls);
  scan_records(source, scan.trace, none, scan.tally, sessions);
  return scan;
}

// What a run keeps: the kept tally's bytes and all its calls' addends (those it went on from,
// then those it appended).
struct Kept {
  std::string tally;
  std::string addends;
};

// A run over the log's bytes going on from the kept bytes (none: from the start); the report's
// tally, and the bytes it keeps for the next run.
std::pair<ResumedTally, Kept> run(const std::string& bytes, const DateRange& dates,
                                  const std::optional<Kept>& kept) {
  std::optional<ResumePoint> from = fresh_resume_point();
  if (kept) from = decode_resume_point(kept->tally, kept->addends);
  EXPECT_TRUE(from.has_value());
  StringRecords source(bytes);
  NoProgress none;
  Trace trace;
  KeptBytes next;
  ResumedTally result = resume_tally(source, dates, std::move(*from), none, trace, &next);
  Kept after{std::move(next.tally), std::string(next.kept_addends) + next.appended_addends};
  return {std::move(result), std::move(after)};
}

void expect_one_scans_report(const std::string& bytes, const DateRange& dates, ResumedTally resumed,
                             const std::string& what) {
  OneScan whole = one_scan(bytes, dates);
  // The join merges the download table by name: its order is the name order a report sorts.
  sort_by_name(whole.tally.downloads);
  sort_by_name(resumed.tally.downloads);
  test::expect_same_tally(whole.tally, resumed.tally, what);
  EXPECT_EQ(whole.trace.current_line, resumed.trace.current_line) << what;
  EXPECT_TRUE(rendered(std::move(whole.tally), whole.trace, dates) ==
              rendered(std::move(resumed.tally), resumed.trace, dates))
      << what;
}

// A log made by hand that holds what a cut may fall into: activity lines before the first
// logon, transfers before the first "using " line, a night of denied logons with no activity
// line between them, empty records, a duration with a fraction, calls out of order.
std::string hand_made_log() {
  std::string log;
  log += activity("  C:EARLY.ZIP Downloaded at 09:00 PM");
  log += activity("SECURITY VIOLATION");
  log += call("ADA LOVELACE", "01-01-87", "08:00 PM", "01:02:03");
  log += activity("  C:GAME.ARC Downloaded at 08:10 PM");
  log += activity("  C:GAME.ARC Downloaded at 08:11 PM using Xmodem");
  log += std::string(64, '\0');
  log += call("SYSOP", "01-01-87", "09:00 PM", "00:00:.5");
  for (int k = 0; k < 6; ++k) log += denied("NIGHT OWL " + std::to_string(k));
  log += call("ALAN TURING", "01-02-87", "11:30 PM", "00:15:00");
  log += activity("  C:UPLOAD.TXT Uploaded at 11:40 PM");
  log += activity("  C:DOC.TXT Downloaded at 11:41 PM using Ascii");
  log += call("GRACE HOPPER", "12-31-86", "07:00 AM", "-0:01:00");  // the clock set wrong
  log += activity("  C:GAME.ARC Downloaded at 07:05 AM");
  for (int k = 0; k < 4; ++k) log += denied("LATE " + std::to_string(k));
  log += call("ADA LOVELACE", "01-03-87", "01:00 AM");
  return log;
}

std::string generated_log(std::uint64_t seed, int records) {
  tools::GeneratorOptions options;
  options.seed = seed;
  options.records = records;
  options.distinct_files = 40;
  return tools::generate_callers(options).bytes;
}

const DateRange every_date{};
const DateRange some_dates{CivilDate{1987, 1, 2}, CivilDate{1987, 1, 3}};

// The last run read the log cut at a byte (every half record: inside a record and at its end);
// this run reads the whole log.
TEST(ResumedTally, FromEveryCutGivesTheOneScansReport) {
  for (const auto& [log, dates, name] :
       {std::tuple{hand_made_log(), every_date, "hand-made"},
        std::tuple{hand_made_log(), some_dates, "hand-made, dates"},
        std::tuple{generated_log(3, 160), every_date, "generated"}}) {
    for (std::size_t cut = 0; cut <= log.size(); cut += 32) {
      const std::string what = std::string(name) + " cut at byte " + std::to_string(cut);
      auto [first, kept] = run(log.substr(0, cut), dates, std::nullopt);
      expect_one_scans_report(log.substr(0, cut), dates, std::move(first), what + ", first run");
      auto [second, unused] = run(log, dates, kept);
      expect_one_scans_report(log, dates, std::move(second), what);
    }
  }
}

// The log grown piece by piece, each run going on from the one before it.
TEST(ResumedTally, GrownPieceByPieceGivesTheOneScansReportEachTime) {
  const std::string log = generated_log(11, 900);
  for (const std::size_t piece :
       {std::size_t{32}, std::size_t{64 * 7 + 32}, std::size_t{64 * 61}}) {
    std::optional<Kept> kept;
    for (std::size_t end = 0;; end = std::min(log.size(), end + piece)) {
      auto [resumed, next] = run(log.substr(0, end), every_date, kept);
      expect_one_scans_report(
          log.substr(0, end), every_date, std::move(resumed),
          "pieces of " + std::to_string(piece) + " to byte " + std::to_string(end));
      kept = std::move(next);
      if (end == log.size()) break;
    }
  }
}

// Past 2^24 seconds of connect time the single-precision sum rounds: the kept calls' addends are
// summed again, in scan order, onto the newer records' sum.
TEST(ResumedTally, ConnectTimePastTwoToTheTwentyFourSecondsStaysTheOneScans) {
  std::string log;
  for (int k = 0; k < 400; ++k) {
    log += call("CALLER " + std::to_string(k % 7), "01-01-87", "10:00 PM",
                "99:59:5" + std::to_string(k % 10));
    log += activity("  C:F" + std::to_string(k % 13) + ".ZIP Downloaded at 10:01 PM");
  }
  const std::string grown = log + call("LAST", "01-02-87", "01:00 AM", "12:34:56") +
                            activity("OPERATOR PAGED") + call("LATER", "01-02-87", "02:00 AM");
  auto [first, kept] = run(log, every_date, std::nullopt);
  EXPECT_GT(first.tally.statistics.session_tenths, (std::int64_t{1} << 24) * 10);
  for (std::size_t end = log.size(); end <= grown.size(); end += 32) {
    auto [resumed, unused] = run(grown.substr(0, end), every_date, kept);
    expect_one_scans_report(grown.substr(0, end), every_date, std::move(resumed),
                            "grown to byte " + std::to_string(end));
  }
  // Below 2^24 seconds when last read, past it now: at every cut between, the kept calls are
  // summed onto the newer ones where the joined sums pass it, and added where they do not.
  const std::size_t below = 40 * 3 * 64;  // 40 calls of about 100 hours each, and their lines
  auto [before, kept_below] = run(log.substr(0, below), every_date, std::nullopt);
  EXPECT_LT(before.tally.statistics.session_tenths, (std::int64_t{1} << 24) * 10);
  for (std::size_t end = below; end <= below + 12 * 3 * 64; end += 32) {
    auto [resumed, unused] = run(log.substr(0, end), every_date, kept_below);
    expect_one_scans_report(log.substr(0, end), every_date, std::move(resumed),
                            "from 40 calls grown to byte " + std::to_string(end));
  }
}

TEST(ResumePoint, ReadsBackAndRefusesWhatIsNotOne) {
  const std::string log = hand_made_log();
  auto [resumed, kept] = run(log, some_dates, std::nullopt);
  const std::optional<ResumePoint> point = decode_resume_point(kept.tally, kept.addends);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(encode_resume_point(*point), kept.tally);
  EXPECT_EQ(point->kept_addends, kept.addends);
  EXPECT_EQ(appended_addends(*point), "") << "every addend is kept";
  EXPECT_GT(point->start, 1);

  EXPECT_FALSE(decode_resume_point("", kept.addends));
  EXPECT_FALSE(decode_resume_point(kept.tally + "x", kept.addends)) << "bytes after the end";
  for (std::size_t length = 0; length < kept.tally.size(); ++length) {
    EXPECT_FALSE(decode_resume_point(kept.tally.substr(0, length), kept.addends))
        << "cut at " << length;
  }
  // Addends that are not the calls' (one missing, one more, one cut): refused.
  for (const std::string& addends : {kept.addends.substr(0, kept.addends.size() - 1),
                                     kept.addends + "\x02", kept.addends + "\x81", std::string()}) {
    EXPECT_FALSE(decode_resume_point(kept.tally, addends)) << addends.size() << " bytes";
  }
  std::string other_version = kept.tally;
  other_version[4] = '\x7f';
  EXPECT_FALSE(decode_resume_point(other_version, kept.addends));
  // Eight bytes made 0xff anywhere (a count, a length, a number): refused, or read as they are.
  for (std::size_t at = 0; at + 8 <= kept.tally.size(); ++at) {
    std::string bad = kept.tally;
    bad.replace(at, 8, std::string(8, '\xff'));
    const std::optional<ResumePoint> read = decode_resume_point(bad, kept.addends);
    if (read) {
      EXPECT_EQ(encode_resume_point(*read), bad) << "at " << at;
    }
  }
}

}  // namespace
}  // namespace lwt
