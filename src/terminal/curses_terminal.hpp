#pragma once
// The real terminal, through ncursesw: draws the virtual screen and decodes the keys. The only
// code that knows about curses.

#include <memory>
#include <string>

#include "io/signal_watch.hpp"
#include "terminal/terminal.hpp"

namespace lwt {

// One curses session for the life of the object. The constructor takes over the terminal
// (throwing std::runtime_error when standard input and output are not a usable terminal); the
// destructor gives it back exactly as it was, cursor shown, output suspended by Ctrl-S resumed.
// The signals come from the watch, which must outlive the terminal: an ending signal leaves
// read_key or present as EndingSignal (a terminal that has gone away as SIGHUP); SIGWINCH
// resizes, SIGCONT (after a stop) sets the terminal modes again and redraws the screen, at once,
// whatever the program is waiting on. Waiting for a key sleeps in poll().
//
// The 80x25 screen is drawn at the top left; whatever lies right of it and below it shows the
// border colour. A terminal smaller than 80x25 shows a notice instead until it is made larger.
class CursesTerminal final : public Terminal {
 public:
  explicit CursesTerminal(SignalWatch& signals);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void present(const Screen& screen) override;
  std::string read_key(bool wait) override;
  // An ordinary character comes with its bytes in the locale's encoding: a character without a
  // code page 437 glyph shows as a stand-in and is typed as it is; one the locale cannot
  // encode (a byte that is no character in it) is typed as nothing that can be stored.
  TypedKey read_typed_key(bool wait) override;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace lwt
