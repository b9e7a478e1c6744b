#include "base/cp437.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lwt {
namespace {

// Bytes that a terminal would obey if they reached it raw must come out as pictures.
TEST(Cp437, ControlBytesAreGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t code_point;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, U' ', " "},           {0x01, U'☺', "☺"}, {0x07, U'•', "•"}, {0x08, U'◘', "◘"},
      {0x09, U'○', "○"},           {0x0A, U'◙', "◙"}, {0x0D, U'♪', "♪"}, {0x1A, U'→', "→"},
      {0x1B, U'←', "←"},           {0x1F, U'▼', "▼"}, {0x7F, U'⌂', "⌂"}, {0x80, U'Ç', "Ç"},
      {0x9B, U'¢', "¢"},           {0xB0, U'░', "░"}, {0xE1, U'ß', "ß"}, {0xFE, U'■', "■"},
      {0xFF, U'\u00A0', "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.byte});
    EXPECT_EQ(cp437_code_point(c.byte), c.code_point);
    EXPECT_EQ(cp437_utf8(c.byte), c.utf8);
  }
}

TEST(Cp437, EveryByteIsAPrintableCodePoint) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    const char32_t cp = cp437_code_point(static_cast<std::uint8_t>(b));
    SCOPED_TRACE(b);
    // No C0 or C1 control code and no DEL ever reaches the terminal.
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0));
    if (b != 0x20) {
      EXPECT_TRUE(seen.insert(cp).second) << "glyph used twice";
    }
  }
}

TEST(Cp437, InverseTakesEveryGlyphBack) {
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(cp437_byte(cp437_code_point(static_cast<std::uint8_t>(b))), b) << b;
  // ASCII code points, control codes included, are their own bytes; others have none.
  EXPECT_EQ(cp437_byte(U'\r'), 0x0D);
  EXPECT_EQ(cp437_byte(U' '), 0x20);
  EXPECT_EQ(cp437_byte(U'€'), -1);
  EXPECT_EQ(cp437_byte(U'😀'), -1);
}

TEST(Cp437, BoxCharactersOfTheProgramRoundTrip) {
  const std::string box = "╔═╗║╚╝─┬┴│";
  const std::string bytes = utf8_to_cp437(box);
  EXPECT_EQ(bytes, "\xC9\xCD\xBB\xBA\xC8\xBC\xC4\xC2\xC1\xB3");
  EXPECT_EQ(cp437_to_utf8(bytes), box);
}

TEST(Cp437, Utf8ToCp437MixesAsciiAndGlyphs) {
  EXPECT_EQ(utf8_to_cp437("a\xC3\xA9 b\r\n"), "a\x82 b\r\n");
  EXPECT_EQ(utf8_to_cp437(""), "");
  // No code page 437 form, or no valid UTF-8: a question mark each.
  EXPECT_EQ(utf8_to_cp437("x€y"), "x?y");
  EXPECT_EQ(utf8_to_cp437("x\xFFy"), "x?y");
  EXPECT_EQ(utf8_to_cp437("x\xE2\x95"), "x??");
}

TEST(Cp437, AsciiStandIns) {
  struct Case {
    std::uint8_t byte;
    char ascii;
  };
  const Case cases[] = {
      {'A', 'A'},  {' ', ' '},  {'~', '~'},  {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'},
      {0xBA, '|'}, {0xC9, '+'}, {0xBB, '+'}, {0xC2, '+'}, {0xC1, '+'}, {0xC5, '+'},
      {0xDA, '+'}, {0xB4, '+'}, {0x1B, '?'}, {0x07, '?'}, {0x7F, '?'}, {0x82, '?'},
      {0xDB, '?'}, {0xB0, '?'}, {0x00, ' '}, {0xFF, ' '},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_ascii(c.byte), c.ascii) << int{c.byte};
  for (int b = 0; b < 256; ++b) {
    const char a = cp437_ascii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a <= 0x7E) << b;
  }
}

}  // namespace
}  // namespace lwt
