#pragma once
// The real terminal, through ncursesw: draws the virtual screen and decodes the keys. The only
// code that knows about curses.

#include <exception>
#include <memory>
#include <string>

#include "terminal/terminal.hpp"

namespace lwt {

// SIGINT, SIGTERM or SIGHUP arrived while the program ran. Thrown out of read_key or present,
// so that every owner on the way is unwound and the terminal restored; main catches it once
// the terminal is gone and ends with status 128 + the signal number.
class TerminalSignal : public std::exception {
 public:
  explicit TerminalSignal(int signal_number) : signal_number_(signal_number) {}
  int signal_number() const { return signal_number_; }
  const char* what() const noexcept override { return "ended by a signal"; }

 private:
  int signal_number_;
};

// One curses session for the life of the object. The constructor takes over the terminal
// (throwing std::runtime_error when standard input and output are not a usable terminal); the
// destructor gives it back exactly as it was, cursor shown. The signals that end the program
// and SIGWINCH are blocked while the object lives and read from a signal descriptor, so no
// signal handler is needed and waiting for a key sleeps in poll().
//
// The 80x25 screen is drawn at the top left; whatever lies right of it and below it shows the
// border colour. A terminal smaller than 80x25 shows a notice instead until it is made larger.
class CursesTerminal final : public Terminal {
 public:
  CursesTerminal();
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
