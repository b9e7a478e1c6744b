/*
 * Drives a Console over a terminal whose keys are scripted, and checks the screen it keeps: cells,
 * colours, cursor and border. The tests draw or prompt through the console and then read its
 * screen; where the moment of display matters, they read the last screen the terminal was shown or
 * its count of presents. Keys must be queued before the prompt or read that takes them, since the
 * script has no one to wait for. Rows and columns count from 1, and the bottom row for scrolling
 * is 24 while the key line is shown and 25 while it is hidden, so many tests hide it first.
 */
#include "terminal/console.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "base/cp437.hpp"
#include "terminal/scripted_terminal.hpp"
#include "base/error.hpp"
#include "support/screen_helpers.hpp"

namespace lwt {
namespace {

using namespace std::string_literals;
using test::cursor_at;
using test::has_colours;
using test::shows;
using test::trimmed_row;

// GoogleTest builds a new fixture for each test, so a test starts with a blank screen, no queued
// keys and the default colours, whatever ran before it.
class ConsoleTest : public ::testing::Test {
 protected:
  const Screen& screen() const { return console.screen(); }

  // "row 1" to "row N" at the start of rows 1 to N.
  void label_rows(int last_row) {
    // Placing the cursor for each row avoids line ends, so labelling the bottom row does not
    // scroll. A last_row of 25 needs the key line hidden first; otherwise move_cursor raises error
    // 5.
    for (int row = 1; row <= last_row; ++row) {
      console.move_cursor(row, 1);
      console.print_text("row " + std::to_string(row));
    }
  }

  // The error number an operation raised, or 0.
  template <typename Operation>
  static int error_of(Operation operation) {
    // Only a ProgramError is turned into its number. Any other exception leaves the helper and
    // fails the test, so a result of 0 means the operation ran to its end.
    try {
      operation();
    } catch (const ProgramError& error) {
      return error.number();
    }
    return 0;
  }

