// The totals of the report and its text: the header line and the two statistics pages, on the
// screen at their rows, columns and colours, and as plain lines on a hardcopy file.

#include "interactive/stats_pages.hpp"
#include "tally/totals.hpp"
#include "render/hardcopy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.hpp"
#include "interactive/pager.hpp"
#include "report_fixture.hpp"
#include "support/error_raised.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using test::ReportFixture;
using test::TempDir;

// A figure line as the report writes it: the label, blanks, the field ending in column 52 (or
// 53 with a trailing blank).
std::string figure(std::string label, const std::string& field, std::size_t width = 52) {
  // The label is padded, or cut, to the columns left of the field: a six-character field in width
  // 52 gives a label part of 46. The field must not be longer than width, because the unsigned
  // subtraction would wrap round.
  label.resize(width - field.size(), ' ');
  return label + field;
}

// The dates and times are those of fill_statistics, so changing them there means changing this
// line too.
const std::string header_line =
    "RBBS-PC caller statistics from 11:15 PM on 12-30-84 to 02:05 PM on 01-02-85";

// Rows 3 to 22 of page 1 (20 downloads in the table), columns 1 to 52.
std::vector<std::string> page_1_rows() {
  // Entry k belongs to row k + 3. The two sums come from the fixture's counters: 1,234 + 56 =
  // 1,290 user calls, and the 3 sysop sessions make 1,293. The 7 calls switched to 450 baud are
  // not added. The fields are six characters wide in the first section and seven in the second.
  return {
      "Communications Statistics:",
      figure("Total remote master SYSOP sessions", "     3"),
      figure("Total user calls at 1200 baud", " 1,234"),
      figure("Total user calls at  300 baud", "    56"),
      figure("Total user calls switched to 450 baud", "     7"),
      figure("Total user calls at 8 data bits", " 1,100"),
      figure("Total user calls at 7 data bits", "   190"),
      figure("Total user calls during period", " 1,290"),
      figure("Total calls during period", " 1,293"),
      std::string(),  // the middle rule, checked by itself
      figure("File Section Statistics:", ""),
      figure("Total number of files downloaded", "  2,345"),
      figure("Total number of different files downloaded", "     20"),
      figure("Total files downloaded using XMODEM", "  2,000"),
      figure("Total files downloaded using ASCII", "    345"),
      figure("Total number of files uploaded", "     89"),
      figure("Total files uploaded using XMODEM", "     80"),
      figure("Total files uploaded using ASCII", "      9"),
      figure("Total number of download aborts", "     12"),
      figure("Total number of upload aborts", "      0"),
  };
}

// Rows 3 to 15 of page 2, columns 1 to 53.
std::vector<std::string> page_2_rows() {
  // Again entry k is row k + 3. The fixture's 7384 seconds are 2:03:04, shown without the seconds,
  // and 123 of 3770 minutes is 3.26 percent, shown as 3%. The operator pages line is the one with
  // a trailing blank, hence its width of 53.
  return {
      "System Control Statistics:",
      figure("Total users locked out", "     4"),
      figure("Total number of security/time limit changes", "     5"),
      figure("Total number of security violations", "     6"),
      figure("Total logons denied", "     8"),
      figure("Total locked out user attempts", "    10"),
      figure("Total password attempt failures", "    11"),
      figure("Total password changes", "    13"),
      figure("Total exits to DOS", "    14"),
      figure("Total number of system operator pages", "    15 ", 53),
      "Total system utilization time  (HHH:MM)         2:03",
      "Total elapsed time  (HHH:MM)                   62:50",
      figure("Percentage of utilization", " 3%"),
  };
}

// Counts bytes, which equal columns for plain ASCII text; rows holding box-drawing glyphs are
// built with repeated instead. A longer text would be cut.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The utf-8 text of n box-drawing characters.
std::string repeated(const std::string& glyph, int n) {
  std::string text;
  for (int k = 0; k < n; ++k) text += glyph;
  return text;
}

