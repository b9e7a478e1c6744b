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
  void queue_key(std::string key_text) { keys_.push_back(std::move(key_text)); }
  // Each character of the text as a key, then Enter.
  void type_line(std::string_view text);

  void present(const Screen& screen) override;
  std::string read_key(bool wait) override;

  const Screen& last_screen() const { return last_screen_; }
  int present_count() const { return present_count_; }
  std::size_t keys_left() const { return keys_.size(); }

 private:
  std::deque<std::string> keys_;
  Screen last_screen_;
  int present_count_ = 0;
};

}  // namespace lwt
