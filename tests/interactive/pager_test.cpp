// The pager: its frame, the download summary pages and the keys that page them and switch the
// statistics pages.

#include "interactive/pager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal.hpp"
#include "interactive/stats_pages.hpp"
#include "report_fixture.hpp"

namespace lwt {
namespace {

using test::ReportFixture;

// Drives the pager with queued keys on a test terminal and checks the screens it shows. A test
// fills the download table through a ReportFixture and hands its keys to run_with_keys, which runs
// the report phase and the pager and returns one screen for the start and one per key, so
// screens[n] is the screen after the nth key. The summary is checked either row by row, by
// comparing entry_rows with expected_entry_rows, or as whole screens against golden files. Some
// tests also read fixture.state.pager after the run, for values the screen does not show.
const std::string key_help =
    "F1=Page Stats  Esc=END/Print  Home=Top  End=Bottom  PgUp=Prev Pg  PgDn=Next Pg";

// Gives the heading a key has in the golden files. A key without a name here, such as a letter,
// appears as key 'Q', so a change to these texts changes those files too.
std::string key_name(const std::string& key_text) {
  if (key_text == key::f1) return "F1";
  if (key_text == key::home) return "Home";
  if (key_text == key::end) return "End";
  if (key_text == key::page_up) return "PgUp";
  if (key_text == key::page_down) return "PgDn";
  return "key '" + key_text + "'";
}

// Runs the report phase and the pager with these keys, then Esc and a "no" to the question.
// Returns the screen before the first key and after each key.
std::vector<Screen> run_with_keys(ReportFixture& fixture, const std::vector<std::string>& keys) {
  // The whole script, Esc and answer included, is queued before run_pager is called, because the
  // test gets no turn to add keys while it runs.
  for (const std::string& key_text : keys) fixture.terminal.queue_key(key_text);
  fixture.terminal.queue_key(key::escape);
  fixture.terminal.type_line("N");
  fixture.start_report();
  run_pager(fixture.state);
  std::vector<Screen>& screens = fixture.terminal.screens_at_wait;
  EXPECT_GT(screens.size(), keys.size());
  // Waits after Esc may add screens, which the resize cuts off. It would also pad a list that is
  // too short with default screens, and that is why the size is checked first.
  screens.resize(keys.size() + 1);
  return screens;
}

// The summary entries shown, as the rows 6 to 22 hold them from column 56.
std::vector<std::string> entry_rows(const Screen& screen) {
  std::vector<std::string> rows;
  // Rows 6 to 22 are the 17 entries of one summary page. Columns 56 to 80 are 25 cells, the length
  // of the strings that expected_entry_rows makes.
  for (int row = 6; row <= 22; ++row) rows.push_back(test::cells_text(screen, row, 56, 80));
  return rows;
}

// The entry rows of a page showing table entries first to last, as fill_downloads made them:
// FILE<k>.ZIP with count k, but FILE002.ZIPX and a count of 1,234 for entry 3.
std::vector<std::string> expected_entry_rows(int first, int last) {
  std::vector<std::string> rows;
  for (int k = first; k <= last; ++k) {
    char text[40];
    // The name takes 11 characters, then come a blank, the count right-aligned in 12 and a last
    // blank: 25 in all.
    std::snprintf(text, sizeof text, "FILE%03d.ZIP %12d ", k, k);
    rows.push_back(text);
    if (k == 2) rows.back() = "FILE002.ZIPX           2 ";
    if (k == 3) rows.back() = "FILE003.ZIP        1,234 ";
  }
  // Fills a short page with blank rows: entries 35 to 40 give six rows and 11 blank ones. With
  // first 1 and last 0 the loop does not run and the result is 17 blank rows, the form the tests
  // use for an empty page.
  rows.resize(17, std::string(25, ' '));
  return rows;
}

TEST(PagerScreens, FirstScreenAndPageTwo) {
  ReportFixture fixture;
  fixture.fill_downloads(20);
  const std::vector<Screen> screens = run_with_keys(fixture, {key::f1});
  EXPECT_TRUE(test::matches_golden(screens[0], "report_page_1.txt"));
  test::expect_golden("report_page_1_colours.txt", test::screen_colours(screens[0]));
  EXPECT_TRUE(test::matches_golden(screens[1], "report_page_2.txt"));
  test::expect_golden("report_page_2_colours.txt", test::screen_colours(screens[1]));
}

// The parameter is the fixture's monochrome flag. Expected colours are read from the scheme in the
// fixture's state, so the same checks serve both runs.
class PagerFrame : public ::testing::TestWithParam<bool> {};

TEST_P(PagerFrame, KeyLineSeparatorHeadingsAndEntriesInTheirColours) {
  ReportFixture fixture(/*monochrome=*/GetParam());
  fixture.fill_downloads(20);
  const Screen screen = run_with_keys(fixture, {})[0];
  const ColourScheme& colours = fixture.state.colours;

  // The help text is 78 characters long, so two blanks fill the row to column 80, and the colour
  // loop below ends at column 78.
  EXPECT_EQ(screen.row_text(25), key_help + "  ");
  for (int column = 1; column <= 78; ++column) {
    EXPECT_EQ(screen.at(25, column).fg, colours.status_line_colour) << column;
  }
  // Column 54 holds the separator: plain from row 3 to 23, with a tee in rows 2 and 24 where it
  // meets the horizontal lines.
  for (int row = 3; row <= 23; ++row) EXPECT_EQ(test::cells_text(screen, row, 54, 54), "│") << row;
  EXPECT_EQ(test::cells_text(screen, 2, 54, 54), "┬");
  EXPECT_EQ(test::cells_text(screen, 24, 54, 54), "┴");
  EXPECT_EQ(test::cells_text(screen, 3, 55, 80), "     DOWNLOAD SUMMARY     ");
  EXPECT_EQ(test::cells_text(screen, 4, 55, 80), "   File         D/L Count ");
  EXPECT_EQ(test::cells_text(screen, 5, 54, 80), "│" + std::string(26, ' '));
  // Five blanks from column 55 put the 16 characters of DOWNLOAD SUMMARY in columns 60 to 75. By
  // the same count the headings of row 4 fill columns 58 to 79.
  for (int column = 60; column <= 75; ++column) {
    EXPECT_EQ(screen.at(3, column).fg, colours.heading_colour);
  }
  for (int column = 58; column <= 79; ++column) {
    EXPECT_EQ(screen.at(4, column).fg, colours.heading_colour);
  }
  // The cells beside the headings must have the plain text colour, which fixes where the heading
  // colour begins and ends.
  EXPECT_EQ(screen.at(3, 59).fg, colours.report_text_colour);
  EXPECT_EQ(screen.at(4, 80).fg, colours.report_text_colour);
  for (int row = 3; row <= 24; ++row) {
    EXPECT_EQ(screen.at(row, 54).fg, colours.report_text_colour);
  }
  for (int row = 6; row <= 22; ++row) {
    for (int column = 56; column <= 80; ++column) {
      EXPECT_EQ(screen.at(row, column).fg, colours.report_text_colour);
    }
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // ASSERT stops at the first wrong cell, where EXPECT could report 2,000 failures for one
      // wrong background.
      ASSERT_EQ(screen.at(row, column).bg, colours.report_background) << row << "," << column;
    }
  }
  // A name of 12 characters fills columns 56 to 67; a count of 1,234 ends in column 79.
  EXPECT_EQ(test::cells_text(screen, 7, 56, 80), "FILE002.ZIPX           2 ");
  EXPECT_EQ(test::cells_text(screen, 8, 56, 80), "FILE003.ZIP        1,234 ");
  EXPECT_EQ(test::cells_text(screen, 22, 56, 80), "FILE017.ZIP           17 ");
}

INSTANTIATE_TEST_SUITE_P(ColourAndMonochrome, PagerFrame, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           return param_info.param ? "monochrome" : "colour";
                         });

