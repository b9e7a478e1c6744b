// The output question after Esc and the hardcopy: the report text, the page fill and the paged
// download list, on a file or on the screen, and what a failing destination keeps.

#include "interactive/output_question.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal.hpp"
#include "base/error.hpp"
#include "interactive/error_report.hpp"
#include "interactive/pager.hpp"
#include "interactive/stats_pages.hpp"
#include "report_fixture.hpp"
#include "support/error_raised.hpp"
#include "support/process_limits.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using test::FileSizeLimit;
using test::ReportFixture;
using test::TempDir;

const std::string header_line =
    "RBBS-PC caller statistics from 11:15 PM on 12-30-84 to 02:05 PM on 01-02-85";

// The report phase, the pager, Esc and the answer to the question.
void run_to_the_question(ReportFixture& fixture, const std::string& answer) {
  // Both replies are queued before the pager starts, because run_pager handles Esc, asks the
  // question and writes the output before it returns.
  fixture.terminal.queue_key(key::escape);
  fixture.terminal.type_line(answer);
  fixture.start_report();
  run_pager(fixture.state);
}

// Splits at CR LF and keeps the remainder as a last element, even when it is empty. A text with n
// line ends therefore gives n + 1 elements: "a\r\n\x1a" becomes "a" and "\x1a".
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  lines.push_back(bytes.substr(start));  // what follows the last line end
  return lines;
}

TEST(Hardcopy, ReportTextFillAndDownloadListPages) {
  // A list page is 5 header lines, up to 57 entries and 4 blank lines, 66 in all. With exactly 57
  // entries the page is full and a further page with only its header follows, hence 66 + 66 + 5;
  // entry 58 adds one line to that page.
  struct Case {
    int entries;
    std::size_t lines;  // line ends written
  };
  // 36 report lines and 30 blank ones; then list pages of 66 lines, the last one cut after its
  // last entry (0 entries: the five header lines of one page).
  const Case cases[] = {{0, 66 + 5}, {57, 66 + 66 + 5}, {58, 66 + 66 + 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries");
    TempDir dir;
    ReportFixture fixture;
    fixture.state.config.hardcopy_spec = "HARDCOPY.TXT";
    fixture.fill_downloads(c.entries);
    run_to_the_question(fixture, "Y");
    EXPECT_TRUE(fixture.state.hardcopy_flag);
    EXPECT_EQ(fixture.state.trace.step, Step::output_end);
    fixture.state.report_channel.close();  // as finish_program closes all files

    const std::string bytes = dir.read("HARDCOPY.TXT");
    test::expect_golden("hardcopy_" + std::to_string(c.entries) + "_entries.txt", bytes);
    const std::vector<std::string> lines = lines_of(bytes);
    // The extra element is the end-of-file mark 0x1A, which stands after the last line end.
    ASSERT_EQ(lines.size(), c.lines + 1);
    EXPECT_EQ(lines.back(), "\x1a");
    // Pages are separated by counted blank lines alone, so a form feed would throw the paging out.
    EXPECT_EQ(bytes.find('\f'), std::string::npos);
    EXPECT_EQ(lines[0], header_line);
    EXPECT_EQ(lines[35], "Percentage of utilization" + std::string(24, ' ') + " 3%");
    // Fill lines hold one space rather than being empty. Indexes 36 to 65 are the 30 lines that
    // bring the 36 report lines up to a page of 66.
    for (std::size_t k = 36; k < 66; ++k) EXPECT_EQ(lines[k], " ") << "line " << k + 1;
    EXPECT_EQ(lines[66], header_line);
    EXPECT_EQ(lines[69], "DOWNLOAD FILE STATISTICS");
    // The list starts at index 66, so its first entry is at 66 + 5 = 71 and the 57th at 71 + 56 =
    // 127. Four fill lines, 128 to 131, lead to the second list page at 132.
    if (c.entries >= 57) {
      EXPECT_EQ(lines[71], "FILE001.ZIP            1");
      EXPECT_EQ(lines[72], "FILE002.ZIPX           2");
      EXPECT_EQ(lines[73], "FILE003.ZIP        1,234");
      EXPECT_EQ(lines[127], "FILE057.ZIP           57");
      for (std::size_t k = 128; k < 132; ++k) EXPECT_EQ(lines[k], " ") << "line " << k + 1;
      EXPECT_EQ(lines[132], header_line);
      EXPECT_EQ(lines[135], "DOWNLOAD FILE STATISTICS");
    }
    if (c.entries == 58) {
      EXPECT_EQ(lines[137], "FILE058.ZIP           58");
    }
  }
}

TEST(Hardcopy, OnlyYOrLowerCaseYWritesAnything) {
  struct Case {
    const char* answer;
    bool written;
  };
  // The whole answer has to be one letter y in either case, once surrounding blanks or quotes are
  // taken off. Words that merely begin with it, such as "yes", count as a refusal.
  const Case cases[] = {{"", false},     {"n", false},   {"N", false}, {"yes", false},
                        {"Yes", false},  {"YY", false},  {"Y", true},  {"y", true},
                        {"  Y  ", true}, {"\"y\"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer '") + c.answer + "'");
    TempDir dir;
    // A file with known content shows whether a refused output still opened or emptied the
    // destination.
    dir.write("HARDCOPY.TXT", "kept as it was");
    ReportFixture fixture;
    fixture.state.config.hardcopy_spec = "HARDCOPY.TXT";
    fixture.fill_downloads(3);
    run_to_the_question(fixture, c.answer);
    fixture.state.report_channel.close();
    EXPECT_EQ(fixture.state.hardcopy_flag, c.written);
    EXPECT_EQ(fixture.state.trace.step, Step::output_end);
    const std::string bytes = dir.read("HARDCOPY.TXT");
    if (c.written) {
      EXPECT_EQ(bytes.substr(0, header_line.size()), header_line);
    } else {
      EXPECT_EQ(bytes, "kept as it was");
    }
  }
}

