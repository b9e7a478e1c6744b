// The HTML report: every kind of log gives a page that tidy finds valid without a warning, log
// texts show as typed and never as markup, the figures of hand-checked logs stand in their tables
// and charts, the period's chart gathers days as the period grows, and the pages stay small
// (ten years of one log, a thousand logs). The browser's view of the pages is the end-to-end
// test's (tests/e2e/html_browser_test.sh).

#include "render/html.hpp"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/date_time.hpp"
#include "render/escape.hpp"
#include "render/figures.hpp"
#include "render/report_lines.hpp"
#include "tally/sessions.hpp"
#include "tests/render/render_fixture.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

// A log's report as a batch run makes it, the figures of the calls included.
LogReport report_of(std::string name, const std::string& log) {
  LogReport report;
  report.name = std::move(name);
  test::StringRecords source(log);
  Trace trace;
  NoProgress none;
  report.tally.downloads.limit = no_download_limit;
  SessionTally sessions(DateRange{}, report.tally, &report.tally.calls);
  scan_records(source, trace, none, report.tally, sessions);
  sort_by_name(report.tally.downloads);
  test::add_totals(report, trace);
  return report;
}

LogReport generated_report(std::string name, std::uint64_t seed, bool random_bytes = false) {
  tools::GeneratorOptions options;
  options.seed = seed;
  options.records = 3000;
  options.random_bytes = random_bytes;
  return report_of(std::move(name), tools::generate_callers(options).bytes);
}

// A caller's logon line.
std::string call_of(const std::string& caller, const std::string& date, const std::string& time,
                    const std::string& duration = "00:10:00",
                    const std::string& city = "FAIRFAX, VA", const std::string& speed = "1200") {
  return test::logon(caller + " on at " + date + ", " + time + " from " + city + ", " + speed +
                         " BAUD, N,8,1 and the rest of the line",
                     duration);
}

// MM-DD-YY of a day.
std::string log_date(const CivilDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", date.month, date.day, date.year % 100);
  return text;
}

std::string page_of(const BatchReport& report, const HtmlOptions& options = {}) {
  return test::rendered([&](ByteSink& sink) { write_html(report, sink, options); });
}

std::string page_of_log(LogReport log, const HtmlOptions& options = {}) {
  BatchReport report;
  report.logs.push_back(std::move(log));
  return page_of(report, options);
}

struct TidyResult {
  int status = -1;
  std::string messages;
};

// tidy's errors and warnings about a page (status 0: none, 1: warnings, 2: errors).
TidyResult tidy(const std::string& html) {
  test::TempDir dir;
  dir.write("page.html", html);
  const std::string command = "tidy -q -e -utf8 '" + (dir.path() / "page.html").string() + "' 2>&1";
  TidyResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.messages.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The part of a page from a marker to the end that follows it.
std::string_view part(std::string_view html, std::string_view marker, std::string_view end) {
  const std::size_t begin = html.find(marker);
  if (begin == std::string_view::npos) return {};
  const std::size_t stop = html.find(end, begin);
  return html.substr(
      begin, stop == std::string_view::npos ? std::string_view::npos : stop + end.size() - begin);
}

std::string_view figure_table(std::string_view html, std::string_view figure) {
  return part(html, "data-figure=\"" + std::string(figure) + "\"", "</table>");
}

std::string_view chart(std::string_view html, std::string_view key) {
  return part(html, "data-chart=\"" + std::string(key) + "\"", "</svg>");
}

// The bars of a chart: a stroke "M x base V top" each.
std::size_t bars_of(std::string_view html, std::string_view key) {
  const std::string_view bars = part(chart(html, key), "class=\"bars\"", "/>");
  std::size_t count = 0;
  for (const char c : bars) count += c == 'V' ? 1 : 0;
  return count;
}

std::size_t occurrences(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size()))
    ++count;
  return count;
}

// The figure of a cell that begins at at, up to the next tag or line end ("1,234" is 1234).
std::int64_t number_at(std::string_view text, std::size_t at) {
  std::int64_t value = 0;
  for (; at < text.size() && text[at] != '<' && text[at] != '\n'; ++at) {
    if (text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at] - '0');
  }
  return value;
}