struct Sequence {
  int entries;
  std::vector<std::string> keys;
};

// The screen after each key, for tables of 0, 16, 17, 34 and 40 entries.
TEST(PagerScreens, SummaryPagingSequences) {
  const std::string f1 = key::f1, home = key::home, end = key::end, up = key::page_up,
                    down = key::page_down;
  // The sizes lie around the page length of 17: 16 leaves one row free, 17 and 34 fill their pages
  // exactly, and 40 makes two full pages and one of six entries.
  const Sequence sequences[] = {
      {0, {home, end, up, down, f1, f1}},
      {16, {down, f1, f1, end, home}},
      {17, {down, end, up, end, home}},
      {34, {end, up, down, end, up}},
      {40, {up, down, f1, f1, up, down, down, up, up, end, home, "Q", "i", "G", "o", ";", ";"}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(std::to_string(sequence.entries) + " entries");
    ReportFixture fixture;
    fixture.fill_downloads(sequence.entries);
    const std::vector<Screen> screens = run_with_keys(fixture, sequence.keys);
    std::string text;
    for (std::size_t k = 0; k < screens.size(); ++k) {
      // There is one more screen than there are keys, so screen k belongs to keys[k - 1] and
      // screen 0 to no key.
      text += "=== " + (k == 0 ? std::string("first screen") : key_name(sequence.keys[k - 1])) +
              " ===\n" + screens[k].to_string();
    }
    // The file is named by the table size alone, so two sequences of the same size would share one
    // golden file.
    test::expect_golden("summary_" + std::to_string(sequence.entries) + "_entries.txt", text);
  }
}

TEST(PagerKeys, EmptyTableShowsBlankRowsThatHomeAndEndRedraw) {
  ReportFixture fixture;
  fixture.fill_downloads(0);
  const std::vector<Screen> screens =
      run_with_keys(fixture, {key::home, key::end, key::page_up, key::page_down});
  for (const Screen& screen : screens) {
    EXPECT_EQ(entry_rows(screen), expected_entry_rows(1, 0));
  }
  // With no entry drawn, the next row to fill is still the first one, 6, and the summary stays
  // pending because its page was never filled.
  EXPECT_EQ(fixture.state.pager.summary_row, 6);
  EXPECT_EQ(fixture.state.pager.summary_last_shown, 0);
  EXPECT_TRUE(fixture.state.pager.summary_pending);
}

TEST(PagerKeys, SixteenEntriesAreRedrawnWithEveryReturnToPageOne) {
  ReportFixture fixture;
  fixture.fill_downloads(16);
  const std::vector<Screen> screens = run_with_keys(fixture, {key::f1, key::end, key::f1});
  EXPECT_EQ(entry_rows(screens[0]), expected_entry_rows(1, 16));
  // End shows entries from 1 on too (16 / 17 = 0); F1 back to page 1 draws them again.
  EXPECT_EQ(entry_rows(screens[2]), expected_entry_rows(1, 16));
  EXPECT_EQ(entry_rows(screens[3]), expected_entry_rows(1, 16));
  EXPECT_TRUE(fixture.state.pager.summary_pending);
  // The row is the next one to fill: 6 + 16 = 22. One row is still free, so the summary stays
  // pending and is drawn again on page 1.
  EXPECT_EQ(fixture.state.pager.summary_row, 22);
}

TEST(PagerKeys, EndShowsAnEmptyPageWhenTheSizeIsAMultipleOfSeventeen) {
  struct Case {
    int entries;
    std::vector<std::string> keys;
    int first, last;  // the entries shown at the end; none when first > last
  };
  // End skips the full pages: with 17 entries it skips 17 / 17 = 1 page and would start at entry
  // 18, so the page is blank. The page PgUp then shows depends on the keys before: with 34
  // entries, End and PgUp give 1 to 17, but PgDn, End and PgUp give 18 to 34.
  const Case cases[] = {
      {17, {key::page_down}, 1, 17},
      {17, {key::end}, 1, 0},
      {17, {key::end, key::page_up}, 1, 17},
      {34, {key::end, key::page_up}, 1, 17},
      {34, {key::page_down, key::end, key::page_up}, 18, 34},
      {51, {key::page_down, key::page_down, key::end}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries, " + std::to_string(c.keys.size()) +
                 " keys");
    ReportFixture fixture;
    fixture.fill_downloads(c.entries);
    const std::vector<Screen> screens = run_with_keys(fixture, c.keys);
    EXPECT_EQ(entry_rows(screens.back()), expected_entry_rows(c.first, c.last));
    // Unlike with 16 entries, the first page was filled to its 17th row, so nothing is pending,
    // even when the page shown last is blank.
    EXPECT_FALSE(fixture.state.pager.summary_pending);
  }
}

TEST(PagerKeys, FortyEntriesPageForwardAndBack) {
  struct Case {
    std::vector<std::string> keys;
    int first, last;
  };
  // The pages start at entries 1, 18 and 35. End skips 40 / 17 = 2 full pages and so starts at 2 *
  // 17 + 1 = 35, the same page that two PgDn keys reach.
  const Case cases[] = {
      {{}, 1, 17},
      {{key::page_up}, 1, 17},  // nothing before the first page
      {{key::page_down}, 18, 34},
      {{key::page_down, key::page_down}, 35, 40},
      {{key::page_down, key::page_down, key::page_down}, 35, 40},  // nothing after the last
      {{key::page_down, key::page_down, key::page_up}, 18, 34},
      {{key::page_down, key::page_down, key::page_up, key::page_up}, 1, 17},
      {{key::end}, 35, 40},
      {{key::end, key::home}, 1, 17},
      {{key::end, key::page_up}, 18, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keys.size()) + " keys ending at " + std::to_string(c.first));
    ReportFixture fixture;
    fixture.fill_downloads(40);
    const std::vector<Screen> screens = run_with_keys(fixture, c.keys);
    EXPECT_EQ(entry_rows(screens.back()), expected_entry_rows(c.first, c.last));
  }
}

