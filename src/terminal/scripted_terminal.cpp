#include "terminal/scripted_terminal.hpp"

namespace lwt {

void ScriptedTerminal::type_line(std::string_view text) {
  for (const char c : text) keys_.emplace_back(1, c);
  keys_.push_back(key::enter);
}

void ScriptedTerminal::present(const Screen& screen) {
  last_screen_ = screen;
  ++present_count_;
}

std::string ScriptedTerminal::read_key(bool wait) {
  if (keys_.empty()) {
    if (wait) throw ScriptExhausted();
    return {};
  }
  std::string key_text = std::move(keys_.front());
  keys_.pop_front();
  return key_text;
}

}  // namespace lwt