TEST(Hardcopy, QuestionAndRoutingLineOnRowTwentyFiveAndTheReportLeftStanding) {
  TempDir dir;
  ReportFixture fixture;
  fixture.state.config.hardcopy_spec = "HARDCOPY.TXT";
  fixture.fill_downloads(20);
  // The report and the pager frame are drawn without running the pager, so that output_statistics
  // can be called alone and the screen compared before and after it.
  fixture.start_report();
  draw_pager_frame(fixture.state);
  fixture.console.screen().at(25, 80).ch = 'X';  // column 80 of row 25 is never touched
  const Screen before = fixture.screen();

  fixture.terminal.type_line("Y");
  output_statistics(fixture.state);
  const std::vector<Screen>& waits = fixture.terminal.screens_at_wait;
  ASSERT_FALSE(waits.empty());
  const std::string question = "Do you want to output the statistics? ";
  // The first wait shows row 25 before the answer is echoed: 38 characters of question and 41
  // blanks cover columns 1 to 79, and the X placed in column 80 must survive.
  EXPECT_EQ(test::cells_text(waits[0], 25, 1, 80), question + std::string(41, ' ') + "X");
  EXPECT_EQ(waits[0].at(25, 1).fg, fixture.state.colours.report_text_colour);

  const std::string routing =
      "Statistical data being routed to HARDCOPY.TXT" + std::string(10, ' ');
  // The routing line replaces the question and the echoed answer: 45 characters of text and 10 +
  // 24 blanks again end at column 79.
  EXPECT_EQ(fixture.text_at(25, 1, 80), routing + std::string(24, ' ') + "X");
  // With a file as destination the report text must not reach the screen, so rows 1 to 24 stay as
  // the pager left them.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(fixture.screen().row_text(row), before.row_text(row)) << "row " << row;
  }
}

TEST(Hardcopy, TheScreenDeviceShowsTheHardcopyText) {
  TempDir dir;
  ReportFixture fixture;
  // The device name is given in lower case to show that its case does not matter.
  fixture.state.config.hardcopy_spec = "scrn:";
  fixture.fill_downloads(3);
  run_to_the_question(fixture, "y");
  EXPECT_TRUE(fixture.state.report_channel.on_screen());
  // The bottom of the scrolled screen: five header lines and three entries fill rows 17 to 24, and
  // the last line end leaves row 25 empty. No fill lines follow the last page, or these rows would
  // have scrolled up.
  const std::vector<std::string> last_rows = {header_line,
                                              " ",
                                              " ",
                                              "DOWNLOAD FILE STATISTICS",
                                              " ",
                                              "FILE001.ZIP            1",
                                              "FILE002.ZIPX           2",
                                              "FILE003.ZIP        1,234",
                                              ""};
  for (int k = 0; k < 9; ++k) {
    std::string expected = last_rows[k];
    expected.resize(80, ' ');
    EXPECT_EQ(fixture.screen().row_text(17 + k), expected) << "row " << 17 + k;
  }
  // Neither spelling may turn up as a file, which would mean the device name was taken for a file
  // name.
  EXPECT_FALSE(dir.exists("scrn:"));
  EXPECT_FALSE(dir.exists("SCRN:"));
}