TEST(PagerKeys, ReturnToPageOneKeepsTheSummaryAndStopsPageUp) {
  ReportFixture fixture;
  fixture.fill_downloads(60);
  // With 60 entries a full page, 35 to 51, follows the second one, so the last PgDn shows that the
  // forward position outlives the visit to page 2.
  const std::vector<Screen> screens =
      run_with_keys(fixture, {key::page_down, key::f1, key::f1, key::page_up, key::page_down});
  EXPECT_EQ(entry_rows(screens[1]), expected_entry_rows(18, 34));
  // Page 2 and back: the frame is drawn again, the entries stay, summary_index is 0.
  EXPECT_EQ(test::cells_text(screens[2], 3, 1, 26), "System Control Statistics:");
  EXPECT_EQ(test::cells_text(screens[3], 3, 1, 26), "Communications Statistics:");
  EXPECT_EQ(entry_rows(screens[3]), expected_entry_rows(18, 34));
  EXPECT_EQ(entry_rows(screens[4]), expected_entry_rows(18, 34));  // PgUp does nothing
  EXPECT_EQ(entry_rows(screens[5]), expected_entry_rows(35, 51));  // PgDn goes on
}

TEST(PagerKeys, SemicolonSwitchesLikeF1AndLettersDoNothing) {
  ReportFixture fixture;
  fixture.fill_downloads(40);
  // The last key is two bytes, a NUL and an X. It is built from a character list because a string
  // made from a plain literal would end at the NUL.
  const std::vector<Screen> screens = run_with_keys(
      fixture, {";", "Q", "q", "I", "i", "G", "g", "O", "o", ";", key::f1, std::string{'\0', 'X'}});
  EXPECT_EQ(test::cells_text(screens[1], 3, 1, 26), "System Control Statistics:");
  for (std::size_t k = 2; k <= 9; ++k) {
    EXPECT_EQ(screens[k].to_string(), screens[1].to_string()) << "key " << k;
  }
  // The second semicolon returns to page 1. No key in between moved the summary, so the screen
  // equals the first one in full.
  EXPECT_EQ(screens[10].to_string(), screens[0].to_string());
  EXPECT_EQ(test::cells_text(screens[11], 3, 1, 26), "System Control Statistics:");
  EXPECT_EQ(screens[12].to_string(), screens[11].to_string());
}

