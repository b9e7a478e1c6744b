#pragma once
// A character typed on the keyboard as the program takes it: the code page 437 byte its cell
// shows, and its bytes in the locale's encoding, which is what a file name typed with it holds.

#include <cstdint>
#include <optional>

#include "terminal/terminal.hpp"

namespace lwt {

// The cell of a character that has no code page 437 glyph ("€", "ł"): a small square.
inline constexpr std::uint8_t no_glyph_stand_in = 0xFE;

// A wide character as the C library's current locale decoded it from the keyboard. std::nullopt
// for the glyph of a control code (such as ← for Esc): it must not act as that key.
std::optional<TypedKey> typed_wide_character(wchar_t character);
// A byte read from the keyboard in a locale without UTF-8, where a character is one byte. A byte
// that the locale does not take as a character shows as that byte's glyph and cannot be encoded.
TypedKey typed_byte(unsigned char byte);

}  // namespace lwt