  // Declared before the console because members are built in this order and the console is
  // constructed on the terminal.
  ScriptedTerminal terminal;
  Console console{terminal};
};

TEST_F(ConsoleTest, StartsBlankWithTheKeyLineShown) {
  EXPECT_TRUE(screen().key_line_shown);
  EXPECT_TRUE(cursor_at(screen(), 1, 1));
  for (int row = 1; row <= Screen::rows; ++row) EXPECT_EQ(trimmed_row(screen(), row), "");
  // The arguments are row, first column, number of cells, foreground and background: all 80 cells
  // of row 1 start as 7 on 0.
  EXPECT_TRUE(has_colours(screen(), 1, 1, 80, 7, 0));
}

TEST_F(ConsoleTest, PrintTextAtTheCursorInTheCurrentColours) {
  console.set_colours(14, 1);
  console.move_cursor(3, 10);
  console.print_text("Hello");
  EXPECT_TRUE(shows(screen(), 3, 10, "Hello"));
  EXPECT_TRUE(has_colours(screen(), 3, 10, 5, 14, 1));
  // "Hello" covers columns 10 to 14, so the 66 cells from 15 to 80 keep their old colours: setting
  // colours affects later output, not the rest of the row.
  EXPECT_TRUE(has_colours(screen(), 3, 15, 66, 7, 0));
  EXPECT_TRUE(cursor_at(screen(), 3, 15));
  console.print_text("");
  EXPECT_TRUE(cursor_at(screen(), 3, 15));
}

TEST_F(ConsoleTest, EveryByteIsStoredAsItIs) {
  // The s suffix keeps the zero byte inside the string; a plain literal would end there. The ten
  // bytes take ten cells, so the cursor ends in column 11, with no escape sequence, bell, tab or
  // line end acted on.
  const std::string bytes = "\x1B[2J\x07\x00\r\n\t\xFF"s;
  console.print_text(bytes);
  EXPECT_EQ(test::bytes_at(screen(), 1, 1, static_cast<int>(bytes.size())), bytes);
  EXPECT_TRUE(cursor_at(screen(), 1, 1 + static_cast<int>(bytes.size())));
}

TEST_F(ConsoleTest, TextThatDoesNotFitStartsOnTheNextRow) {
  struct Case {
    const char* what;
    int column;
    int length;
    int first_row, first_column;  // where the text begins
    int cursor_row, cursor_column;
  };
  // A text longer than the room left in the row moves down whole, unless the cursor is already in
  // column 1. From column 75 there is room for 6: six characters fill the row, seven start on row
  // 6 and leave the cursor in column 8. A hundred characters from column 10 also move down, fill
  // row 6 and put the last 20 on row 7, so the cursor ends in column 21.
  const Case cases[] = {
      {"fits with room to spare", 70, 5, 5, 70, 5, 75},
      {"fills the row exactly", 75, 6, 5, 75, 6, 1},
      {"one too long", 75, 7, 6, 1, 6, 8},
      {"a full row from column 1", 1, 80, 5, 1, 6, 1},
      {"longer than a row from column 1 wraps", 1, 85, 5, 1, 6, 6},
      {"longer than a row from column 10", 10, 100, 6, 1, 7, 21},
      {"from column 80, one character", 80, 1, 5, 80, 6, 1},
      {"from column 80, two characters", 80, 2, 6, 1, 6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console.clear_screen();
    console.move_cursor(5, c.column);
    std::string text;
    for (int i = 0; i < c.length; ++i) text.push_back(static_cast<char>('A' + i % 26));
    console.print_text(text);
    EXPECT_TRUE(cursor_at(screen(), c.cursor_row, c.cursor_column));
    // Cells from the first column to column 80, both included: from column 75 that is 6.
    const int room = 80 - c.first_column + 1;
    EXPECT_TRUE(shows(screen(), c.first_row, c.first_column,
                      text.substr(0, static_cast<std::size_t>(std::min(room, c.length)))));
    if (c.length > room) {
      EXPECT_TRUE(shows(screen(), c.first_row + 1, 1, text.substr(static_cast<std::size_t>(room))));
    }
    // When the text moved down, nothing of it may be left behind on the row where the cursor
    // stood.
    if (c.first_row == 6) {
      EXPECT_EQ(trimmed_row(screen(), 5), "");
    }
  }
}

TEST_F(ConsoleTest, LineEndGoesToColumnOneOfTheNextRow) {
  console.move_cursor(4, 30);
  console.print_line_end();
  EXPECT_TRUE(cursor_at(screen(), 5, 1));
  // After a text that filled its row the cursor is already on the next row.
  console.print_text(std::string(80, 'x'));
  // The 80 characters filled row 5 and took the cursor to row 6, column 1. The line end still
  // counts from there, which leaves row 6 empty and the cursor on row 7.
  console.print_line_end();
  EXPECT_TRUE(cursor_at(screen(), 7, 1));
}

TEST_F(ConsoleTest, ScrollingWithTheKeyLineShownStopsAboveRow25) {
  label_rows(24);
  console.set_colours(7, 4);
  console.print_line_end();  // from row 24: scrolls rows 1-24
  EXPECT_TRUE(cursor_at(screen(), 24, 1));
  EXPECT_EQ(trimmed_row(screen(), 1), "row 2");
  EXPECT_EQ(trimmed_row(screen(), 23), "row 24");
  EXPECT_EQ(trimmed_row(screen(), 24), "");
  EXPECT_TRUE(has_colours(screen(), 24, 1, 80, 7, 4));  // scrolled in blank in the background
  // Scrolling moves colours along with the characters, so the labelled rows keep 7 on 0 although
  // the current background is now 4.
  EXPECT_TRUE(has_colours(screen(), 23, 1, 80, 7, 0));
  EXPECT_EQ(trimmed_row(screen(), 25), "");
  EXPECT_TRUE(has_colours(screen(), 25, 1, 80, 7, 0));  // the key line is not touched
}

TEST_F(ConsoleTest, ScrollingWithTheKeyLineHiddenUsesAll25Rows) {
  // Needed before label_rows(25), and it makes row 25 part of the area that scrolls.
  console.hide_key_line();
  label_rows(25);
  console.print_line_end();
  EXPECT_TRUE(cursor_at(screen(), 25, 1));
  EXPECT_EQ(trimmed_row(screen(), 1), "row 2");
  EXPECT_EQ(trimmed_row(screen(), 24), "row 25");
  EXPECT_EQ(trimmed_row(screen(), 25), "");
}

TEST_F(ConsoleTest, WritingColumn80OfTheBottomRowScrollsAtOnce) {
  label_rows(24);
  console.move_cursor(24, 75);
  console.print_text("ABCDEF");
  EXPECT_TRUE(cursor_at(screen(), 24, 1));
  // The text was written on row 24 and is found on row 23: filling column 80 scrolls immediately
  // and does not wait for the next character.
  EXPECT_TRUE(shows(screen(), 23, 75, "ABCDEF"));
  EXPECT_EQ(trimmed_row(screen(), 23), "row 24" + std::string(68, ' ') + "ABCDEF");
  EXPECT_EQ(trimmed_row(screen(), 24), "");
  // A long text at the bottom wraps and scrolls row by row.
  console.print_text(std::string(170, 'z'));
  // 170 is 80 + 80 + 10. The two full rows scroll once each, which lifts the earlier line from row
  // 23 to row 21, and the ten left over put the cursor in column 11.
  EXPECT_TRUE(cursor_at(screen(), 24, 11));
  EXPECT_EQ(trimmed_row(screen(), 22), std::string(80, 'z'));
  EXPECT_EQ(trimmed_row(screen(), 23), std::string(80, 'z'));
  EXPECT_EQ(trimmed_row(screen(), 24), std::string(10, 'z'));
  EXPECT_EQ(trimmed_row(screen(), 21), "row 24" + std::string(68, ' ') + "ABCDEF");
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentColoursAndKeepsAShownKeyLine) {
  console.hide_key_line();
  label_rows(25);
  // Row 25 was labelled while it was free. Showing the key line takes the row over, and the clear
  // that follows must leave it in 7 on 0 instead of giving it the new colours.
  console.show_key_line();
  console.set_colours(15, 1, 3);
  console.clear_screen();
  EXPECT_TRUE(cursor_at(screen(), 1, 1));
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(trimmed_row(screen(), row), "") << row;
    EXPECT_TRUE(has_colours(screen(), row, 1, 80, 15, 1)) << row;
  }
  EXPECT_TRUE(has_colours(screen(), 25, 1, 80, 7, 0));
  EXPECT_EQ(screen().border, 3);

  // With the key line hidden the same clear covers row 25 too, text and colours alike.
  console.hide_key_line();
  label_rows(25);
  console.clear_screen();
  EXPECT_EQ(trimmed_row(screen(), 25), "");
  EXPECT_TRUE(has_colours(screen(), 25, 1, 80, 15, 1));
}

TEST_F(ConsoleTest, SetColoursChangesOnlyWhatIsGiven) {
  console.set_colours(12, 3, 9);
  // An empty optional and an argument left out mean the same: that colour stays as it was. Here
  // just the background changes, from 3 to 5.
  console.set_colours(std::nullopt, 5);
  EXPECT_EQ(screen().foreground, 12);
  EXPECT_EQ(screen().background, 5);
  EXPECT_EQ(screen().border, 9);
  console.set_colours(1);
  EXPECT_EQ(screen().foreground, 1);
  EXPECT_EQ(screen().background, 5);
}

TEST_F(ConsoleTest, ColoursOutOfRangeAreError5AndChangeNothing) {
  struct Case {
    std::optional<int> foreground, background, border;
  };
  // The foreground and the border run from 0 to 15, the background from 0 to 7. The last case has
  // two good values and a bad border: all three must be checked before one is stored, or the
  // foreground would already be 15 when the error is raised.
  const Case cases[] = {
      {16, 0, 0}, {-1, 0, 0}, {7, 8, 0}, {7, -1, 0}, {7, 0, 16}, {7, 0, -1}, {15, 7, 99},
  };
  console.set_colours(3, 2, 1);
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { console.set_colours(c.foreground, c.background, c.border); }),
              error_code::argument_out_of_range);
    EXPECT_EQ(screen().foreground, 3);
    EXPECT_EQ(screen().background, 2);
    EXPECT_EQ(screen().border, 1);
  }
  // Both ends of the ranges are accepted.
  EXPECT_EQ(error_of([&] { console.set_colours(15, 7, 15); }), 0);
  EXPECT_EQ(error_of([&] { console.set_colours(0, 0, 0); }), 0);
}