// One case holds the statistics to put in, the totals expected from them and the pieces of page 2
// expected on the screen. The initialisers are positional, and elapsed_minutes comes before
// utilisation_minutes although the two texts stand the other way round.
struct TotalsCase {
  const char* what;
  float session_seconds;
  const char* first_date;
  const char* first_time;
  const char* last_date;
  const char* last_time;
  const char* utilisation_text;
  const char* elapsed_text;
  float elapsed_minutes;
  float utilisation_minutes;
  // Rows 13 to 15 of page 2 from column 47 on.
  const char* utilisation_row;
  // Six columns hold the first six characters of the time text: " 62:50:00" shows as " 62:50", and
  // "1234:56:30" is cut to "1234:5".
  const char* elapsed_row;
  // A percentage too wide for its two digits is printed whole behind a leading percent sign, so
  // this text can be longer than three characters.
  const char* percentage_field;
};

// The usual period runs from 11:15 PM on 12-30-84 to 02:05 PM on 01-02-85: two full days and
// 14:50, which is 62:50 or 3770 minutes. Each case checks the computed totals first and then the
// same values as page 2 prints them.
TEST(ComputeTotals, ConnectTimeElapsedTimeAndPercentage) {
  // The cases sit at the edges. Equal or blank dates give 0 elapsed minutes, and 59 seconds count
  // as 0 minutes. 32768 minutes is one more than a signed 16-bit integer holds. For 74096 minutes
  // the share is 74096 / 3770, or 1965%. A period running backwards has -3770 minutes, which is
  // -63 hours plus 10 minutes, so its text reads 63:10 without a sign while the percentage keeps
  // it. A time without AM or PM, 09:41, equals 09:41 AM.
  const TotalsCase cases[] = {
      {"the period of four days", 7384, "12-30-84", "11:15 PM", "01-02-85", "02:05 PM", "  2:03:04",
       " 62:50:00", 3770, 123, "  2:03", " 62:50", " 3%"},
      {"a single logon line: 0 minutes elapsed", 600, "01-02-85", "02:05 PM", "01-02-85",
       "02:05 PM", "  0:10:00", "  0:00:00", 0, 10, "  0:10", "  0:00", " 0%"},
      {"no logon line at all", 0, "", "", " ", "", "  0:00:00", "  0:00:00", 0, 0, "  0:00",
       "  0:00", " 0%"},
      {"oldest and newest in the same minute", 59, "03-04-86", "09:41", "03-04-86", "09:41 AM",
       "  0:00:59", "  0:00:00", 0, 0, "  0:00", "  0:00", " 0%"},
      {"1234 hours of connect time", 4445790, "12-30-84", "11:15 PM", "01-02-85", "02:05 PM",
       "1234:56:30", " 62:50:00", 3770, 74096, "1234:5", " 62:50", "%1965%"},
      {"exactly 32768 minutes of connect time", 1966080, "12-30-84", "11:15 PM", "01-02-85",
       "02:05 PM", "546:08:00", " 62:50:00", 3770, 32768, "546:08", " 62:50", "%869%"},
      {"the whole period in use", 226200, "12-30-84", "11:15 PM", "01-02-85", "02:05 PM",
       " 62:50:00", " 62:50:00", 3770, 3770, " 62:50", " 62:50", "%100%"},
      {"the period running backwards", 7384, "01-02-85", "02:05 PM", "12-30-84", "11:15 PM",
       "  2:03:04", " 63:10:00", -3770, 123, "  2:03", " 63:10", "-3%"},
      {"half a second rounds up to a whole minute of seconds", 119.5f, "12-30-84", "11:15 PM",
       "01-02-85", "02:05 PM", "  0:01:00", " 62:50:00", 3770, 1, "  0:01", " 62:50", " 0%"},
  };
  for (const TotalsCase& c : cases) {
    SCOPED_TRACE(c.what);
    ReportFixture fixture;
    ProgramState& state = fixture.state;
    CallerStatistics& s = state.tally.statistics;
    s.session_seconds = c.session_seconds;
    s.first_logon_date = c.first_date;
    s.first_logon_time = c.first_time;
    s.last_logon_date = c.last_date;
    s.last_logon_time = c.last_time;
    // Set beforehand so that the check after the call can show that a successful computation
    // leaves the trace at this step.
    state.set_step(Step::report_totals);

    state.totals = compute_totals(state.tally.statistics, state.trace);
    EXPECT_EQ(state.trace.step, Step::report_totals);
    EXPECT_EQ(state.totals.utilisation_text, c.utilisation_text);
    EXPECT_EQ(state.totals.elapsed_text, c.elapsed_text);
    EXPECT_EQ(state.totals.elapsed_minutes, c.elapsed_minutes);
    EXPECT_EQ(state.totals.utilisation_minutes, c.utilisation_minutes);
    // With no elapsed time the ratio must be 0 and not the result of a division by zero. Otherwise
    // this is the same single-precision division, which is why an exact comparison works.
    const float expected_ratio =
        c.elapsed_minutes == 0 ? 0.0f : c.utilisation_minutes / c.elapsed_minutes;
    EXPECT_EQ(state.totals.utilisation_ratio, expected_ratio);

    // This computes the totals again from the same statistics and draws the header and page 1;
    // page 2 is then written over that, as in the report itself.
    fixture.start_report();
    write_stats_page_2(state);
    EXPECT_EQ(fixture.text_at(13, 47, 52), c.utilisation_row);
    EXPECT_EQ(fixture.text_at(14, 47, 52), c.elapsed_row);
    const std::string field = c.percentage_field;
    // The label's 25 characters and 24 blanks fill columns 1 to 49. Reading on for the length of
    // the field takes in wide ones whole: "%1965%" reaches column 55.
    EXPECT_EQ(fixture.text_at(15, 1, 49 + static_cast<int>(field.size())),
              "Percentage of utilization" + std::string(24, ' ') + field);
  }
}

