#pragma once
// What stands between the virtual screen and a real terminal (or a test script).

#include <string>

#include "terminal/screen.hpp"

namespace lwt {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the screen as it stands.
  virtual void present(const Screen& screen) = 0;
  // The next key as key text: empty when none is waiting (only when wait is false), one
  // character for an ordinary key, or NUL plus the scan code for a function or cursor key
  // (F1 59, Home 71, PgUp 73, End 79, PgDn 81). Enter is "\r", Backspace "\b", Esc "\x1b".
  // With wait true it sleeps in the read until a key arrives.
  virtual std::string read_key(bool wait) = 0;
};

// Key texts of the extended keys.
namespace key {
inline const std::string f1{'\0', ';'};
inline const std::string home{'\0', 'G'};
inline const std::string page_up{'\0', 'I'};
inline const std::string end{'\0', 'O'};
inline const std::string page_down{'\0', 'Q'};
inline const std::string escape{"\x1b"};
inline const std::string enter{"\r"};
inline const std::string backspace{"\b"};
}  // namespace key

}  // namespace lwt
