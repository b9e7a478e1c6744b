#pragma once
// Code page 437 glyphs: every one of the 256 byte values is a glyph, control codes included,
// so no byte of a log, a file name or a setting can drive the terminal.

#include <cstdint>
#include <string>
#include <string_view>

namespace lwt {

// The Unicode code point of the glyph of a code page 437 byte.
char32_t cp437_code_point(std::uint8_t byte);
// The glyph of a byte as UTF-8.
std::string cp437_utf8(std::uint8_t byte);
// A text of code page 437 bytes as UTF-8 glyphs.
std::string cp437_to_utf8(std::string_view bytes);
// A plain ASCII stand-in for terminals without UTF-8: box drawing as + - |, other bytes
// outside 0x20..0x7E as '?'.
char cp437_ascii(std::uint8_t byte);
// The code page 437 byte of a glyph (the inverse), or -1 when the code point has none.
int cp437_byte(char32_t code_point);
// UTF-8 text (as written in the program's sources) as code page 437 bytes.
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace lwt