// 7384 seconds split into 2 × 3600 + 3 × 60 + 4; the elapsed parts come from the fixture's own
// dates.
TEST(ComputeTotals, UtilisationPartsOfTheConnectTime) {
  ReportFixture fixture;
  fixture.state.tally.statistics.session_seconds = 7384;
  const ReportTotals totals =
      compute_totals(fixture.state.tally.statistics, fixture.state.trace);
  EXPECT_EQ(totals.utilisation_hours, 2);
  EXPECT_EQ(totals.utilisation_minute_part, 3);
  EXPECT_EQ(totals.utilisation_second_part, 4);
  EXPECT_EQ(totals.elapsed_hours, 62);
  EXPECT_EQ(totals.elapsed_minute_part, 50);
}

TEST(ComputeTotals, AMonthAboveThirteenFailsInTheElapsedTimeStep) {
  ReportFixture fixture;
  fixture.state.tally.statistics.last_logon_date = "14-02-85";
  fixture.state.set_step(Step::report_totals);
  // Month 14 raises the list error. The trace then stays at the elapsed time step, so a report of
  // the error can tell where it happened.
  EXPECT_EQ(test::error_raised_by([&] { compute_totals(fixture.state.tally.statistics, fixture.state.trace); }),
            error_code::list_past_end);
  EXPECT_EQ(fixture.state.trace.step, Step::compute_elapsed);
}

// The parameter chooses the monochrome scheme, so each test of this suite runs once per colour
// scheme. Expected colours are therefore taken from the fixture's state and not written as
// numbers.
class ReportScreen : public ::testing::TestWithParam<bool> {};