TEST(PagerKeys, AWidePercentageLeavesItsCharacterInColumnFiftyThree) {
  ReportFixture fixture;
  fixture.fill_downloads(5);
  fixture.state.tally.statistics.session_seconds = 226200;  // the whole period of 3770 minutes in use
  const std::vector<Screen> screens = run_with_keys(fixture, {key::f1, key::f1});
  // The digits of 100 fill columns 51 to 53 and push the percent sign into column 54, over the
  // separator.
  EXPECT_EQ(test::cells_text(screens[1], 15, 46, 55), "    %100% ");
  // Page 1 covers columns 1 to 52 and the frame puts the separator back in column 54.
  EXPECT_EQ(test::cells_text(screens[2], 15, 46, 55), "      50│ ");
  // In row 15 the 5 in column 52 is page 1's own and the 0 beside it is left over from 100. Row 16
  // has no such leftover, so its column 53 is blank.
  EXPECT_EQ(test::cells_text(screens[2], 16, 46, 55), "  2,000 │ ");
}

TEST(PagerKeys, WaitsForEachKeyWithoutPolling) {
  ReportFixture fixture;
  fixture.fill_downloads(40);
  run_with_keys(fixture, {key::page_down, key::f1, key::home});
  EXPECT_EQ(fixture.terminal.polls, 0);
  // An empty queue shows that the Esc and the answer added by run_with_keys were read too.
  EXPECT_EQ(fixture.terminal.keys_left(), 0u);
}

}  // namespace
}  // namespace lwt