TEST_F(ConsoleTest, MoveCursorRange) {
  struct Case {
    int row, column;
    bool key_line_shown;
    int error;
  };
  // Row 25 appears with the key line shown and hidden: it is refused in the first state and
  // allowed in the second. The other limits do not depend on that state.
  const Case cases[] = {
      {1, 1, true, 0},  {24, 80, true, 0}, {25, 1, true, 5}, {25, 1, false, 0}, {25, 80, false, 0},
      {0, 1, false, 5}, {26, 1, false, 5}, {1, 0, false, 5}, {1, 81, false, 5}, {-3, -3, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.column << " shown " << c.key_line_shown);
    // Set for each case, because the console is shared and the state would otherwise carry over
    // from the case before.
    if (c.key_line_shown) {
      console.show_key_line();
    } else {
      console.hide_key_line();
    }
    // A known starting place, so that a refused move can be seen to leave the cursor alone.
    console.move_cursor(2, 2);
    EXPECT_EQ(error_of([&] { console.move_cursor(c.row, c.column); }), c.error);
    if (c.error == 0) {
      EXPECT_TRUE(cursor_at(screen(), c.row, c.column));
    } else {
      EXPECT_TRUE(cursor_at(screen(), 2, 2));
    }
  }
}

TEST_F(ConsoleTest, Row25IsForTheProgramWhileTheKeyLineIsHidden) {
  console.hide_key_line();
  console.move_cursor(25, 13);
  console.print_text("Reading CALLERS file backwards, current record # ");
  EXPECT_TRUE(shows(screen(), 25, 13, "Reading CALLERS file backwards, current record # "));
  // The text has 49 characters, so from column 13 it ends in column 61.
  EXPECT_TRUE(cursor_at(screen(), 25, 62));
  // Showing the key line again takes the row back and the cursor off it.
  console.show_key_line();
  EXPECT_EQ(trimmed_row(screen(), 25), "");
  // The cursor moves up to row 24 but keeps its column.
  EXPECT_TRUE(cursor_at(screen(), 24, 62));
}

