/*
 * Plays queued keys back in order and records what it is shown. The type_ methods fill the queue,
 * and the reads empty it from the front. read_key leaves the key's locale bytes in a member, where
 * read_typed_key collects them.
 */
#include "terminal/scripted_terminal.hpp"

#include <cstdint>

#include "base/cp437.hpp"
#include "terminal/typed_character.hpp"

namespace lwt {

void ScriptedTerminal::type_line(std::string_view text) {
  for (const char c : text) queue_key(std::string(1, c));
  queue_key(key::enter);
}

void ScriptedTerminal::type_utf8_line(std::string_view utf8) {
  std::size_t position = 0;
  while (position < utf8.size()) {
    const auto lead = static_cast<std::uint8_t>(utf8[position]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view bytes = utf8.substr(position, length);
    // The mask strips the length bits of the lead byte: E2 86 90 has length 3, mask 0x0F, and
    // grows from 2 through 0x86 to 0x2190.
    char32_t code_point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < bytes.size(); ++k) {
      code_point = (code_point << 6) | (static_cast<std::uint8_t>(bytes[k]) & 0x3F);
    }
    const int glyph = cp437_byte(code_point);
    const auto shown = static_cast<char>(glyph < 0 ? no_glyph_stand_in : glyph);
    queue_typed_key(std::string(1, shown), std::string(bytes));
    position += length;
  }
  queue_key(key::enter);
}

void ScriptedTerminal::present(const Screen& screen) {
  last_screen_ = screen;
  ++present_count_;
}

std::string ScriptedTerminal::read_key(bool wait) {
  // Cleared first, so that an empty or throwing read leaves no bytes of an earlier key.
  last_locale_bytes_.clear();
  if (keys_.empty()) {
    if (wait) throw ScriptExhausted();
    return {};
  }
  TypedKey key = std::move(keys_.front());
  keys_.pop_front();
  last_locale_bytes_ = std::move(key.locale_bytes);
  return key.text;
}

// Through read_key, so that a test terminal built on this one sees every key read.
TypedKey ScriptedTerminal::read_typed_key(bool wait) {
  // Must come before the return: this call sets the bytes moved out there.
  std::string text = read_key(wait);
  return TypedKey{std::move(text), std::move(last_locale_bytes_)};
}

}  // namespace lwt
