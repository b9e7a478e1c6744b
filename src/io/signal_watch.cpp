#include "io/signal_watch.hpp"

#include <poll.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "base/os_errors.hpp"

namespace lwt {

namespace {

// The signals whose default ends the process and that come from outside, not from the
// instruction the program runs. SIGPIPE is added only where it is not ignored: the program
// ignores it so that a spooler that went away shows as a failed write.
constexpr int fixed_ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                                        SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                        SIGIO,   SIGPWR,  SIGSTKFLT};

bool ignored(int signal_number) {
  struct sigaction action {};
  return ::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// Runs only between TerminalWriting's opening and closing, when an ending signal arrives while
// the terminal may be stopped by Ctrl-S. It keeps nothing of its own (no variable outside the
// handler is touched, so none has to be global): it resumes the terminal's output, so that the
// write that waits for it goes on, and makes the signal pending again, blocked from the moment
// the handler returns (the mask the system restores then is the one in the context), so that
// check() reads it from the descriptor like any other. Everything it calls is async-signal-safe.
extern "C" void resume_output_and_hold_back(int signal_number, siginfo_t*, void* context) {
  const int saved_errno = errno;
  resume_terminal_output(STDOUT_FILENO);
  sigaddset(&static_cast<ucontext_t*>(context)->uc_sigmask, signal_number);
  ::raise(signal_number);
  errno = saved_errno;
}

}  // namespace

// TCOON alone resumes only what TCOOFF suspended: output suspended by a typed Ctrl-S is resumed by
// suspending it that way first.
void resume_terminal_output(int fd) {
  ::tcflow(fd, TCOOFF);
  ::tcflow(fd, TCOON);
}

SignalWatch::SignalWatch(InheritedIgnores inherited) {
  const bool leave_ignored = inherited == InheritedIgnores::left_ignored;
  const auto add = [&](int signal_number) {
    if (!(leave_ignored && ignored(signal_number))) sigaddset(&ending_, signal_number);
  };
  sigemptyset(&ending_);
  for (const int signal_number : fixed_ending_signals) add(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) add(signal_number);
  if (!ignored(SIGPIPE)) sigaddset(&ending_, SIGPIPE);
  watched_ = ending_;
  sigaddset(&watched_, SIGWINCH);
  sigaddset(&watched_, SIGCONT);

  if (::sigprocmask(SIG_BLOCK, &watched_, &previous_mask_) != 0)
    throw std::runtime_error("cannot hold back the signals");
  struct sigaction action {};
  action.sa_sigaction = resume_output_and_hold_back;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  action.sa_mask = ending_;
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    if (sigismember(&ending_, signal_number) != 1) continue;
    struct sigaction previous {};
    if (::sigaction(signal_number, &action, &previous) == 0)
      previous_actions_.emplace_back(signal_number, previous);
  }
  fd_ = ::signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    for (const auto& [signal_number, previous] : previous_actions_)
      ::sigaction(signal_number, &previous, nullptr);
    ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
    throw std::runtime_error("cannot read the signals");
  }
}

SignalWatch::~SignalWatch() {
  ::close(fd_);
  for (const auto& [signal_number, previous] : previous_actions_)
    ::sigaction(signal_number, &previous, nullptr);
  ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void SignalWatch::check() {
  for (;;) {
    signalfd_siginfo info;
    const ssize_t n = ::read(fd_, &info, sizeof info);
    if (n != static_cast<ssize_t>(sizeof info)) return;
    const int signal_number = static_cast<int>(info.ssi_signo);
    if (keyboard_lent_ &&
        (signal_number == SIGINT || signal_number == SIGQUIT || signal_number == SIGPIPE)) {
      continue;
    }
    if (sigismember(&ending_, signal_number) == 1) throw EndingSignal(signal_number);
    if (listener_ != nullptr) listener_->on_signal(signal_number);
  }
}

SignalWatch::TerminalWriting::TerminalWriting(SignalWatch& watch) : watch_(watch) {
  ::sigprocmask(SIG_UNBLOCK, &watch_.ending_, nullptr);
}

SignalWatch::TerminalWriting::~TerminalWriting() {
  ::sigprocmask(SIG_BLOCK, &watch_.ending_, nullptr);
}

short wait_for(SignalWatch* signals, int fd, short events, int timeout_ms) {
  pollfd waiting[2] = {{fd, events, 0}, {signals != nullptr ? signals->fd() : -1, POLLIN, 0}};
  if (::poll(waiting, 2, timeout_ms) < 0 && errno != EINTR) raise_errno(errno);
  if (signals != nullptr && (waiting[1].revents & POLLIN) != 0) signals->check();
  return waiting[0].revents;
}

}  // namespace lwt