TEST_F(ConsoleTest, PrintNumberIsOneItemWithATrailingBlank) {
  console.move_cursor(2, 1);
  console.print_number(62);
  console.print_number(-1);
  // A number that is not negative has a blank in the place of the sign, and both kinds end with
  // one. " 62 " takes four cells and "-1 " three, so the cursor stands in column 8.
  EXPECT_EQ(trimmed_row(screen(), 2), " 62 -1");
  EXPECT_TRUE(cursor_at(screen(), 2, 8));
  struct Case {
    int column;
    int row_after, column_after;
  };
  // " 12345 " is seven characters: from column 74 it fills the row, from 75 it moves down.
  const Case cases[] = {{74, 6, 1}, {75, 6, 8}, {1, 5, 8}};
  for (const Case& c : cases) {
    console.clear_screen();
    console.move_cursor(5, c.column);
    console.print_number(12345);
    EXPECT_TRUE(cursor_at(screen(), c.row_after, c.column_after)) << c.column;
  }
}

TEST_F(ConsoleTest, ProgressNumberOverwritesItsOldDigits) {
  console.hide_key_line();
  console.move_cursor(25, 62);
  console.print_number(1000);
  console.move_cursor(25, 62);
  console.print_number(999);
  // " 1000 " filled columns 62 to 67 and " 999 " covers 62 to 66, its trailing blank wiping out
  // the last old digit. This works for a number one digit shorter; 99 printed over 1000 would
  // leave a 0 in column 66.
  EXPECT_TRUE(shows(screen(), 25, 62, " 999  "));
}

TEST_F(ConsoleTest, OverwritingBeforeTheCursorKeepsColoursAndCursor) {
  console.set_colours(15, 1);
  console.move_cursor(4, 62);
  console.print_text(" 1235 ");
  console.set_colours(3, 0);
  // With the cursor in column 68 the two characters go into columns 66 and 67, turning the 5 into
  // a 4. The cells keep 15 on 1 even though the current colours are 3 on 0.
  console.overwrite_before_cursor("4 ");
  EXPECT_TRUE(shows(screen(), 4, 62, " 1234 "));
  EXPECT_TRUE(has_colours(screen(), 4, 62, 6, 15, 1));
  EXPECT_TRUE(cursor_at(screen(), 4, 68));
  // The same as printing the whole text there again.
  Console whole(terminal);
  whole.set_colours(15, 1);
  whole.move_cursor(4, 62);
  whole.print_text(" 1235 ");
  whole.move_cursor(4, 62);
  whole.print_text(" 1234 ");
  EXPECT_EQ(whole.screen().row_bytes(4), screen().row_bytes(4));
  console.overwrite_before_cursor("");
  EXPECT_TRUE(cursor_at(screen(), 4, 68));
  // Up to every cell before the cursor, never past the start of the row.
  console.overwrite_before_cursor(std::string(67, 'x'));
  EXPECT_TRUE(shows(screen(), 4, 1, std::string(67, 'x')));
  // Column 68 has 67 cells before it. One character more would pass the start of the row, so it is
  // refused before a cell is changed.
  EXPECT_EQ(error_of([&] { console.overwrite_before_cursor(std::string(68, 'y')); }),
            error_code::argument_out_of_range);
  EXPECT_TRUE(shows(screen(), 4, 1, std::string(67, 'x')));
}