TEST(Hardcopy, TheCallersFileIsNeverTheDestination) {
  // The second spelling names the same file by another path, so comparing the two names as text
  // would not be enough to refuse it.
  for (const char* destination : {"CALLERS", "./CALLERS"}) {
    SCOPED_TRACE(destination);
    TempDir dir;
    const std::string log(128, 'L');
    dir.write("CALLERS", log);
    ReportFixture fixture;
    fixture.state.callers_file.open("CALLERS");
    fixture.state.config.hardcopy_spec = destination;
    fixture.fill_downloads(3);
    EXPECT_NE(test::error_raised_by([&] { run_to_the_question(fixture, "Y"); }), 0)
        << "the CALLERS file was opened for output";
    // The refusal has to come in the opening step, before a byte is written; the log is then
    // compared whole to show it was not emptied.
    EXPECT_EQ(fixture.state.trace.step, Step::hardcopy_open);
    EXPECT_EQ(dir.read("CALLERS"), log);
  }
}

TEST(Hardcopy, ADestinationThatCannotBeOpenedFailsInTheOpeningStep) {
  TempDir dir;
  ReportFixture fixture;
  fixture.state.config.hardcopy_spec = "NO_SUCH_FOLDER/HARDCOPY.TXT";
  fixture.fill_downloads(3);
  // Only the fact of an error is checked, not its number; the step tells that it arose on opening.
  EXPECT_NE(test::error_raised_by([&] { run_to_the_question(fixture, "Y"); }), 0);
  EXPECT_EQ(fixture.state.trace.step, Step::hardcopy_open);
  EXPECT_FALSE(fixture.state.report_channel.is_open());
}

TEST(Hardcopy, AFullDiskFailsAtTheHeaderLine) {
  ReportFixture fixture;
  // On Linux this device opens normally and fails writes with "no space left", so the error arises
  // after the opening step. Expecting it at the header line means that output must reach the
  // destination line by line and not only on closing.
  fixture.state.config.hardcopy_spec = "/dev/full";
  fixture.fill_downloads(3);
  EXPECT_EQ(test::error_raised_by([&] { run_to_the_question(fixture, "Y"); }),
            error_code::disk_full);
  EXPECT_EQ(fixture.state.trace.step, Step::report_header);
}

// The hardcopy file is written beside its name and takes the old one's place only when it is
// complete: a write that fails leaves the old hardcopy whole and no temporary file.
TEST(Hardcopy, AFailingWriteKeepsTheOldFileWholeAndNamesItsStep) {
  // The whole output of a table of 58 entries, to cut it short at chosen lines.
  std::string whole;
  {
    // A complete run comes first, so that the limits below can be computed from the real line
    // lengths.
    TempDir dir;
    ReportFixture fixture;
    fixture.state.config.hardcopy_spec = "HARDCOPY.TXT";
    fixture.fill_downloads(58);
    run_to_the_question(fixture, "Y");
    fixture.state.report_channel.close();
    whole = dir.read("HARDCOPY.TXT");
  }
  const std::vector<std::string> lines = lines_of(whole);
  const auto start_of_line = [&](std::size_t number) {
    std::size_t offset = 0;
    for (std::size_t k = 1; k < number; ++k) offset += lines[k - 1].size() + 2;
    return offset;
  };
  struct Case {
    std::size_t line;  // the line during which the destination fails
    Step step;
  };
  const Case cases[] = {
      {1, Step::report_header},        {2, Step::report_header},
      {3, Step::stats_page_1_heading}, {4, Step::stats_page_1_rest},
      {13, Step::stats_page_1_rest},   {23, Step::stats_page_1_rest},
      {24, Step::stats_page_2},        {36, Step::stats_page_2},
      {37, Step::hardcopy_page_fill},  {66, Step::hardcopy_page_fill},
      {67, Step::hardcopy_list},       {100, Step::hardcopy_list},
      {133, Step::hardcopy_list},      {138, Step::hardcopy_list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("failing in line " + std::to_string(c.line));
    const std::size_t limit = start_of_line(c.line) + lines[c.line - 1].size() / 2;
    TempDir dir;
    const std::string old_hardcopy = "the report of last month\r\n\x1a";
    dir.write("HARDCOPY.TXT", old_hardcopy);
    ReportFixture fixture;
    fixture.state.config.hardcopy_spec = "HARDCOPY.TXT";
    fixture.fill_downloads(58);
    {
      // The limit is held only for the run and the abandoning, and ends with this block before the
      // folder is examined.
      FileSizeLimit file_size_limit(limit);
      EXPECT_EQ(test::error_raised_by([&] { run_to_the_question(fixture, "Y"); }),
                error_code::disk_full);
      // The step is still the one that was current when the write failed, which is what lets the
      // error message name the place.
      EXPECT_EQ(fixture.state.trace.step, c.step);
      fixture.state.report_channel.abandon();  // as error_report closes it
    }
    EXPECT_EQ(dir.read("HARDCOPY.TXT"), old_hardcopy);
    // The old file must be the folder's only entry, so a temporary file left behind would show up
    // here.
    EXPECT_EQ(test::folder_entries(dir.path()), std::vector<std::string>{"HARDCOPY.TXT"});
  }
}

}  // namespace
}  // namespace lwt

