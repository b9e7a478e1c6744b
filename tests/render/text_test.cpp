// The text report: the hardcopy's report text and download list as glyphs, one log after
// another, read back by Python as UTF-8 without a control character and at most 80 columns wide.

#include "render/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.hpp"
#include "render/call_text.hpp"
#include "render/hardcopy.hpp"
#include "render/html.hpp"
#include "render/json.hpp"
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

std::vector<std::string> hardcopy_report_lines(const LogReport& log, const ReportTotals& totals,
                                               DurationForm durations = DurationForm::board) {
  GlyphLineCollector collector;
  Trace trace;
  write_report_text(log.tally, totals, collector, trace, durations);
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

// The report text the text format shows for a log: the hardcopy's with the two durations whole,
// or where the totals could not be computed the same lines but the three figures of the totals,
// shown as not computed.
std::vector<std::string> expected_report_lines(const LogReport& log) {
  if (log.totals) return hardcopy_report_lines(log, *log.totals, DurationForm::whole);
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
// The board prints six characters of each duration, so 3306 hours 8 minutes read "3306:0". The
// text and HTML reports are read: they show the hours and minutes whole. The hardcopy keeps the
// board's paper, and JSON's utilisation_text and elapsed_text its text.
TEST(TextReport, DurationsOfAThousandHoursShowWholeInTextAndHtml) {
  struct Case {
    int long_calls;           // of 99 hours each
    std::string last_call;    // duration of the last call
    std::string last_date;    // of the last call; the first is 01-01-86 at 10:00 AM
    std::string utilisation;  // whole
    std::string elapsed;      // whole
    std::string board_utilisation;
    std::string board_elapsed;
  };
  const Case cases[] = {
      {0, "02:03:04", "01-03-86", "2:03", "48:08", "2:03", "48:08"},
      {10, "09:59:59", "02-12-86", "999:59", "1008:08", "999:59", "1008:0"},
      {33, "39:08:00", "06-01-86", "3306:08", "3624:08", "3306:0", "3624:0"},
      {120, "00:00:00", "01-01-88", "11880:00", "17520:08", "11880:", "17520:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utilisation);
    std::string log = test::call("01-01-86", "10:00 AM", "00:00:00");
    for (int call = 0; call < c.long_calls; ++call) {
      log += test::call("01-01-86", "11:00 AM", "99:00:00");
    }
    log += test::call(c.last_date, "10:08 AM", c.last_call);
    BatchReport report;
    report.logs.push_back(test::report_of("CALLERS", log));
    ASSERT_TRUE(report.logs[0].totals.has_value());

    const std::vector<std::string> text = lines_of(text_of(report));
    const auto line_of = [](const std::vector<std::string>& lines, std::string_view label) {
      for (const std::string& line : lines) {
        if (line.starts_with(label)) return line;
      }
      return std::string("no line ") + std::string(label);
    };
    const std::string utilisation_label = "Total system utilization time  (HHH:MM)       ";
    const std::string elapsed_label = "Total elapsed time  (HHH:MM)                  ";
    // The figure stands where the board's stands, its hours right-aligned in three columns at
    // least, and goes on to its minutes.
    const auto at_least_three = [](const std::string& figure) {
      const std::size_t hours = figure.find(':');
      return std::string(hours < 3 ? 3 - hours : 0, ' ') + figure;
    };
    EXPECT_EQ(line_of(text, utilisation_label), utilisation_label + at_least_three(c.utilisation));
    EXPECT_EQ(line_of(text, elapsed_label), elapsed_label + at_least_three(c.elapsed));

    const std::vector<std::string> paper =
        hardcopy_report_lines(report.logs[0], *report.logs[0].totals);
    EXPECT_EQ(line_of(paper, utilisation_label),
              utilisation_label + at_least_three(c.board_utilisation).substr(0, 6));
    EXPECT_EQ(line_of(paper, elapsed_label),
              elapsed_label + at_least_three(c.board_elapsed).substr(0, 6));

    const test::Json json =
        test::Json::parse(test::rendered([&](ByteSink& sink) { write_json(report, sink); }));
    EXPECT_EQ(json["logs"][0]["utilisation_text"], c.board_utilisation);
    EXPECT_EQ(json["logs"][0]["elapsed_text"], c.board_elapsed);

    const std::string html =
        test::rendered([&](ByteSink& sink) { write_html(report, sink, HtmlOptions{}); });
    EXPECT_NE(html.find("<tr data-key=\"utilisation_text\"><th scope=\"row\">Total system "
                        "utilization time  (HHH:MM)<td>" +
                        c.utilisation + "\n"),
              std::string::npos);
    EXPECT_NE(html.find("<tr data-key=\"elapsed_text\"><th scope=\"row\">Total elapsed time  "
                        "(HHH:MM)<td>" +
                        c.elapsed + "\n"),
              std::string::npos);
  }
}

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

// A bar is the count against the largest in eighths of a column, rounded; any count above 0
// shows at least one eighth.
TEST(TextReport, BarsAreEighthsOfAColumn) {
  struct Case {
    std::int64_t count;
    std::int64_t largest;
    std::size_t width;
    const char* bar;
  };
  const Case cases[] = {
      {0, 10, 8, ""},     {10, 10, 8, "████████"},
      {5, 10, 8, "████"}, {1, 16, 1, "▏"},
      {3, 8, 1, "▍"},     {7, 8, 1, "▉"},
      {13, 16, 2, "█▋"},  {1, 1000000, 50, "▏"},
      {2, 4, 3, "█▌"},    {999999, 1000000, 10, "██████████"},
      {-3, 10, 8, ""},    {5, 0, 8, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_bar(c.count, c.largest, c.width), c.bar)
        << c.count << " of " << c.largest << " in " << c.width;
  }
}

std::string blocks(std::size_t n) {
  std::string bar;
  for (std::size_t k = 0; k < n; ++k) bar += "█";
  return bar;
}

std::string record_of(std::string text) {
  text.resize(64, ' ');
  return text;
}

// The figures of the calls after the download list, before the notes: a log of one day checked by
// hand, its bars as wide as the room its table leaves (50 columns at most).
TEST(TextReport, CallFiguresOfALogOfOneDay) {
  const std::string upload = record_of("     C:MINE.ZIP >> uploaded << at 10:00 PM using X");
  const auto call = [](const std::string& name, const std::string& time, const std::string& place,
                       const std::string& speed, const std::string& duration) {
    return test::logon(name + " on at 03-10-86, " + time + " from " + place + ", " + speed +
                           " BAUD, N,8,1 and the rest of the line",
                       duration);
  };
  const std::string log =
      test::download("ORPHAN.ZIP") +
      call("MARY JONES", "09:00 AM", "BOWIE, MD", "300", "00:04:59") + test::download("A.ZIP") +
      test::download("B.ZIP") + upload +
      call("JOHN SMITH", "10:30 AM", "FAIRFAX, VA", "1200", "00:30:00") + test::download("C.ZIP") +
      test::logon("PAT KING on at 03-10-86, 11:00 AM***** LOGON DENIED *****, 1200 BAUD, NO PARITY",
                  "00:00:20") +
      test::download("D.ZIP") +
      test::logon("SYSOP on at 03-10-86, 11:30 PM from REMOTE, 1200 BAUD, NO PARITY, 8 DATA BITS",
                  "01:00:00") +
      upload + call("MARY JONES", "11:45 PM", "BOWIE, MD", "300", "00:15:00");
  BatchReport report;
  report.logs.push_back(test::batch_report_of("ONEDAY", log));
  const std::string text = text_of(report);
  expect_readable(text);
  const std::vector<std::string> lines = lines_of(text);
  const auto calls = std::find(lines.begin(), lines.end(), "CALLS");
  ASSERT_NE(calls, lines.end());
  EXPECT_EQ(*(calls - 1), "");
  EXPECT_EQ(*(calls - 2), hardcopy_entry_lines(report.logs[0]).back());  // the download list's

  std::vector<std::string> expected = {"CALLS",
                                       "  Callers' calls, every speed  3",
                                       "  The sysop's calls            1",
                                       "",
                                       "CALLS BY HOUR",
                                       "  Hour  Calls"};
  for (int hour = 0; hour < 24; ++hour) {
    const std::string label = (hour < 10 ? "0" : "") + std::to_string(hour);
    if (hour == 9 || hour == 10) {
      expected.push_back("  " + label + "        1  " + blocks(25));
    } else if (hour == 23) {
      expected.push_back("  " + label + "        2  " + blocks(50));
    } else {
      expected.push_back("  " + label + "        0");
    }
  }
  for (const std::string& line : std::vector<std::string>{
           "",
           "CALLS BY WEEKDAY",
           "  Weekday    Calls",
           "  Monday         4  " + blocks(50),
           "  Tuesday        0",
           "  Wednesday      0",
           "  Thursday       0",
           "  Friday         0",
           "  Saturday       0",
           "  Sunday         0",
           "",
           "CALLS BY DAY",
           "  Date        Calls  Connect  Downloads  Uploads",
           "  1986-03-10      4  1:49:59          3        2  " + blocks(30),
           "",
           "CALLERS' CALLS BY LINE SPEED",
           "  Speed  Calls",
           "  300        2  " + blocks(50),
           "  1200       1  " + blocks(25),
           "",
           "TOP CALLERS",
           "  Caller     Calls Connect Down Up First call       Last call",
           "  MARY JONES     2 0:19:59    2  1 1986-03-10 09:00 1986-03-10 23:45",
           "  JOHN SMITH     1 0:30:00    1  0 1986-03-10 10:30 1986-03-10 10:30",
           "",
           "TOP CITIES",
           "  City         Calls",
           "  BOWIE, MD        2  " + blocks(50),
           "  FAIRFAX, VA      1  " + blocks(25),
           "",
           "TOP FILES",
           "  File        Downloads",
           "  A.ZIP               1  " + blocks(50),
           "  B.ZIP               1  " + blocks(50),
           "  C.ZIP               1  " + blocks(50),
           "  D.ZIP               1  " + blocks(50),
           "  ORPHAN.ZIP          1  " + blocks(50),
           "",
           "CALLS BY CONNECT TIME",
           "  Connect time     Calls",
           "  under 5 min          1  " + blocks(50),
           "  5 to 15 min          0",
           "  15 to 30 min         1  " + blocks(50),
           "  30 to 60 min         1  " + blocks(50),
           "  60 min and more      1  " + blocks(50)}) {
    expected.push_back(line);
  }
  const std::vector<std::string> section(
      calls, calls + static_cast<std::ptrdiff_t>(
                         std::min<std::size_t>(expected.size(), lines.end() - calls)));
  EXPECT_EQ(section, expected);
  // Nothing after them: the log has no notes.
  EXPECT_EQ(lines.end() - calls, static_cast<std::ptrdiff_t>(expected.size()));

  // By month, the top one: the month's row and the cut lists say so.
  report.tables = {.top = 1, .by_month = true};
  const std::vector<std::string> monthly = lines_of(text_of(report));
  // The log's one day is a partial month, marked so.
  for (const std::string& line : std::vector<std::string>{
           "CALLS BY MONTH", "  Month                   Calls  Connect  Downloads  Uploads",
           "  1986-03 (1 of 31 days)      4  1:49:59          3        2  " + blocks(18),
           "TOP CALLERS: 1 of 2", "TOP CITIES: 1 of 2", "TOP FILES: 1 of 5"}) {
    EXPECT_NE(std::find(monthly.begin(), monthly.end(), line), monthly.end()) << line;
  }
}

// Names and cities of control bytes, escape sequences and markup, a name of 60 blanks and one
// too long for its column: shown as their glyphs, cut with "…", every line within 80 columns; a
// log without calls has no such section; the notes of bad dates follow the figures.
TEST(TextReport, CallFiguresShowLogTextSafely) {
  const std::string hostile = "\x1b[2J\x07<b>&amp;\x7f";
  const std::string long_name = "THE SYSTEM OPERATOR'S OLDEST AND MOST FAITHFUL CALLER";
  const std::string log =
      test::logon(hostile +
                  " on at 01-02-86, 10:00 AM from \x1b]0;TOWN\x07, ST, 1200 BAUD, N,8,1") +
      test::logon(std::string(60, ' ') + " on at 01-02-86, 11:00 AM from FAIRFAX, VA, 1200 BAUD") +
      test::logon(long_name + " on at 99-99-99, 11:00 AM from FAIRFAX, VA, 1200 BAUD") +
      test::call("01-03-86", "10:00 AM");
  BatchReport report;
  report.logs.push_back(test::batch_report_of("HOSTILE", log));
  report.logs.push_back(test::batch_report_of("NO CALLS", test::download("A.ZIP")));
  report.tables.top = 0;
  const std::string text = text_of(report);
  expect_readable(text);
  const std::vector<std::string> lines = lines_of(text);
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // The callers' column is 22 wide: what the others leave of 80 columns.
  const auto caller_line = [](const std::string& glyphs, std::size_t columns,
                              const std::string& calls) {
    return "  " + glyphs + std::string(22 - columns, ' ') + " " + calls;
  };
  EXPECT_TRUE(has(caller_line("←[2J•<b>&amp;⌂", 14,
                              "    1 0:10:00    0  0 1986-01-02 10:00 1986-01-02 10:00")));
  EXPECT_TRUE(has(caller_line("", 0, "    1 0:10:00    0  0 1986-01-02 11:00 1986-01-02 11:00")));
  EXPECT_TRUE(
      has(caller_line("THE SYSTEM OPERATOR'S…", 22, "    1 0:10:00    0  0 -                -")));
  EXPECT_TRUE(has("  ←]0;TOWN•, ST      1  " + blocks(16) + "▋"));  // 1 of 3 in 50 columns
  // The notes after the figures, then the next log: its download list, and no figures of calls.
  const auto next = std::find(lines.begin(), lines.end(), "NO CALLS");
  ASSERT_NE(next, lines.end());
  EXPECT_EQ(next[-3], "Notes:");
  EXPECT_EQ(next[-2], "  1 call with an unreadable date");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "CALLS"), 1);
  EXPECT_EQ(lines.back(), hardcopy_entry_lines(report.logs[1]).back());
}

// The section of big logs and their combined report at every length of the lists keeps to 80
// columns and shows no control byte, whatever the bytes of the names.
TEST(TextReport, CallFiguresOfGeneratedLogsStayWithin80Columns) {
  tools::GeneratorOptions options;
  options.seed = 33;
  options.records = 32767;
  options.distinct_files = 400;
  options.random_bytes = true;
  BatchReport report;
  report.logs.push_back(test::batch_report_of("BIG", tools::generate_callers(options).bytes));
  options.seed = 34;
  report.logs.push_back(test::batch_report_of("OTHER", tools::generate_callers(options).bytes));
  report.combined = test::batch_combined_of(report.logs);
  for (const call_tables::Settings settings :
       {call_tables::Settings{.top = 0, .by_month = false},
        call_tables::Settings{.top = 10, .by_month = true}}) {
    report.tables = settings;
    const std::string text = text_of(report);
    expect_readable(text);
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "CALLS"), 3);
  }
}

}  // namespace
}  // namespace lwt
