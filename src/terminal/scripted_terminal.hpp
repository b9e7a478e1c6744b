#pragma once
// A terminal for tests: queued keys and typed lines, and the screen it was last shown.

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "terminal/terminal.hpp"

namespace lwt {

// A waiting read found no key left in the script.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the script has no more keys") {}
};

class ScriptedTerminal : public Terminal {
 public:
  // A key typed as its own byte (a code page 437 character, or a function key's text).
  void queue_key(std::string key_text) { keys_.push_back(TypedKey{key_text, key_text}); }
  // A key with its character's bytes in the locale's encoding given apart (empty: the locale
  // has none for it).
  void queue_typed_key(std::string key_text, std::string locale_bytes) {
    keys_.push_back(TypedKey{std::move(key_text), std::move(locale_bytes)});
  }
  // Each character of the text as a key, then Enter.
  void type_line(std::string_view text);
  // Each character of a UTF-8 text as a key typed in a UTF-8 locale (its code page 437 glyph,
  // or the stand-in for one without, with its UTF-8 bytes), then Enter.
  void type_utf8_line(std::string_view utf8);

  void present(const Screen& screen) override;
  std::string read_key(bool wait) override;
  TypedKey read_typed_key(bool wait) override;

  const Screen& last_screen() const { return last_screen_; }
  int present_count() const { return present_count_; }
  std::size_t keys_left() const { return keys_.size(); }

 private:
  std::deque<TypedKey> keys_;
  std::string last_locale_bytes_;  // of the key read_key gave last
  Screen last_screen_;
  int present_count_ = 0;
};

}  // namespace lwt
