// The text report: the hardcopy's report text and download list as glyphs, one log after
// another, read back by Python as UTF-8 without a control character and at most 80 columns wide.

#include "render/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.hpp"
#include "render/hardcopy.hpp"
#include "render/notes.hpp"
#include "tests/render/render_fixture.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(text.substr(begin, end - begin));
  }
  EXPECT_EQ(begin, text.size()) << "text after the last line end";
  return lines;
}

// The lines a line sink is given, as their glyphs.
class GlyphLineCollector final : public LineSink {
 public:
  void text(std::string_view bytes) override { line_ += cp437_to_utf8(bytes); }
  void line_end() override {
    lines.push_back(line_);
    line_.clear();
  }
  std::vector<std::string> lines;

 private:
  std::string line_;
};

std::vector<std::string> hardcopy_report_lines(const LogReport& log, const ReportTotals& totals) {
  GlyphLineCollector collector;
  Trace trace;
  write_report_text(log.tally, totals, collector, trace);
  return collector.lines;
}

// The hardcopy's entry lines, past its page headers and blank lines.
std::vector<std::string> hardcopy_entry_lines(const LogReport& log) {
  GlyphLineCollector collector;
  Trace trace;
  write_download_pages(log.tally, collector, trace);
  std::vector<std::string> entries;
  for (const std::string& line : collector.lines) {
    if (line.size() > 12 && line.find("RBBS-PC caller statistics") == std::string::npos &&
        line != "DOWNLOAD FILE STATISTICS") {
      entries.push_back(line);
    }
  }
  return entries;
}

// The report text the text format shows for a log: the hardcopy's, or where the totals could not
// be computed the same lines but the three figures of the totals, shown as not computed.
std::vector<std::string> expected_report_lines(const LogReport& log) {
  if (log.totals) return hardcopy_report_lines(log, *log.totals);
  std::vector<std::string> lines = hardcopy_report_lines(log, ReportTotals{});
  lines.resize(33);
  lines.push_back("Total system utilization time  (HHH:MM)       (not computed)");
  lines.push_back("Total elapsed time  (HHH:MM)                  (not computed)");
  lines.push_back("Percentage of utilization                     (not computed)");
  return lines;
}

std::string text_of(const BatchReport& report) {
  return test::rendered([&](ByteSink& sink) { write_text(report, sink); });
}

void expect_readable(const std::string& text) {
  const test::PythonResult check = test::check_output("text", text);
  EXPECT_EQ(check.status, 0) << check.output;
}

const std::string month_14_log =
    test::logon("A\x1b[2J\x07 on at 01-01-86, 10:00 AM from SOMEWHERE FAR, TX, 1200 BAUD, N,8,1") +
    test::logon("B on at 14-02-86, 11:00 AM from SOMEWHERE ELSE, TX, 1200 BAUD, N,8,1");

