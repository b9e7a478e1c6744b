#pragma once
// What stands between the virtual screen and a real terminal (or a test script).

#include <string>

#include "terminal/screen.hpp"

namespace lwt {

// A key as read, with what its character is in the locale's encoding.
struct TypedKey {
  std::string text;  // the key text, as read_key gives it
  // For an ordinary character (a key text of one code page 437 byte): its bytes in the locale's
  // encoding, what a file name typed with it holds on the system; empty when the locale cannot
  // encode it.
  std::string locale_bytes;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the screen as it stands.
  virtual void present(const Screen& screen) = 0;
  // The next key as key text: empty when none is waiting (only when wait is false), one
  // character for an ordinary key (its code page 437 byte, the glyph its cell shows), or NUL
  // plus the scan code for a function or cursor key (F1 59, Home 71, PgUp 73, End 79, PgDn 81).
  // Enter is "\r", Backspace "\b", Esc "\x1b". With wait true it sleeps in the read until a key
  // arrives.
  virtual std::string read_key(bool wait) = 0;
  // The next key as read_key gives it, with its character in the locale's encoding. A terminal
  // that knows its keys only as code page 437 bytes types each byte as itself.
  virtual TypedKey read_typed_key(bool wait) {
    TypedKey key{read_key(wait), {}};
    key.locale_bytes = key.text;
    return key;
  }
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