TEST_F(ConsoleTest, PromptLineReturnsTheTypedItem) {
  terminal.type_line("  CALLERS  ");
  EXPECT_EQ(console.prompt_line("Enter the full name of your callers file"), "CALLERS");
  // The echo keeps the typed blanks after "? ", while the returned item has lost them at both
  // ends.
  EXPECT_EQ(trimmed_row(screen(), 1), "Enter the full name of your callers file?   CALLERS");
  EXPECT_TRUE(cursor_at(screen(), 2, 1));
  EXPECT_FALSE(screen().cursor_visible);
  EXPECT_EQ(terminal.keys_left(), 0u);
}

TEST_F(ConsoleTest, PromptLineShowsTheScreenWithTheCursorBeforeEveryKey) {
  terminal.type_line("ab");
  console.prompt_line("Q");
  // At least one present for each of the three keys: a, b and Enter.
  EXPECT_GE(terminal.present_count(), 3);
  // Shown last just before Enter was read: the echo and the cursor after it.
  EXPECT_TRUE(terminal.last_screen().cursor_visible);
  EXPECT_EQ(trimmed_row(terminal.last_screen(), 1), "Q? ab");
  EXPECT_TRUE(cursor_at(terminal.last_screen(), 1, 6));
}

TEST_F(ConsoleTest, PromptLineStayOnLine) {
  console.hide_key_line();
  console.move_cursor(25, 1);
  terminal.type_line("y");
  EXPECT_EQ(console.prompt_line("Do you want to output the statistics", true), "y");
  EXPECT_EQ(trimmed_row(screen(), 25), "Do you want to output the statistics? y");
  EXPECT_TRUE(cursor_at(screen(), 25, 40));
  // A line end on row 25 would have scrolled the prompt up to row 24; the true argument leaves it
  // out.
  EXPECT_EQ(trimmed_row(screen(), 24), "");
}

TEST_F(ConsoleTest, PromptLineEditing) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // Enter follows
    std::string item;
    std::string row;
  };
  // Each string is one key. An extended key is a single string of two characters, the first a zero
  // byte, and adds nothing to the line. An empty line shows as "P?" because the row is compared
  // without its trailing blank.
  const Case cases[] = {
      {"backspace", {"a", "b", "x", "\b", "c"}, "abc", "P? abc"},
      {"DEL as backspace", {"a", "b", "x", "\x7F", "c"}, "abc", "P? abc"},
      {"backspace on an empty line keeps the prompt", {"\b", "\b", "k"}, "k", "P? k"},
      {"backspace to nothing", {"a", "\b"}, "", "P?"},
      {"Esc clears the typed text", {"a", "b", "c", "\x1b", "x", "y"}, "xy", "P? xy"},
      {"extended keys are ignored", {"a", key::home, key::f1, key::page_down, "b"}, "ab", "P? ab"},
      {"control characters are ignored", {"a", "\t", "\x01", "\x1a", "b"}, "ab", "P? ab"},
      {"bytes 128-255 are typed as they are",
       {"\x82", "t", "\xE9"},
       "\x82t\xE9",
       "P? ét"
       "Θ"},
      {"an empty line", {}, "", "P?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the cursor back in row 1, where each case expects its prompt.
    console.clear_screen();
    for (const std::string& k : c.keys) terminal.queue_key(k);
    terminal.queue_key(key::enter);
    EXPECT_EQ(console.prompt_line("P"), c.item);
    EXPECT_EQ(trimmed_row(screen(), 1), c.row);
  }
}

