// The signal watch: which signals it holds back and reads, what it hands to its listener, the
// handler that lets an ending signal through while the terminal is written, and the waits that
// the signals wake.

#include "io/signal_watch.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include "io/posix_file.hpp"
#include "support/disposition.hpp"
#include "support/ending_signal.hpp"
#include "support/pseudo_terminal.hpp"

namespace lwt {
namespace {

using test::Disposition;
using test::ending_signal_of;
using test::PseudoTerminal;

bool blocked(int signal_number) {
  sigset_t mask;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal_number) == 1;
}

bool pending(int signal_number) {
  sigset_t set;
  ::sigpending(&set);
  return sigismember(&set, signal_number) == 1;
}

struct Recorder final : SignalWatch::Listener {
  void on_signal(int signal_number) override { seen.push_back(signal_number); }
  std::vector<int> seen;
};

TEST(SignalWatch, EverySignalWhoseDefaultEndsTheProgramIsReadAsItsNumber) {
  const Disposition pipe_default(SIGPIPE, SIG_DFL);
  const int signals[] = {SIGHUP,    SIGINT,    SIGQUIT,  SIGTERM,      SIGUSR1, SIGUSR2,
                         SIGALRM,   SIGVTALRM, SIGPROF,  SIGXCPU,      SIGIO,   SIGPWR,
                         SIGSTKFLT, SIGPIPE,   SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
  sigset_t mask_before;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask_before);
  for (const int signal_number : signals) {
    SCOPED_TRACE(signal_number);
    SignalWatch watch;
    EXPECT_NO_THROW(watch.check());  // nothing has come yet
    ::raise(signal_number);
    EXPECT_EQ(ending_signal_of([&] { watch.check(); }), signal_number);
    EXPECT_NO_THROW(watch.check());  // taken once
  }
  sigset_t mask_after;
  ::sigprocmask(SIG_BLOCK, nullptr, &mask_after);
  for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
    EXPECT_EQ(sigismember(&mask_after, signal_number), sigismember(&mask_before, signal_number))
        << signal_number;
  }
}

// What the synchronous signals do is left to their defaults and to the sanitizers.
TEST(SignalWatch, SynchronousSignalsAndIgnoredPipeAreLeftAsTheyAre) {
  const Disposition pipe_ignored(SIGPIPE, SIG_IGN);
  const int left_alone[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,
                            SIGSYS,  SIGXFSZ, SIGPIPE, SIGTSTP, SIGCHLD};
  std::vector<void (*)(int)> handlers_before;
  for (const int signal_number : left_alone) {
    struct sigaction action {};
    ::sigaction(signal_number, nullptr, &action);
    handlers_before.push_back(action.sa_handler);
  }
  SignalWatch watch;
  for (std::size_t i = 0; i < std::size(left_alone); ++i) {
    EXPECT_FALSE(blocked(left_alone[i])) << left_alone[i];
    struct sigaction action {};
    ::sigaction(left_alone[i], nullptr, &action);
    EXPECT_EQ(action.sa_handler, handlers_before[i]) << left_alone[i];
  }
  // An ignored SIGPIPE is discarded: a reader that went away shows as a failed write.
  ::raise(SIGPIPE);
  EXPECT_EQ(ending_signal_of([&] { watch.check(); }), 0);
}

TEST(SignalWatch, WindowChangeAndContinueGoToTheListenerAndEndNothing) {
  SignalWatch watch;
  Recorder recorder;
  watch.listen(&recorder);
  ::raise(SIGWINCH);
  ::raise(SIGCONT);
  EXPECT_EQ(ending_signal_of([&] { watch.check(); }), 0);
  EXPECT_EQ(recorder.seen, (std::vector<int>{SIGCONT, SIGWINCH}));

  // With no listener they are dropped.
  watch.listen(nullptr);
  ::raise(SIGWINCH);
  EXPECT_EQ(ending_signal_of([&] { watch.check(); }), 0);
  EXPECT_EQ(recorder.seen.size(), 2u);

  // An ending signal behind them still ends.
  watch.listen(&recorder);
  ::raise(SIGWINCH);
  ::raise(SIGTERM);
  EXPECT_EQ(ending_signal_of([&] { watch.check(); }), SIGTERM);
}