namespace lwt {
namespace {

// A destination failing in the middle of the report ends with the general message on the cleared
// screen, in the colours in force when the write failed: the heading colour while a section
// heading was being written, the report's text colour otherwise.
TEST(Hardcopy, AFailureInTheMiddleEndsWithTheErrorScreenInTheColoursInForce) {
  std::string whole;
  {
    TempDir dir;
    ReportFixture fixture;
    fixture.state.config.hardcopy_spec = "HARDCOPY.TXT";
    fixture.fill_downloads(58);
    run_to_the_question(fixture, "Y");
    fixture.state.report_channel.close();
    whole = dir.read("HARDCOPY.TXT");
  }
  const std::vector<std::string> lines = lines_of(whole);
  // Half of the line, counted from 1, is taken.
  const auto limit_in_line = [&](std::size_t number) {
    std::size_t offset = 0;
    for (std::size_t k = 1; k < number; ++k) offset += lines[k - 1].size() + 2;
    return offset + lines[number - 1].size() / 2;
  };
  struct Case {
    std::size_t limit;  // bytes the destination takes
    const char* message;
    bool in_a_heading;
  };
  const Case cases[] = {
      {limit_in_line(3), "Error  61  occured at line  1180 ", true},
      {limit_in_line(13), "Error  61  occured at line  1200 ", true},
      {limit_in_line(14), "Error  61  occured at line  1200 ", false},
      {limit_in_line(24), "Error  61  occured at line  1420 ", true},
      {limit_in_line(40) + 1, "Error  61  occured at line  2619 ", false},
      {limit_in_line(100), "Error  61  occured at line  2620 ", false},
  };
  for (const bool monochrome : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message);
      TempDir dir;
      ReportFixture fixture(monochrome);
      fixture.state.config.hardcopy_spec = "HARDCOPY.TXT";
      fixture.fill_downloads(58);
      {
        FileSizeLimit file_size_limit(c.limit);
        // The error is caught here and its number and step are stored in the state, because
        // error_report takes both from there.
        try {
          run_to_the_question(fixture, "Y");
          FAIL() << "the hardcopy did not fail";
        } catch (const ProgramError& error) {
          fixture.state.error_number = error.number();
          fixture.state.error_step = step_number(fixture.state.trace.step);
        }
      }
      // The error screen finishes by throwing ProgramEnd instead of returning; what it drew
      // remains on the fixture's screen for the checks below.
      EXPECT_THROW(error_report(fixture.state), ProgramEnd);
      const ColourScheme& colours = fixture.state.colours;
      const Screen& screen = fixture.screen();
      // Each message is 33 characters long, so 47 blanks fill the row and show that nothing of the
      // report is left on it.
      EXPECT_EQ(screen.row_text(1), std::string(c.message) + std::string(80 - 33, ' '));
      EXPECT_EQ(fixture.text_at(2, 1, 4), "REC=");
      const int foreground = c.in_a_heading ? colours.heading_colour : colours.report_text_colour;
      // All 80 columns are checked, since the blanks after the message must carry the colours in
      // force as well.
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(screen.at(1, column).fg, foreground) << column;
        ASSERT_EQ(screen.at(1, column).bg, colours.report_background) << column;
      }
    }
  }
}

}  // namespace
}  // namespace lwt