TEST_P(ReportScreen, HeaderAndPageOneAtTheirRowsAndColours) {
  ReportFixture fixture(/*monochrome=*/GetParam());
  fixture.fill_downloads(20);
  fixture.start_report();
  const Screen& screen = fixture.screen();
  const ColourScheme& colours = fixture.state.colours;

  EXPECT_EQ(fixture.text_at(1, 1, 80), padded(header_line, 80));
  // The tee stands in column 54, where the pager's separator meets the top rule.
  EXPECT_EQ(fixture.text_at(2, 1, 80), repeated("─", 53) + "┬" + repeated("─", 26));
  const std::vector<std::string> rows = page_1_rows();
  for (int row = 3; row <= 22; ++row) {
    // Row 12 is the rule between the sections, for which the list has just an empty entry; it is
    // compared separately below.
    if (row == 12) continue;
    EXPECT_EQ(fixture.text_at(row, 1, 53), padded(rows[row - 3], 53)) << "row " << row;
  }
  // Column 54 is blank because the pager's frame has not been drawn in this test.
  EXPECT_EQ(fixture.text_at(12, 1, 54), repeated("─", 53) + " ");
  EXPECT_EQ(fixture.text_at(23, 1, 80), std::string(80, ' '));
  EXPECT_EQ(fixture.text_at(24, 1, 80), repeated("─", 79) + " ");
  EXPECT_EQ(fixture.state.pager.stats_page, 1);

  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = screen.at(row, column);
      ASSERT_EQ(cell.bg, colours.report_background) << row << "," << column;
      // The first heading is coloured over its 26 characters, but the second is written padded to
      // column 52, so its trailing blanks carry the heading colour as well.
      const bool heading = (row == 3 && column <= 26) || (row == 13 && column <= 52);
      ASSERT_EQ(cell.fg, heading ? colours.heading_colour : colours.report_text_colour)
          << row << "," << column;
    }
  }
  // The console must also be left with the report's text colour, ready for whatever is printed
  // next.
  EXPECT_EQ(screen.border, colours.report_background);
  EXPECT_EQ(screen.foreground, colours.report_text_colour);
}

TEST_P(ReportScreen, PageTwoReplacesPageOneAndPageOneComesBackWhole) {
  ReportFixture fixture(/*monochrome=*/GetParam());
  fixture.fill_downloads(20);
  fixture.start_report();
  const std::string page_1 = fixture.screen().to_string();
  const ColourScheme& colours = fixture.state.colours;

  write_stats_page_2(fixture.state);
  EXPECT_EQ(fixture.state.pager.stats_page, 2);
  const std::vector<std::string> rows = page_2_rows();
  for (int row = 3; row <= 15; ++row) {
    EXPECT_EQ(fixture.text_at(row, 1, 53), padded(rows[row - 3], 53)) << "row " << row;
  }
  // Page 2 ends at row 15 while page 1 filled rows up to 22, so the rows below must have been
  // blanked.
  for (int row = 16; row <= 23; ++row) {
    EXPECT_EQ(fixture.text_at(row, 1, 53), std::string(53, ' ')) << "row " << row;
  }
  // The header, the top rule and the bottom rule stay as page 1 left them.
  EXPECT_EQ(fixture.text_at(1, 1, 80), padded(header_line, 80));
  EXPECT_EQ(fixture.text_at(24, 1, 80), repeated("─", 79) + " ");
  for (int column = 1; column <= 53; ++column) {
    // Both pages have a first heading of 26 characters, so the same columns are coloured.
    EXPECT_EQ(fixture.screen().at(3, column).fg,
              column <= 26 ? colours.heading_colour : colours.report_text_colour);
    // Row 13 was a heading on page 1 and is a plain figure here; a leftover colour would show.
    EXPECT_EQ(fixture.screen().at(13, column).fg, colours.report_text_colour);
  }

  write_stats_page_1(fixture.state);
  EXPECT_EQ(fixture.screen().to_string(), page_1);
  // Column 30 lies in the blanks after the heading's text, where the colour has to return as well.
  EXPECT_EQ(fixture.screen().at(13, 30).fg, colours.heading_colour);
}