// The count in the row of a key.
std::optional<std::int64_t> keyed_count(std::string_view table, std::string_view key) {
  const std::size_t row = table.find("<tr data-key=\"" + std::string(key) + "\">");
  if (row == std::string_view::npos) return std::nullopt;
  const std::size_t at = table.find("<td>", row);
  if (at == std::string_view::npos) return std::nullopt;
  return number_at(table, at + 4);
}

// The texts up to the next tag after each opening.
std::vector<std::string> texts_after(std::string_view table, std::string_view open) {
  std::vector<std::string> texts;
  for (std::size_t at = table.find(open); at != std::string_view::npos;
       at = table.find(open, at + 1)) {
    const std::size_t begin = at + open.size();
    texts.emplace_back(table.substr(begin, table.find('<', begin) - begin));
  }
  return texts;
}

// The heading cells of a table's rows, as HTML.
std::vector<std::string> row_heads(std::string_view table) {
  return texts_after(table, "<th scope=\"row\">");
}

// The first cells of the rows that have no heading cell.
std::vector<std::string> first_cells(std::string_view table) {
  return texts_after(table, "<tr><td>");
}

// The figure of the cell after a row's heading or first cell.
std::int64_t count_after(std::string_view table, std::string_view head) {
  for (const std::string_view open : {"<tr><td>", "<th scope=\"row\">"}) {
    const std::size_t at = table.find(std::string(open) + std::string(head) + "<td>");
    if (at != std::string_view::npos) return number_at(table, at + open.size() + head.size() + 4);
  }
  ADD_FAILURE() << "no row " << head;
  return -1;
}

std::vector<std::int64_t> counts_of(std::string_view table) {
  std::vector<std::int64_t> counts;
  for (const std::string& head : first_cells(table)) counts.push_back(count_after(table, head));
  return counts;
}

std::vector<std::int64_t> only(std::size_t size,
                               const std::vector<std::pair<std::size_t, std::int64_t>>& set) {
  std::vector<std::int64_t> values(size, 0);
  for (const auto& [at, value] : set) values[at] = value;
  return values;
}

// No control byte but the line ends; UTF-8 throughout.
void expect_clean_bytes(const std::string& html) {
  for (std::size_t at = 0; at < html.size(); ++at) {
    const auto byte = static_cast<unsigned char>(html[at]);
    ASSERT_TRUE(byte >= 0x20 || byte == '\n') << "byte " << int{byte} << " at " << at;
  }
  ASSERT_TRUE(is_valid_utf8(html));
}

TEST(HtmlText, LogBytesAndNamesAreGlyphsAndEntities) {
  struct Case {
    std::string bytes;
    std::string log_text;
    std::string name;  // the same bytes as a name
  };
  const std::vector<Case> cases = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
       "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"Tom & Jerry's \"BBS\"", "Tom &amp; Jerry&#39;s &quot;BBS&quot;",
       "Tom &amp; Jerry&#39;s &quot;BBS&quot;"},
      {"\x1b[31mRED\x1b[0m", "\u2190[31mRED\u2190[0m", "\u2190[31mRED\u2190[0m"},
      {std::string("\x00\x07\x7f", 3), " \u2022\u2302", " \u2022\u2302"},
      // High bytes are glyphs in a log; a name that is not UTF-8 is read as code page 437 too.
      {"\x9b\xff\x80", "\u00a2\u00a0\u00c7", "\u00a2\u00a0\u00c7"},
      // UTF-8 in a name stays; in a log it is two code page 437 glyphs.
      {"caf\xc3\xa9", "caf\u251c\u2310", "caf\u00e9"},
      // A C1 control and a noncharacter have no place in a page.
      {"a\xc2\x85z\xef\xbf\xbe", "a\u252c\u00e0z\u2229\u2510\u255b", "a\ufffdz\ufffd"},
  };
  for (const Case& c : cases) {
    std::string log_text;
    append_html_log_text(log_text, c.bytes);
    EXPECT_EQ(log_text, c.log_text) << c.bytes;
    std::string name;
    append_html_name(name, c.bytes);
    EXPECT_EQ(name, c.name) << c.bytes;
  }
  // Every byte: never a control byte, never a character that opens markup or ends an attribute.
  for (int byte = 0; byte < 256; ++byte) {
    std::string text;
    append_html_log_text(text, std::string(1, static_cast<char>(byte)));
    for (const char c : text) {
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != '<' && c != '>' && c != '"' &&
                  c != '\'')
          << byte;
    }
    EXPECT_TRUE(text.find('&') == std::string::npos || text.back() == ';') << byte;
  }
}

