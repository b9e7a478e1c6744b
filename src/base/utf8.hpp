#pragma once
// UTF-8, as the program writes its texts and reads names: code points to bytes, and bytes back
// to code points where they are well-formed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lwt {

void append_utf8(std::string& out, char32_t code_point);

// One code point of well-formed UTF-8 (no overlong form, no surrogate, none past U+10FFFF) at
// text[at], moving at past it; absent for a malformed sequence, at unchanged.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at);
bool is_valid_utf8(std::string_view text);

// The columns a character takes in a terminal: none for combining marks and zero-width
// characters, two for the wide characters of East Asian scripts, one for the rest (every glyph
// of code page 437 among them).
int column_width(char32_t code_point);

}  // namespace lwt