// Counts of 100,000 or more are too wide for their fields. On the screen such a figure takes
// blanks of its label's padding and ends in column 52 as every figure does, whole beside the
// pager's separator in column 54; the hardcopy keeps the template's form, one column wider.
TEST_P(ReportScreen, AFigureWiderThanItsFieldIsShownWholeLeftOfTheSeparator) {
  ReportFixture fixture(/*monochrome=*/GetParam());
  // The large count also runs through the sums: 603,176 + 56 = 603,232 user calls, and 3 sysop
  // sessions more make 603,235. The leading percent sign marks a number too wide for its field.
  fixture.state.tally.statistics.calls_1200_baud = 603176;
  fixture.state.tally.statistics.files_downloaded = 1234567;
  fixture.state.tally.statistics.operator_pages = 100000;
  fixture.fill_downloads(20);
  fixture.start_report();
  draw_pager_frame(fixture.state);
  EXPECT_EQ(fixture.text_at(5, 1, 54), "Total user calls at 1200 baud               %603,176 │");
  EXPECT_EQ(fixture.text_at(10, 1, 54), "Total user calls during period              %603,232 │");
  EXPECT_EQ(fixture.text_at(11, 1, 54), "Total calls during period                   %603,235 │");
  EXPECT_EQ(fixture.text_at(14, 1, 54), "Total number of files downloaded          %1,234,567 │");
  write_stats_page_2(fixture.state);
  // The frame is not drawn again after page 2 is written, so this also shows that the page leaves
  // column 54 alone.
  EXPECT_EQ(fixture.text_at(12, 1, 54), "Total number of system operator pages       %100,000 │");
  // Page 1 again: nothing of the wider lines is left, the separator stands.
  write_stats_page_1(fixture.state);
  draw_pager_frame(fixture.state);
  EXPECT_EQ(fixture.text_at(12, 1, 54), repeated("─", 53) + "│");
  EXPECT_EQ(fixture.text_at(5, 1, 54), "Total user calls at 1200 baud               %603,176 │");

  TempDir dir;
  ProgramState& state = fixture.state;
  state.hardcopy_flag = true;
  // The fixture opened the channel on the screen, so it is closed before being opened on the file.
  // The totals are still those computed by start_report.
  state.report_channel.close();
  state.report_channel.open("REPORT.TXT");
  write_report_text(state.tally, state.totals, state.report_channel, state.trace);
  state.report_channel.close();
  const std::string hardcopy = dir.read("REPORT.TXT");
  for (const char* line : {"Total user calls at 1200 baud                 %603,176\r\n",
                           "Total number of files downloaded             %1,234,567\r\n",
                           "Total number of system operator pages         %100,000 \r\n"}) {
    // Each searched line includes its CR LF, which pins where the figure ends and, for operator
    // pages, the blank after it.
    EXPECT_NE(hardcopy.find(line), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(ColourAndMonochrome, ReportScreen, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           // The suffix makes a failing test's name tell which scheme it ran with.
                           return param_info.param ? "monochrome" : "colour";
                         });

TEST(ReportHardcopyText, ThirtySixPlainLinesAndNothingOnTheScreen) {
  TempDir dir;
  ReportFixture fixture;
  fixture.fill_downloads(20);
  fixture.start_report();
  // Taken after the report is drawn, so that any output of the hardcopy reaching the screen would
  // show as a difference.
  const std::string screen_before = fixture.screen().to_string();

  ProgramState& state = fixture.state;
  state.hardcopy_flag = true;
  state.report_channel.close();
  state.report_channel.open("REPORT.TXT");
  write_report_text(state.tally, state.totals, state.report_channel, state.trace);
  state.report_channel.close();

  std::vector<std::string> lines = {header_line, " "};
  const std::vector<std::string> page_1 = page_1_rows();
  // Entry 9 is the middle rule, which the hardcopy replaces with a line of one blank.
  for (std::size_t k = 0; k < page_1.size(); ++k) lines.push_back(k == 9 ? " " : page_1[k]);
  lines.push_back("  ");
  for (const std::string& line : page_2_rows()) lines.push_back(line);
  // The header and a blank line, 20 lines of page 1, a line of two blanks and 13 lines of page 2
  // make 36.
  ASSERT_EQ(lines.size(), 36u);
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  // The end byte comes from closing the channel and has no line end after it.
  expected += '\x1a';
  EXPECT_EQ(dir.read("REPORT.TXT"), expected);
  EXPECT_EQ(fixture.screen().to_string(), screen_before);
}

}  // namespace
}  // namespace lwt