// Pages of every kind are valid for tidy, warnings included: none is allowed.
TEST(HtmlReport, EveryKindOfPageIsValid) {
  const std::string hostile =
      call_of("<script>alert(1)</script>", "06-01-86", "09:00 PM") + test::download("<B>&X") +
      call_of("TOM & JERRY", "06-01-86", "09:30 PM") +
      call_of(std::string(60, ' '), "06-02-86", "10:00 PM", "00:10:00", "\x1b[2J\x07") +
      call_of("\x01\x02\x1b[5m", "06-02-86", "10:30 PM") + test::download("A\"B'C&D");
  const std::string month_14 =
      call_of("A", "01-01-86", "10:00 AM") + call_of("B", "14-02-86", "11:00 AM");

  struct Case {
    std::string what;
    BatchReport report;
    HtmlOptions options;
  };
  std::vector<Case> cases;
  const auto one = [&](std::string what, LogReport log, HtmlOptions options = {}) {
    Case c{std::move(what), {}, options};
    c.report.logs.push_back(std::move(log));
    cases.push_back(std::move(c));
  };
  one("a generated log", generated_report("CALLERS", 1));
  one("control and high bytes", generated_report("CALLERS", 2, true));
  one("hostile names", report_of("<script>&amp;\x1b[1m.log", hostile));
  one("no logon", report_of("EMPTY", test::activity("   SOMETHING HAPPENED")));
  one("nothing at all", report_of("NOTHING", ""));
  one("totals not computed", report_of("MONTH14", month_14));
  one("by month, every entry", generated_report("CALLERS", 3), HtmlOptions{0, true});
  one("a failed log", test::failed_log("GONE", "No such file or directory"));
  {
    // The last period against the one before (a table of its own), weeks with their partial
    // ones marked, and a year alone with nothing to compare it with.
    HtmlOptions weekly;
    weekly.by_week = true;
    weekly.compare = true;
    one("by week, compared", generated_report("CALLERS", 6), weekly);
    HtmlOptions yearly;
    yearly.by_year = true;
    yearly.compare = true;
    one("by year, compared, one period", generated_report("CALLERS", 7), yearly);
  }
  {
    Case c{"several, failed and combined", {}, {}};
    c.report.logs = {generated_report("A", 4), test::failed_log("B<&>", "cannot be read"),
                     report_of("C", hostile)};
    c.report.combined = test::combined_of(c.report.logs);
    c.report.since = CivilDate{1985, 1, 1};
    cases.push_back(std::move(c));
  }
  {
    Case c{"combined only", {}, {}};
    c.report.logs = {generated_report("A", 5), test::failed_log("B", "cannot be read")};
    c.report.combined = test::combined_of(c.report.logs);
    c.report.combined_only = true;
    cases.push_back(std::move(c));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string html = page_of(c.report, c.options);
    const TidyResult result = tidy(html);
    EXPECT_EQ(result.status, 0) << result.messages;
    EXPECT_EQ(result.messages, "");
    expect_clean_bytes(html);
    // The policy stands before anything that could fetch.
    const std::size_t policy = html.find(
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'\">");
    EXPECT_LT(policy, html.find("<title>"));
    for (const std::string_view fetching : {"<script", "<img", "<link", " src=", "url("}) {
      EXPECT_EQ(occurrences(html, fetching), 0u) << fetching;
    }
    // Every chart is an image with its text.
    EXPECT_EQ(occurrences(html, "<svg "), occurrences(html, "role=\"img\" aria-label=\""));
  }
}

TEST(HtmlReport, NamesShowAsTyped) {
  const std::string log =
      call_of("<script>alert(1)</script>", "06-01-86", "09:00 PM", "00:10:00", "A & B, VA") +
      test::download("<B>&\"'.Z") + call_of("\x1b[31mRED", "06-01-86", "09:30 PM") +
      call_of(std::string(60, ' '), "06-02-86", "10:00 PM");
  const std::string html = page_of_log(report_of("<b>&amp;\x1b.log", log));
  EXPECT_NE(html.find("<title>RBBS-PC caller statistics: &lt;b&gt;&amp;amp;\u2190.log</title>"),
            std::string::npos);
  EXPECT_NE(html.find("data-key=\"name\">&lt;b&gt;&amp;amp;\u2190.log</h2>"), std::string::npos);
  // Ranked by calls (one each), then by name in byte order: the blank name, ESC, "<".
  EXPECT_EQ(
      row_heads(figure_table(html, "top_callers")),
      (std::vector<std::string>{"", "\u2190[31mRED", "&lt;script&gt;alert(1)&lt;/script&gt;"}));
  EXPECT_EQ(row_heads(figure_table(html, "top_files")),
            std::vector<std::string>{"&lt;B&gt;&amp;&quot;&#39;.Z"});
  EXPECT_EQ(row_heads(figure_table(html, "top_cities")),
            (std::vector<std::string>{"FAIRFAX, VA", "A &amp; B, VA"}));
}

// Hand-checked logs: where each call goes in the hour, weekday and day tables.
TEST(HtmlReport, FiguresOfHandCheckedLogs) {
  struct Case {
    std::string what;
    std::string log;
    std::vector<std::int64_t> hours;
    std::vector<std::int64_t> weekdays;  // Monday first
    std::vector<std::string> days;       // the days with calls
    std::vector<std::int64_t> day_calls;
    std::int64_t user_calls;
    std::int64_t sysop_calls;
  };
  const std::string sysop_call =
      test::logon("SYSOP on at 02-29-00, 01:15 AM from REMOTE and more of the line ....");
  const std::string denied =
      test::logon("C on at 03-03-86, 09:00 AM ***** LOGON DENIED ***** and the rest ......");
  const std::vector<Case> cases = {
      {"one call at 12:00 AM, on a Sunday",
       call_of("A", "06-29-86", "12:00 AM"),
       only(24, {{0, 1}}),
       only(7, {{6, 1}}),
       {"1986-06-29"},
       {1},
       1,
       0},
      {"one at 12:30 PM",
       call_of("A", "06-29-86", "12:30 PM"),
       only(24, {{12, 1}}),
       only(7, {{6, 1}}),
       {"1986-06-29"},
       {1},
       1,
       0},
      {"February 29, 2000, a Tuesday, and the sysop",
       call_of("A", "02-29-00", "11:59 PM") + sysop_call,
       only(24, {{23, 1}, {1, 1}}),
       only(7, {{1, 2}}),
       {"2000-02-29"},
       {2},
       1,
       1},
      {"from 1999 to 2000",
       call_of("A", "12-31-99", "11:00 PM") + call_of("B", "01-01-00", "01:00 AM"),
       only(24, {{23, 1}, {1, 1}}),
       only(7, {{4, 1}, {5, 1}}),
       {"1999-12-31", "2000-01-01"},
       {1, 1},
       2,
       0},
      {"one day, and a denied logon that is no call",
       call_of("A", "03-03-86", "08:00 AM") + call_of("B", "03-03-86", "08:20 AM") + denied,
       only(24, {{8, 2}}),
       only(7, {{0, 2}}),
       {"1986-03-03"},
       {2},
       2,
       0},
      {"no logon",
       test::activity("   SOMETHING HAPPENED"),
       only(24, {}),
       only(7, {}),
       {},
       {},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string html = page_of_log(report_of("LOG", c.log));
    EXPECT_EQ(counts_of(figure_table(html, "calls_by_hour")), c.hours);
    EXPECT_EQ(counts_of(figure_table(html, "calls_by_weekday")), c.weekdays);
    EXPECT_EQ(first_cells(figure_table(html, "days")), c.days);
    EXPECT_EQ(counts_of(figure_table(html, "days")), c.day_calls);
    const std::string_view calls = part(html, "data-figure=\"calls\"", "</p>");
    EXPECT_EQ(texts_after(calls, "<span data-key=\"user\">"),
              std::vector<std::string>{std::to_string(c.user_calls)});
    EXPECT_EQ(texts_after(calls, "<span data-key=\"sysop\">"),
              std::vector<std::string>{std::to_string(c.sysop_calls)});
    // A bar for each hour and weekday with calls; no chart where there are none.
    std::size_t hours_with_calls = 0;
    for (const std::int64_t count : c.hours) hours_with_calls += count > 0 ? 1 : 0;
    EXPECT_EQ(bars_of(html, "calls_by_hour"), hours_with_calls);
    EXPECT_EQ(chart(html, "calls_per_period").empty(), c.days.empty());
    EXPECT_EQ(html.find("No logon line in this log.") != std::string::npos,
              c.user_calls + c.sysop_calls == 0);
  }
}

// The value axis of every chart takes the room of its widest figure, right-aligned left of the
// plot: 30,000 keeps its first digit (a digit is drawn at most 8.4 units wide, a comma 4.2).
// Charts whose figures fit keep the layout they had.
TEST(HtmlReport, ValueAxisTakesTheRoomOfItsWidestFigure) {
  struct Case {
    int calls;
    std::string top;    // the axis's top figure
    double axis_right;  // where its figures end
  };
  const Case cases[] = {
      {3, "3", 40}, {4'000, "4,000", 40}, {30'000, "30,000", 48.2}, {150'000, "150,000", 56.6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    std::string log;
    log.reserve(static_cast<std::size_t>(c.calls) * 128);
    const std::string one = call_of("A", "06-29-86", "12:00 AM");
    for (int k = 0; k < c.calls; ++k) log += one;
    const std::string html = page_of_log(report_of("LOG", log));
    for (const std::string_view key :
         {"speeds", "durations", "calls_by_hour", "calls_by_weekday"}) {
      SCOPED_TRACE(key);
      const std::string_view svg = chart(html, key);
      ASSERT_FALSE(svg.empty());
      const std::string_view axis = part(svg, "<g text-anchor=\"end\"", "</g>");
      const std::string_view translate = part(axis, "translate(", ")");
      const double right = std::stod(std::string(translate.substr(10)));
      EXPECT_DOUBLE_EQ(right, c.axis_right);
      std::vector<std::string> figures = texts_after(axis, "\">");
      ASSERT_GE(figures.size(), 2u);  // the group's own opening first, then each figure
      figures.erase(figures.begin());
      ASSERT_FALSE(figures.empty());
      EXPECT_EQ(figures.front(), "0");
      EXPECT_EQ(figures.back(), c.top);
      for (const std::string& figure : figures) {
        double width = 0;
        for (const char digit : figure) width += digit == ',' ? 4.2 : 8.4;
        EXPECT_GE(right - width, 0) << figure;
      }
      // The grid and the bars begin right of the figures.
      const std::string_view grid = part(svg, "class=\"grid\" d=\"M", "H");
      EXPECT_DOUBLE_EQ(std::stod(std::string(grid.substr(grid.find('M') + 1))), right + 4);
      const std::string_view bars = part(svg, "class=\"bars\"", "V");
      ASSERT_NE(bars.find("d=\"M"), std::string_view::npos);
      EXPECT_GT(std::stod(std::string(bars.substr(bars.find("d=\"M") + 4))), right + 4);
    }
  }
}

// The report's figure lines, label and count, each under the key of its counter.
TEST(HtmlReport, ReportFiguresAreTheReportsLines) {
  const LogReport log = generated_report("CALLERS", 6);
  const std::string html = page_of_log(log);
  const std::string_view table = figure_table(html, "report");
  std::size_t lines = 0;
  const auto expect_lines = [&](const auto& figure_lines) {
    for (const report_lines::FigureLine& line : figure_lines) {
      const std::string label(line.numeric_template.substr(0, line.numeric_template.find('#')));
      const std::string trimmed = label.substr(0, label.find_last_not_of(' ') + 1);
      EXPECT_EQ(count_after(table, trimmed), line.value) << trimmed;
      ++lines;
    }
  };
  expect_lines(report_lines::communications(log.tally));
  expect_lines(report_lines::file_section(log.tally));
  expect_lines(report_lines::system_control(log.tally));
  EXPECT_EQ(lines, 26u);
  for (const figures::Counter& counter : figures::counters(log.tally)) {
    EXPECT_EQ(keyed_count(table, counter.key), counter.value) << counter.key;
  }
  const figures::TotalsFigures totals = figures::totals_figures(*log.totals);
  EXPECT_NE(table.find("<tr data-key=\"utilisation_text\"><th scope=\"row\">Total system "
                       "utilization time  (HHH:MM)<td>" +
                       totals.utilisation_text + "\n"),
            std::string_view::npos);
  EXPECT_NE(table.find("<tr data-key=\"utilisation_percent\"><th scope=\"row\">Percentage of "
                       "utilization<td>" +
                       totals.utilisation_percent + "\n"),
            std::string_view::npos);
}

TEST(HtmlReport, OverviewLinksEveryLogToItsSection) {
  BatchReport report;
  report.logs = {generated_report("FIRST", 7), test::failed_log("SECOND", "Permission denied"),
                 generated_report("THIRD", 8)};
  report.combined = test::combined_of(report.logs);
  const std::string html = page_of(report);
  EXPECT_NE(html.find("<title>RBBS-PC caller statistics: 3 logs, combined</title>"),
            std::string::npos);
  const std::string_view overview = figure_table(html, "logs");
  ASSERT_FALSE(overview.empty());
  EXPECT_EQ(occurrences(overview, "<a href=\"#"), 4u);
  std::size_t last = 0;
  const std::vector<std::pair<std::string, std::string>> sections = {
      {"log-1", "FIRST"}, {"log-2", "SECOND"}, {"log-3", "THIRD"}, {"combined", "*combined*"}};
  for (const auto& [id, name] : sections) {
    EXPECT_NE(overview.find("<a href=\"#" + id + "\">" + name + "</a>"), std::string_view::npos);
    const std::size_t section = html.find("<section id=\"" + id + "\"");
    ASSERT_NE(section, std::string::npos) << id;
    EXPECT_GT(section, last) << id << " out of order";
    last = section;
    EXPECT_EQ(html.find("data-key=\"name\">" + name + "</h2>", section),
              html.find("data-key=\"name\">", section))
        << id;
  }
  EXPECT_NE(overview.find("Could not be read: Permission denied"), std::string_view::npos);
  // The combined row: the calls of the two logs read.
  const auto all_calls = [](const LogReport& log) {
    return figures::counters(log.tally)[figures::counter_count - 1].value;
  };
  const std::int64_t sum = all_calls(report.logs[0]) + all_calls(report.logs[2]);
  ASSERT_EQ(all_calls(*report.combined), sum);
  std::string grouped = std::to_string(sum);
  if (sum >= 1000) grouped.insert(grouped.size() - 3, ",");
  const std::string_view combined_row = overview.substr(overview.find("#combined"));
  EXPECT_EQ(combined_row.substr(0, combined_row.find('\n')).find("<td>" + grouped + "<td>") !=
                std::string_view::npos,
            true);

  // With --combined-only the logs read are not shown; the one that could not be is.
  report.combined_only = true;
  const std::string only_combined = page_of(report);
  EXPECT_EQ(occurrences(only_combined, "<section id=\""), 2u);
  EXPECT_NE(only_combined.find("<section id=\"log-2\""), std::string::npos);
  EXPECT_NE(only_combined.find("<section id=\"combined\""), std::string::npos);
  EXPECT_NE(only_combined.find(
                "<p class=\"muted\">3 logs, and the combined report of the logs read.</p>"),
            std::string::npos);
  // One log alone: no overview, the log's name in the title.
  const std::string single = page_of_log(generated_report("ALONE", 9));
  EXPECT_EQ(single.find("data-figure=\"logs\""), std::string::npos);
  EXPECT_NE(single.find("<title>RBBS-PC caller statistics: ALONE</title>"), std::string::npos);
}

// Two counts of calls, each under a name of its own: the board's total calls of the overview
// (callers at 1200 and 300 baud, and the sysop) and the calls logged at any speed of a section.
TEST(HtmlReport, TheTwoCountsOfCallsAreNamedApart) {
  const std::string sysop =
      test::logon("SYSOP on at 06-29-86, 01:15 AM from REMOTE and more of the line ....");
  const std::string log = call_of("A", "06-29-86", "10:00 AM", "00:10:00", "FAIRFAX, VA", "1200") +
                          call_of("B", "06-29-86", "11:00 AM", "00:10:00", "FAIRFAX, VA", "2400") +
                          call_of("C", "06-29-86", "12:00 PM", "00:10:00", "FAIRFAX, VA", "9600") +
                          sysop;
  BatchReport report;
  report.logs = {report_of("ONE", log), report_of("TWO", log)};
  const std::string html = page_of(report);
  const std::string_view overview = figure_table(html, "logs");
  ASSERT_FALSE(overview.empty());
  EXPECT_NE(overview.find("<th scope=\"col\">Board&#39;s total calls</th>"),
            std::string_view::npos);
  EXPECT_EQ(overview.find("<th scope=\"col\">Calls</th>"), std::string_view::npos);
  // Its row: one caller at 1200 baud and the sysop.
  EXPECT_NE(overview.find(">ONE</a><td>"), std::string_view::npos);
  const std::string_view row = part(overview, ">ONE</a>", "\n");
  const std::vector<std::string> cells = texts_after(row, "<td>");
  ASSERT_GE(cells.size(), 3u);
  EXPECT_EQ(cells[2], "2");
  // The section: the three callers and the sysop, named as the calls logged at any speed.
  EXPECT_NE(html.find("<p data-figure=\"calls\">Calls logged at any speed: <span "
                      "data-key=\"user\">3</span> by callers and <span "
                      "data-key=\"sysop\">1</span> by the sysop.</p>"),
            std::string::npos);
}

// A call every day from a first day for a number of days, by 200 callers from 50 cities.
std::string daily_calls(const CivilDate& first, int days) {
  std::string log;
  const std::int64_t start = days_since_epoch(first);
  for (int k = 0; k < days; ++k) {
    const std::string date = log_date(civil_of_days(start + k));
    log += call_of("CALLER " + std::to_string(k % 200), date, "08:00 PM", "00:12:30",
                   "CITY " + std::to_string(k % 50) + ", VA", k % 3 == 0 ? "2400" : "1200");
    log += test::download("FILE" + std::to_string(k % 100) + ".ZIP");
  }
  return log;
}

// The period's chart: days while they fit, then weeks, months and years; the table keeps every
// day (or month) with calls.
TEST(HtmlReport, PeriodChartGathersDaysAsThePeriodGrows) {
  struct Case {
    int days;
    bool by_month;
    std::string heading;
    std::size_t bars;
    std::string first_label;
    std::size_t rows;
  };
  const std::vector<Case> cases = {
      {1, false, "Calls per day", 1, "1990-01-01", 1},
      {150, false, "Calls per day", 150, "1990-01-01", 150},
      {151, false, "Calls per week", 22, "1990-01-01", 151},  // 1990-01-01 was a Monday
      {3652, false, "Calls per month", 120, "1990-01", 3652},
      {3652, true, "Calls per month", 120, "1990-01", 120},
      {365 * 15, false, "Calls per year", 15, "1990", 365 * 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.days) + (c.by_month ? " by month" : ""));
    const std::string html = page_of_log(report_of("LOG", daily_calls({1990, 1, 1}, c.days)),
                                         HtmlOptions{10, c.by_month});
    EXPECT_NE(html.find("<h3>" + c.heading + "</h3>"), std::string::npos);
    EXPECT_EQ(bars_of(html, "calls_per_period"), c.bars);
    EXPECT_EQ(bars_of(html, "connect_time_per_period"), c.bars);
    EXPECT_NE(
        chart(html, "calls_per_period").find("aria-label=\"" + c.heading + ", " + c.first_label),
        std::string_view::npos);
    EXPECT_EQ(first_cells(figure_table(html, c.by_month ? "months" : "days")).size(), c.rows);
  }
}

// One log of ten years with a call every day stays under 1 MiB; a thousand logs under 16 MiB,
// their sections in order through the held temporary file; 100 000 callers cut to the top ten.
TEST(HtmlReport, PagesStaySmall) {
  const std::string ten_years =
      page_of_log(report_of("TEN YEARS", daily_calls({1990, 1, 1}, 3652)));
  RecordProperty("ten_years_bytes", static_cast<int>(ten_years.size()));
  EXPECT_LT(ten_years.size(), 1u << 20);
  EXPECT_EQ(tidy(ten_years).status, 0);

  std::vector<LogReport> logs;
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    logs.push_back(generated_report("CALLERS." + std::to_string(seed), seed, seed % 2 == 0));
  }
  StringSink sink;
  HtmlReport page(sink, std::nullopt, std::nullopt, HtmlOptions{});
  for (std::size_t k = 0; k < 1000; ++k) page.log(logs[k % logs.size()]);
  page.end(nullptr);
  const std::string& thousand = sink.bytes();
  RecordProperty("thousand_logs_bytes", static_cast<int>(thousand.size()));
  EXPECT_LT(thousand.size(), 16u << 20);
  EXPECT_GT(thousand.size(), 4u << 20) << "the held sections did not reach the temporary file";
  std::size_t at = thousand.find("</nav>");
  for (int k = 1; k <= 1000; ++k) {
    const std::size_t section = thousand.find("<section id=\"log-" + std::to_string(k) + "\"");
    ASSERT_NE(section, std::string::npos) << k;
    ASSERT_GT(section, at) << k;
    at = section;
  }
  EXPECT_EQ(occurrences(thousand, "<section id=\""), 1000u);
  EXPECT_EQ(occurrences(figure_table(thousand, "logs"), "<a href=\"#log-"), 1000u);
  const TidyResult checked = tidy(thousand);
  EXPECT_EQ(checked.status, 0) << checked.messages.substr(0, 2000);

  std::string many_callers;
  for (int k = 0; k < 100000; ++k) {
    many_callers += call_of("CALLER " + std::to_string(k), "06-01-86", "09:00 PM");
  }
  many_callers += call_of("CALLER 99999", "06-02-86", "09:00 PM");
  const std::string crowd = page_of_log(report_of("CROWD", many_callers));
  EXPECT_EQ(row_heads(figure_table(crowd, "top_callers")),
            (std::vector<std::string>{"CALLER 99999", "CALLER 0", "CALLER 1", "CALLER 10",
                                      "CALLER 100", "CALLER 1000", "CALLER 10000", "CALLER 10001",
                                      "CALLER 10002", "CALLER 10003"}));
}

// A page that a follower or a cron job rewrites reloads itself with a meta refresh, in its head
// after the content security policy (which stays as it is): no script. The rest of the page is
// the page without it.
TEST(HtmlPage, RefreshIsAMetaElementInTheHeadAndNothingElseChanges) {
  const LogReport log = generated_report("CALLERS", 4);
  const std::string plain = page_of_log(log);
  HtmlOptions refreshing;
  refreshing.refresh_seconds = 7;
  const std::string page = page_of_log(log, refreshing);
  const std::string meta = "<meta http-equiv=\"refresh\" content=\"7\">\n";
  const std::size_t at = page.find(meta);
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(page.find("Content-Security-Policy"), at);
  EXPECT_LT(at, page.find("</head>"));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(std::string(page).erase(at, meta.size()), plain);
  EXPECT_EQ(plain.find("http-equiv=\"refresh\""), std::string::npos);
}

}  // namespace
}  // namespace lwt
