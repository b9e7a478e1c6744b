/*
 * Checks that screen cells hold raw code page 437 bytes and become glyphs only in the text views,
 * with rows and columns counted from 1. The scripted terminal is then driven through its key queue
 * and its presented screens.
 */
#include "terminal/screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "terminal/scripted_terminal.hpp"

using namespace std::string_literals;

namespace lwt {
namespace {

TEST(Screen, RowsAreShownAsGlyphsAndHeldAsBytes) {
  Screen screen;
  // The s suffix keeps the NUL and the three bytes after it; a plain literal would end there.
  const std::string bytes = "\x1B[31m\x07\r\n\t\x00\xC9\xCD\xBB"s;
  // Thirteen bytes from column 68 end exactly at column 80, the last.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    screen.at(3, 68 + static_cast<int>(i)).ch = static_cast<std::uint8_t>(bytes[i]);
  EXPECT_EQ(screen.row_bytes(3), std::string(67, ' ') + bytes);
  // The NUL shows as a blank.
  EXPECT_EQ(screen.row_text(3), std::string(67, ' ') + "←[31m•♪◙○ ╔═╗");
  EXPECT_EQ(screen.row_text(4), std::string(80, ' '));
}

TEST(Screen, ToStringIs25LinesOf80Glyphs) {
  Screen screen;
  screen.at(1, 1).ch = 'A';
  screen.at(25, 80).ch = 0xDB;
  const std::string text = screen.to_string();
  std::string expected = "A" + std::string(79, ' ') + "\n";
  for (int row = 2; row <= 24; ++row) expected += std::string(80, ' ') + "\n";
  expected += std::string(79, ' ') + "█\n";
  EXPECT_EQ(text, expected);
}

TEST(ScriptedTerminal, HandsOutQueuedKeysInOrder) {
  ScriptedTerminal terminal;
  terminal.queue_key(key::f1);
  terminal.type_line("ab");
  // F1, a, b and the Enter that type_line adds.
  EXPECT_EQ(terminal.keys_left(), 4u);
  EXPECT_EQ(terminal.read_key(true), key::f1);
  EXPECT_EQ(terminal.read_key(false), "a");
  EXPECT_EQ(terminal.read_key(true), "b");
  EXPECT_EQ(terminal.read_key(true), key::enter);
  // With the queue empty, false yields an empty key while true throws.
  EXPECT_EQ(terminal.read_key(false), "");
  EXPECT_THROW(terminal.read_key(true), ScriptExhausted);
}

TEST(ScriptedTerminal, KeepsTheScreenItWasShownLast) {
  ScriptedTerminal terminal;
  Screen screen;
  screen.at(2, 2).ch = 'x';
  terminal.present(screen);
  // Changing the caller's screen must not alter what was presented.
  screen.at(2, 2).ch = 'y';
  EXPECT_EQ(terminal.last_screen().at(2, 2).ch, 'x');
  terminal.present(screen);
  EXPECT_EQ(terminal.last_screen().at(2, 2).ch, 'y');
  EXPECT_EQ(terminal.present_count(), 2);
}

}  // namespace
}  // namespace lwt