// A typed item also in the locale's encoding, the bytes a file name typed so holds: the echo
// shows code page 437 cells, the stored text is the locale's bytes of every character.
TEST_F(ConsoleTest, PromptItemGivesTheItemInTheLocalesEncodingToo) {
  struct Case {
    const char* what;
    std::string utf8_line;  // typed in a UTF-8 locale
    std::string shown;
    std::optional<std::string> as_typed;
    std::string row;  // as the screen shows it, glyphs as UTF-8
  };
  const Case cases[] = {
      {"plain", "  CALLERS  ", "CALLERS", "CALLERS", "P?   CALLERS"},
      {"accented letters with code page 437 glyphs", "CALLÉRS_ü", "CALL\x90RS_\x81",
       "CALL\xC3\x89RS_\xC3\xBC", "P? CALLÉRS_ü"},
      // Characters without a glyph show a stand-in but are stored as typed.
      {"no glyph", "€ł.TXT", "\xFE\xFE.TXT", "\xE2\x82\xAC\xC5\x82.TXT", "P? ■■.TXT"},
      {"quoted, blanks kept", " \"é ü\"  ", "\x82 \x81", "\xC3\xA9 \xC3\xBC", "P?  \"é ü\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console.clear_screen();
    terminal.type_utf8_line(c.utf8_line);
    const TypedItem item = console.prompt_item("P");
    // Both forms are cut the same way: outer blanks and quotes go, blanks inside quotes stay. They
    // differ in the bytes: ü is \x81 in its cell and \xC3\xBC as typed.
    EXPECT_EQ(item.shown, c.shown);
    EXPECT_EQ(item.as_typed, c.as_typed);
    EXPECT_EQ(trimmed_row(screen(), 1), c.row);
  }
}

TEST_F(ConsoleTest, PromptItemEditsCharactersOfSeveralBytesWhole) {
  // Backspace takes the whole of "€" back; Esc all that was typed.
  for (const char* key_text : {"a", "b"}) terminal.queue_key(key_text);
  // The first string is the byte for the cell, the second the bytes to store. "€" is one cell but
  // three bytes, so Backspace has to remove a different amount from each; taking off a single byte
  // would leave a broken character in the item.
  terminal.queue_typed_key("\xFE", "\xE2\x82\xAC");
  terminal.queue_key(key::backspace);
  terminal.queue_typed_key("\x81", "\xC3\xBC");
  terminal.queue_key(key::enter);
  EXPECT_EQ(console.prompt_item("P").as_typed, "ab\xC3\xBC");

  terminal.queue_typed_key("\x81", "\xC3\xBC");
  terminal.queue_key(key::escape);
  terminal.queue_key("x");
  terminal.queue_key(key::enter);
  EXPECT_EQ(console.prompt_item("P").as_typed, "x");
}

TEST_F(ConsoleTest, PromptItemOfACharacterTheLocaleCannotEncodeIsNotStorable) {
  // A byte that is no character of the locale (é typed into the C locale) shows as its glyph.
  terminal.queue_key("C");
  // Empty locale bytes mark a character that cannot be stored. One of them leaves the whole item
  // without as_typed, although the C before it could be stored; the shown form is still complete.
  terminal.queue_typed_key("\xC3", "");
  terminal.queue_key(key::enter);
  const TypedItem refused = console.prompt_item("P");
  EXPECT_EQ(refused.shown, "C\xC3");
  EXPECT_EQ(refused.as_typed, std::nullopt);
  EXPECT_EQ(trimmed_row(screen(), 1), "P? C├");

  // Taken back, it no longer counts.
  terminal.queue_typed_key("\xC3", "");
  terminal.queue_key(key::backspace);
  terminal.queue_key("D");
  terminal.queue_key(key::enter);
  EXPECT_EQ(console.prompt_item("P").as_typed, "D");
  // prompt_line gives what the cells show, as it always did.
  terminal.queue_typed_key("\xC3", "");
  terminal.queue_key(key::enter);
  EXPECT_EQ(console.prompt_line("P"), "\xC3");
}

TEST_F(ConsoleTest, LineFeedEndsALineLikeEnter) {
  for (const char c : std::string("ok")) terminal.queue_key(std::string(1, c));
  terminal.queue_key("\n");
  EXPECT_EQ(console.prompt_line("P"), "ok");
}

TEST_F(ConsoleTest, TypedLineKeeps255Characters) {
  // The 45 characters beyond the limit are dropped without an echo, and Enter still ends the line.
  terminal.type_line(std::string(300, 'q'));
  EXPECT_EQ(console.prompt_line(""), std::string(255, 'q'));
  // "? " and 255 echoed characters: rows 1 to 4, the cursor after them, then the line end.
  EXPECT_EQ(trimmed_row(screen(), 4), std::string(17, 'q'));
  EXPECT_TRUE(cursor_at(screen(), 5, 1));
}

TEST_F(ConsoleTest, EchoWrapsAndScrollsAndBackspaceFollowsIt) {
  label_rows(24);
  console.move_cursor(24, 60);
  // Of the letters a to y, a to o fill columns 66 to 80 and scroll the screen; p to y land on the
  // new bottom row. The ten Backspaces remove exactly those, so "!" goes into column 1 there.
  for (int i = 0; i < 25; ++i) terminal.queue_key(std::string(1, static_cast<char>('a' + i)));
  for (int i = 0; i < 10; ++i) terminal.queue_key(key::backspace);
  terminal.queue_key("!");
  terminal.queue_key(key::enter);
  EXPECT_EQ(console.prompt_line("Name", true), "abcdefghijklmno!");
  // "Name? " fills columns 60-65, the echo ran to column 80 and on over the scroll.
  EXPECT_EQ(trimmed_row(screen(), 23), "row 24" + std::string(53, ' ') + "Name? abcdefghijklmno");
  EXPECT_EQ(trimmed_row(screen(), 24), "!");
  // One scroll in all: the Backspaces do not bring the old rows back.
  EXPECT_EQ(trimmed_row(screen(), 22), "row 23");
  EXPECT_TRUE(cursor_at(screen(), 24, 2));
}

TEST_F(ConsoleTest, MoreThanBlanksAfterTheItemIsRedoFromStart) {
  // A comma ends an unquoted item and a closing quote ends a quoted one. The "b" and the "y" after
  // them cause the refusal, while the blank after "M" in quotes is accepted. The whole prompt is
  // printed again each time.
  terminal.type_line("a,b");
  terminal.type_line("\"x\"y");
  terminal.type_line(" \"M\" ");
  EXPECT_EQ(console.prompt_line("Do you want <C>olor"), "M");
  EXPECT_EQ(trimmed_row(screen(), 1), "Do you want <C>olor? a,b");
  EXPECT_EQ(trimmed_row(screen(), 2), "?Redo from start");
  EXPECT_EQ(trimmed_row(screen(), 3), "Do you want <C>olor? \"x\"y");
  EXPECT_EQ(trimmed_row(screen(), 4), "?Redo from start");
  EXPECT_EQ(trimmed_row(screen(), 5), "Do you want <C>olor?  \"M\"");
  EXPECT_TRUE(cursor_at(screen(), 6, 1));
}

TEST_F(ConsoleTest, RedoFromStartMovesDownEvenWhenStayingOnTheLine) {
  console.hide_key_line();
  console.move_cursor(23, 1);
  // A comma with nothing behind it is refused as well. The prompt starts on row 23 so that the
  // message and the second prompt fit on rows 24 and 25 without scrolling.
  terminal.type_line("c,");
  terminal.type_line("Y");
  EXPECT_EQ(console.prompt_line("Out", true), "Y");
  EXPECT_EQ(trimmed_row(screen(), 23), "Out? c,");
  EXPECT_EQ(trimmed_row(screen(), 24), "?Redo from start");
  EXPECT_EQ(trimmed_row(screen(), 25), "Out? Y");
  EXPECT_TRUE(cursor_at(screen(), 25, 7));
}

TEST_F(ConsoleTest, PromptFollowsTheFittingRule) {
  console.move_cursor(1, 50);
  terminal.type_line("x");
  // The prompt has 65 characters and column 50 leaves room for 31, so it starts on row 2.
  console.prompt_line("Enter file spec for hardcopy output, i.e., file name or device id");
  EXPECT_EQ(trimmed_row(screen(), 1), "");
  EXPECT_TRUE(shows(screen(), 2, 1,
                    "Enter file spec for hardcopy output, i.e., file name or "
                    "device id? x"));
}

TEST_F(ConsoleTest, SoftKeysTypeTheirText) {
  console.set_soft_key(1, "LIST");
  terminal.queue_key(key::f1);
  terminal.queue_key("z");
  // One press of F1 is handed out a character at a time, and its text is used up before the queued
  // z is read. poll_key and wait_key draw on the same pending text.
  EXPECT_EQ(console.poll_key(), "L");
  EXPECT_EQ(console.poll_key(), "I");
  EXPECT_EQ(console.wait_key(), "S");
  EXPECT_EQ(console.poll_key(), "T");
  EXPECT_EQ(console.poll_key(), "z");
  // An empty string means that no key is waiting.
  EXPECT_EQ(console.poll_key(), "");

  // In a typed line, too; and only 15 characters are kept.
  console.set_soft_key(2, "ABCDEFGHIJKLMNOPQRST");
  terminal.queue_key(std::string{'\0', '<'});  // F2
  terminal.queue_key(key::enter);
  EXPECT_EQ(console.prompt_line("P"), "ABCDEFGHIJKLMNO");
}

TEST_F(ConsoleTest, EmptySoftKeysArriveAsTheirExtendedCode) {
  console.set_soft_key(1, "RUN");
  // Setting an empty text takes the assignment back, so F1 is delivered as a key again.
  console.set_soft_key(1, "");
  terminal.queue_key(key::f1);
  terminal.queue_key(key::home);
  EXPECT_EQ(console.poll_key(), key::f1);
  EXPECT_EQ(console.poll_key(), key::home);
  // Soft keys are numbered 1 to 10, and the number is checked even when the text is empty.
  EXPECT_EQ(error_of([&] { console.set_soft_key(0, ""); }), error_code::argument_out_of_range);
  EXPECT_EQ(error_of([&] { console.set_soft_key(11, ""); }), error_code::argument_out_of_range);
  EXPECT_EQ(error_of([&] { console.set_soft_key(10, "x"); }), 0);
}

TEST_F(ConsoleTest, KeyReadsShowTheScreenFirst) {
  console.print_text("drawn");
  // Polling presents the screen even when there is no key to return.
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(test::text_at(terminal.last_screen(), 1, 1, 5), "drawn");
  terminal.queue_key(key::escape);
  console.print_text(" more");
  EXPECT_EQ(console.wait_key(), key::escape);
  EXPECT_EQ(test::text_at(terminal.last_screen(), 1, 1, 10), "drawn more");
  // With no keys left the scripted terminal throws, where waiting would hang the test.
  EXPECT_THROW(console.wait_key(), ScriptExhausted);
}

TEST_F(ConsoleTest, BoundedRatePresentsAtMostOnceIn256CallsAndAfterATimeGap) {
  console.present_at_bounded_rate();
  EXPECT_EQ(terminal.present_count(), 1);
  // The first call presents; the next 255 make 256 calls in all and show nothing more.
  for (int i = 0; i < 255; ++i) console.present_at_bounded_rate();
  EXPECT_EQ(terminal.present_count(), 1);
  // Not enough time since the last one: the next clock check shows nothing either.
  console.present();
  for (int i = 0; i < 256; ++i) console.present_at_bounded_rate();
  // An upper limit and not an exact count, because on a slow machine enough time may pass for the
  // clock check to present once more.
  EXPECT_LE(terminal.present_count(), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  const int before = terminal.present_count();
  // Any 256 calls in a row contain one clock check, wherever the count stood before, so after the
  // pause exactly one present is due.
  for (int i = 0; i < 256; ++i) console.present_at_bounded_rate();
  EXPECT_EQ(terminal.present_count(), before + 1);
}

TEST_F(ConsoleTest, TitleBoxScreen) {
  console.hide_key_line();
  console.set_colours(12, 0, 0);
  console.clear_screen();
  console.set_colours(9, 0, 0);
  const char* box[] = {
      "╔═══════════════════════════════════════╗",
      "║     RBBS-PC LOGWATCHTALLY  Ver 1.0    ║",
      "║   ←☺ control bytes ♪◙ stay glyphs ▼   ║",
      "╚═══════════════════════════════════════╝",
  };
  for (int i = 0; i < 4; ++i) {
    console.move_cursor(9 + i, 21);
    // The box is written in UTF-8, where its signs take several bytes; converted, each is one byte
    // and one cell. Some of the signs share their code with control bytes, such as ♪ with the
    // carriage return, and must be stored as glyphs.
    console.print_text(utf8_to_cp437(box[i]));
    console.print_line_end();
  }
  console.set_colours(14, 0);
  console.move_cursor(25, 13);
  console.print_text("Reading CALLERS file backwards, current record # ");
  console.set_colours(15, 0);
  console.print_number(1234);
  EXPECT_TRUE(test::matches_golden(screen(), "console_title_box.txt"));
  EXPECT_TRUE(has_colours(screen(), 9, 21, 41, 9, 0));
  // Columns 13 to 61 hold the 49 characters of the text and 62 to 67 the six of " 1234 ". The
  // cells on both sides still have the 12 on 0 of the clear, not the colours set after it.
  EXPECT_EQ(test::colour_runs(screen(), 25), "1-12 12/0, 13-61 14/0, 62-67 15/0, 68-80 12/0");
}

}  // namespace
}  // namespace lwt
