/*
 * Turns one typed character into a key: the byte to show and its bytes in the locale. ASCII serves
 * as both unchanged. Beyond it, typed_wide_character encodes and typed_byte decodes, both by the
 * LC_CTYPE locale in force at the call.
 */
#include "terminal/typed_character.hpp"

#include <climits>
#include <cwchar>
#include <string>

#include "base/cp437.hpp"

namespace lwt {

namespace {

bool is_control_glyph(int byte) {
  return byte >= 0 && (byte < 0x20 || byte == 0x7F);
}

// The wide character in the current locale's encoding; empty when the locale has none for it.
std::string locale_bytes_of(wchar_t character) {
  std::string bytes(MB_LEN_MAX, '\0');
  std::mbstate_t state{};
  const std::size_t length = std::wcrtomb(bytes.data(), character, &state);
  if (length == static_cast<std::size_t>(-1)) return {};
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::optional<TypedKey> typed_wide_character(wchar_t character) {
  if (character >= 0 && character < 0x80) {
    const std::string byte(1, static_cast<char>(character));
    return TypedKey{byte, byte};
  }
  const int glyph = cp437_byte(static_cast<char32_t>(character));
  if (is_control_glyph(glyph)) return std::nullopt;
  const auto shown = static_cast<char>(glyph < 0 ? no_glyph_stand_in : glyph);
  return TypedKey{std::string(1, shown), locale_bytes_of(character)};
}

TypedKey typed_byte(unsigned char byte) {
  const std::string as_read(1, static_cast<char>(byte));
  if (byte < 0x80) return TypedKey{as_read, as_read};
  wchar_t character = 0;
  std::mbstate_t state{};
  // A byte that is invalid or incomplete alone keeps its text but gets no locale bytes.
  if (std::mbrtowc(&character, as_read.data(), 1, &state) != 1) return TypedKey{as_read, {}};
  const int glyph = cp437_byte(static_cast<char32_t>(character));
  const auto shown =
      static_cast<char>(glyph < 0 || is_control_glyph(glyph) ? no_glyph_stand_in : glyph);
  return TypedKey{std::string(1, shown), as_read};
}

}  // namespace lwt