TEST(TextReport, EachLogIsItsNameReportDownloadsAndNotes) {
  tools::GeneratorOptions options;
  options.seed = 31;
  options.records = 8000;
  options.distinct_files = 150;  // more than the 57 entries of a paper page
  options.random_bytes = true;   // control and high bytes in names and cities
  BatchReport report;
  report.logs.push_back(
      test::report_of("first\x1b[31m", tools::generate_callers(options).bytes + "xy"));
  report.logs.push_back(test::failed_log("missing\x07", "No such file or directory"));
  report.logs.push_back(test::report_of("MONTH14", month_14_log));
  report.combined = test::combined_of(report.logs);

  const std::string text = text_of(report);
  expect_readable(text);
  const std::vector<std::string> lines = lines_of(text);

  // The first log: its name with ESC as its glyph, the 36 lines of the hardcopy's report text,
  // a blank line, the whole download list, a blank line and the notes.
  const LogReport& first = report.logs[0];
  ASSERT_GT(first.tally.downloads.distinct_files, 57);
  std::size_t at = 0;
  EXPECT_EQ(lines[at++], "first←[31m");
  for (const std::string& line : expected_report_lines(first)) {
    EXPECT_EQ(lines[at++], line) << at;
  }
  EXPECT_EQ(lines[at++], "");
  EXPECT_EQ(lines[at++], "DOWNLOAD FILE STATISTICS");
  EXPECT_EQ(lines[at++], "");
  for (const std::string& entry : hardcopy_entry_lines(first)) EXPECT_EQ(lines[at++], entry);
  EXPECT_EQ(lines[at++], "");
  EXPECT_EQ(lines[at++], "Notes:");
  for (const std::string& note : report_notes(first)) {
    EXPECT_EQ(lines[at++], "  " + cp437_to_utf8(note));
  }
  // A blank line, the failed log on one line, a blank line.
  EXPECT_EQ(lines[at++], "");
  EXPECT_EQ(lines[at++], "missing•: could not be read: No such file or directory");
  EXPECT_EQ(lines[at++], "");

  // Month 14: the report's lines but the three figures of the totals, which are not computed,
  // and the interactive program's message in the notes.
  EXPECT_EQ(lines[at++], "MONTH14");
  const LogReport& month_14 = report.logs[2];
  ASSERT_FALSE(month_14.totals.has_value());
  for (const std::string& line : expected_report_lines(month_14)) {
    EXPECT_EQ(lines[at++], line) << at;
  }
  EXPECT_EQ(lines[at++], "");
  EXPECT_EQ(lines[at++], "DOWNLOAD FILE STATISTICS");
  EXPECT_EQ(lines[at++], "");
  EXPECT_EQ(lines[at++], "No files downloaded");
  EXPECT_EQ(lines[at++], "");
  EXPECT_EQ(lines[at++], "Notes:");
  EXPECT_EQ(lines[at++], "  Totals not computed; the interactive program ends with this message:");
  EXPECT_EQ(lines[at++], "  Error  4  occured at line  2700 ");
  // The REC= line, 134 columns with its indent, goes on in the next line.
  const std::string rec =
      "  " + cp437_to_utf8("REC=" + test::logon("A\x1b[2J\x07 on at 01-01-86, 10:00 AM from "
                                                "SOMEWHERE FAR, TX, 1200 BAUD, N,8,1"));
  const std::size_t cut = rec.size() - 54;  // the last 54 characters are plain ASCII
  EXPECT_EQ(lines[at++], rec.substr(0, cut));
  EXPECT_EQ(lines[at++], rec.substr(cut));

  // The combined report last, after a blank line.
  EXPECT_EQ(lines[at++], "");
  EXPECT_EQ(lines[at++], "*combined*");
  for (const std::string& line : expected_report_lines(*report.combined)) {
    EXPECT_EQ(lines[at++], line) << at;
  }
  EXPECT_EQ(lines[at++], "");
  EXPECT_EQ(lines[at++], "DOWNLOAD FILE STATISTICS");
  EXPECT_EQ(lines.back(), "  " + cp437_to_utf8(report_notes(*report.combined).back()));
}

// Names longer than the line, wide characters, control characters in a name that is UTF-8 and
// one that is not: all within 80 columns, none raw.
TEST(TextReport, NamesAreShownSafelyWithin80Columns) {
  const std::string long_name(200, 'n');
  const std::string wide_name = "记录/" + std::string(60, 'x') + "日志文件记录日志文件记录";
  const std::string hostile = "a\x1b]0;owned\x07\x7f\u0085b";
  const std::string not_utf8 = "OLD\x1b\x80\xff.LOG";
  BatchReport report;
  for (const std::string& name : {long_name, wide_name, hostile, not_utf8}) {
    report.logs.push_back(test::report_of(name, test::call("01-01-86", "10:00 AM")));
  }
  const std::string text = text_of(report);
  expect_readable(text);
  const std::vector<std::string> lines = lines_of(text);
  std::vector<std::string> name_lines;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (lines[at].rfind("RBBS-PC caller statistics", 0) == 0) name_lines.push_back(lines[at - 1]);
  }
  ASSERT_EQ(name_lines.size(), 4u);
  EXPECT_EQ(name_lines[0], std::string(40, 'n'));  // 200 = 80 + 80 + 40
  EXPECT_EQ(name_lines[2], "a←]0;owned•⌂\uFFFDb");
  EXPECT_EQ(name_lines[3], "OLD←Ç\u00a0.LOG");
  EXPECT_NE(text.find(std::string(80, 'n') + "\n" + std::string(80, 'n') + "\n"),
            std::string::npos);
}

TEST(TextReport, DateFilterAndCombinedOnly) {
  BatchReport report;
  report.since = CivilDate{1994, 3, 1};
  report.until = CivilDate{1994, 3, 31};
  report.logs.push_back(test::report_of("one", test::call("03-02-94", "10:00 AM")));
  report.logs.push_back(test::failed_log("gone", "Permission denied"));
  report.combined = test::combined_of(report.logs);
  report.combined_only = true;
  const std::vector<std::string> lines = lines_of(text_of(report));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Sessions logged on from 1994-03-01 to 1994-03-31 only");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "gone: could not be read: Permission denied");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "*combined*");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "one"), 0);
}

}  // namespace
}  // namespace lwt