// The handler takes the signal while the terminal is written; it must still be read afterwards,
// and the signals must be held back again once the writing is over.
TEST(SignalWatch, ASignalThatArrivesWhileTheTerminalIsWrittenIsReadAfterwards) {
  SignalWatch watch;
  {
    const SignalWatch::TerminalWriting writing(watch);
    EXPECT_FALSE(blocked(SIGUSR1));
    EXPECT_FALSE(blocked(SIGTERM));
    ::raise(SIGUSR1);  // delivered to the handler at once
    EXPECT_TRUE(blocked(SIGUSR1));
    EXPECT_TRUE(pending(SIGUSR1));
    EXPECT_FALSE(blocked(SIGTERM));
  }
  EXPECT_TRUE(blocked(SIGTERM));
  EXPECT_TRUE(blocked(SIGWINCH));
  EXPECT_EQ(ending_signal_of([&] { watch.check(); }), SIGUSR1);
}

// Standard output on a pseudo-terminal whose output a typed Ctrl-S has suspended: the write
// waits until the handler of an ending signal resumes it.
TEST(SignalWatch, TheHandlerResumesOutputSuspendedByCtrlS) {
  PseudoTerminal terminal;
  terminal.suspend_output_by_ctrl_s();

  std::fflush(stdout);
  UniqueFd saved_stdout(::dup(STDOUT_FILENO));
  ASSERT_GE(saved_stdout.get(), 0);
  ASSERT_EQ(::dup2(terminal.slave(), STDOUT_FILENO), STDOUT_FILENO);
  // Nothing is checked until standard output is back, where a failure can be written.
  SignalWatch watch;
  const ssize_t while_suspended = ::write(STDOUT_FILENO, "a", 1);
  const int error_while_suspended = errno;
  {
    const SignalWatch::TerminalWriting writing(watch);
    ::raise(SIGTERM);
  }
  const ssize_t after_signal = ::write(STDOUT_FILENO, "b", 1);
  ::dup2(saved_stdout.get(), STDOUT_FILENO);

  EXPECT_EQ(while_suspended, -1);
  EXPECT_EQ(error_while_suspended, EAGAIN);
  EXPECT_EQ(after_signal, 1);
  EXPECT_EQ(terminal.received(), "b");
  EXPECT_EQ(ending_signal_of([&] { watch.check(); }), SIGTERM);
}

TEST(WaitFor, SignalsWakeAWaitOnADescriptorThatStaysQuiet) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);
  SignalWatch watch;
  Recorder recorder;
  watch.listen(&recorder);

  ::raise(SIGHUP);
  EXPECT_EQ(ending_signal_of([&] { wait_for(&watch, read_end.get(), POLLIN, -1); }), SIGHUP);
  // A window change is handed on and ends the wait, with nothing ready.
  ::raise(SIGWINCH);
  EXPECT_EQ(wait_for(&watch, read_end.get(), POLLIN, -1), 0);
  EXPECT_EQ(recorder.seen, std::vector<int>{SIGWINCH});
  // Without signals, the descriptor ends it.
  ASSERT_EQ(::write(write_end.get(), "x", 1), 1);
  EXPECT_EQ(wait_for(&watch, read_end.get(), POLLIN, -1), POLLIN);
  EXPECT_EQ(wait_for(nullptr, read_end.get(), POLLIN, -1), POLLIN);
  // A time limit ends a wait on nothing.
  EXPECT_EQ(wait_for(&watch, -1, 0, 1), 0);
}

}  // namespace
}  // namespace lwt
