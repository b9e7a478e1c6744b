#pragma once
// The asynchronous signals that end the program, and the two that the terminal answers (a window
// that changed its size, a continue after a stop), held back and read from a descriptor, so that
// every wait of the program (a key, a destination, a spooler) can be woken by them.

#include <signal.h>

#include <exception>
#include <utility>
#include <vector>

namespace lwt {

// A signal whose default would end the process arrived. Thrown out of the wait that noticed it,
// so that every owner on the way is unwound (the terminal restored, a temporary file removed, a
// spooler's incomplete job ended); main catches it and ends with status 128 + the signal number.
class EndingSignal : public std::exception {
 public:
  explicit EndingSignal(int signal_number) : signal_number_(signal_number) {}
  int signal_number() const { return signal_number_; }
  const char* what() const noexcept override { return "ended by a signal"; }

 private:
  int signal_number_;
};

// While the object lives, the ending signals (HUP, INT, QUIT, TERM, USR1, USR2, ALRM, VTALRM,
// PROF, XCPU, IO, PWR, STKFLT, the real-time signals, and PIPE when it is not ignored) and
// SIGWINCH and SIGCONT are blocked and read from fd(). The synchronous signals (SEGV, BUS, FPE,
// ILL, ABRT, TRAP, SYS) keep their defaults. The destructor puts back the signal mask and the
// handlers it found; a signal still pending is then delivered as it would have been.
//
// One object per process, made by main before the terminal (tests make their own).
class SignalWatch {
 public:
  // Told of SIGWINCH and SIGCONT: the terminal redraws.
  class Listener {
   public:
    virtual void on_signal(int signal_number) = 0;

   protected:
    ~Listener() = default;
  };

  // An ending signal that the process was started with ignored (by nohup, or as a background
  // job of a shell without job control): taken as any other, or left ignored, as a program run
  // unattended must leave it (a batch run under nohup outlives the hangup).
  enum class InheritedIgnores { taken, left_ignored };

  explicit SignalWatch(InheritedIgnores inherited = InheritedIgnores::taken);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable when a signal is waiting to be taken by check().
  int fd() const { return fd_; }
  // Where SIGWINCH and SIGCONT go; nullptr drops them.
  void listen(Listener* listener) { listener_ = listener; }

  // Takes every signal that has arrived: SIGWINCH and SIGCONT go to the listener; an ending
  // signal throws EndingSignal.
  void check();

  // Writes to the terminal may block in the system (output suspended by Ctrl-S), where a held
  // back signal cannot wake them. While this object lives, the ending signals are let through to
  // a handler that resumes the terminal's output and holds the signal back again for check().
  class TerminalWriting {
   public:
    explicit TerminalWriting(SignalWatch& watch);
    ~TerminalWriting();
    TerminalWriting(const TerminalWriting&) = delete;
    TerminalWriting& operator=(const TerminalWriting&) = delete;

   private:
    SignalWatch& watch_;
  };

  // While a program started in the foreground of the terminal (a pager) has the keyboard, the
  // keys' signals (INT and QUIT, sent to the whole group) are its own to answer, and a pipe to
  // it that it has closed is not an end: while this object lives, check() drops INT, QUIT and
  // PIPE. The other ending signals still end the run.
  class KeyboardLent {
   public:
    explicit KeyboardLent(SignalWatch& watch) : watch_(watch) { watch_.keyboard_lent_ = true; }
    ~KeyboardLent() { watch_.keyboard_lent_ = false; }
    KeyboardLent(const KeyboardLent&) = delete;
    KeyboardLent& operator=(const KeyboardLent&) = delete;

   private:
    SignalWatch& watch_;
  };

 private:
  sigset_t ending_;   // the signals that end the program
  sigset_t watched_;  // those and SIGWINCH, SIGCONT
  sigset_t previous_mask_;
  std::vector<std::pair<int, struct sigaction>> previous_actions_;
  int fd_ = -1;
  Listener* listener_ = nullptr;
  bool keyboard_lent_ = false;
};

// Resumes the output of a terminal that Ctrl-S (or TCOOFF) has suspended; nothing when it is
// not suspended or not a terminal. Async-signal-safe.
void resume_terminal_output(int fd);

// Waits until fd (ignored when negative) has one of events, or timeout_ms has passed (-1: no
// limit), waking for the signals of the watch (none when it is nullptr). An ending signal throws
// EndingSignal; SIGWINCH and SIGCONT are handed on by check() and end the wait early. Returns
// the events of fd, 0 when none.
short wait_for(SignalWatch* signals, int fd, short events, int timeout_ms);

}  // namespace lwt
