// Destinations that hold the program up: a FIFO, the print spooler, a serial port. Each wait is
// one that an ending signal wakes (the signal is raised before the wait begins, so that it is
// waiting to be read when the destination stops taking bytes); what such a destination is left
// with once the program leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "io/output.hpp"
#include "io/posix_file.hpp"
#include "io/signal_watch.hpp"
#include "support/disposition.hpp"
#include "support/ending_signal.hpp"
#include "support/environment_variable.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using namespace std::string_literals;
using test::ending_signal_of;
using test::EnvironmentVariable;
using test::IgnoredBrokenPipe;
using test::PseudoTerminal;
using test::TempDir;

// More than a pipe or a terminal takes before its reader reads.
const std::string more_than_a_pipe_holds(4 << 20, 'x');

std::string read_available(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// A FIFO named "pipe" in a scratch folder, and the signal watch of the test.
class FifoDestination : public ::testing::Test {
 protected:
  FifoDestination() {
    if (::mkfifo("pipe", 0600) != 0) throw std::runtime_error("cannot make a FIFO");
  }
  // A reader that is there but reads only when the test says.
  static UniqueFd reader() { return UniqueFd(::open("pipe", O_RDONLY | O_NONBLOCK | O_CLOEXEC)); }

  TempDir folder_;
  SignalWatch watch_;
};

TEST_F(FifoDestination, WaitsForAReaderWhereASignalEndsTheWait) {
  ::raise(SIGTERM);
  EXPECT_EQ(ending_signal_of([&] { open_output("pipe", nullptr, &watch_); }), SIGTERM);
  struct stat status {};
  ASSERT_EQ(::stat("pipe", &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(FifoDestination, AReaderGetsEveryByteAndTheEndOfFileByte) {
  const UniqueFd waiting = reader();
  auto destination = open_output("pipe", nullptr, &watch_);
  destination->write("Line 1\r\n");
  destination->close();
  EXPECT_EQ(read_available(waiting.get()), "Line 1\r\n\x1A");
}

TEST_F(FifoDestination, AReaderThatDoesNotReadIsWaitedForWhereASignalEndsTheWait) {
  const UniqueFd waiting = reader();
  auto destination = open_output("pipe", nullptr, &watch_);
  ::raise(SIGINT);
  EXPECT_EQ(ending_signal_of([&] { destination->write(more_than_a_pipe_holds); }), SIGINT);
  // The bytes that went before are there to read: nothing was lost on the way.
  const std::string taken = read_available(waiting.get());
  EXPECT_FALSE(taken.empty());
  EXPECT_LT(taken.size(), more_than_a_pipe_holds.size());
  EXPECT_EQ(more_than_a_pipe_holds.compare(0, taken.size(), taken), 0);
}

// The fake spooler as "lp", alone on PATH, with what it records in the scratch folder.
class StallingSpooler : public ::testing::Test {
 protected:
  StallingSpooler()
      : bin_((folder_.path() / "bin").string()),
        path_("PATH", bin_),
        record_("FAKE_LP_RECORD", (folder_.path() / "lp").string()),
        stall_("FAKE_LP_STALL", std::nullopt),
        exit_("FAKE_LP_EXIT", std::nullopt),
        quit_("FAKE_LP_QUIT", std::nullopt),
        printer_("LOGWATCHTALLY_LPT1", std::nullopt) {
    std::filesystem::create_directory(bin_);
    std::filesystem::copy_file(LWT_SOURCE_DIR "/tests/support/fake_lp.sh", bin_ + "/lp");
    std::filesystem::permissions(bin_ + "/lp", std::filesystem::perms::owner_all);
  }

  // Its process id, once it has written it.
  pid_t spooler_pid() {
    pollfd nothing{-1, 0, 0};
    for (int tries = 0; tries < 1000; ++tries) {
      if (folder_.exists("lp.pid") && folder_.read("lp.pid").find('\n') != std::string::npos)
        return static_cast<pid_t>(std::stoi(folder_.read("lp.pid")));
      ::poll(&nothing, 1, 10);
    }
    throw std::runtime_error("the spooler did not start");
  }

  // Whether it has gone (its process id no longer names a process).
  static bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

  IgnoredBrokenPipe ignored_;
  TempDir folder_;
  std::string bin_;
  EnvironmentVariable path_, record_, stall_, exit_, quit_, printer_;
};

// A spooler that holds the program up is waited for where a signal ends the wait; then, and
// when the program leaves before the close, the job is incomplete and must not be printed: the
// spooler is ended (before its input ends, where the close has not come yet).
TEST_F(StallingSpooler, OneThatIsLeftIsEndedWithoutPrinting) {
  const std::string half_a_report = "RBBS-PC caller statistics\r\n";
  const struct {
    const char* name;
    std::optional<std::string> stall;
    int signal_number;  // raised before the wait; 0: none
    bool close;         // false: left after writing
    const std::string* text;
  } cases[] = {
      {"never reads", "reading", SIGTERM, false, &more_than_a_pipe_holds},
      {"never ends", "ending", SIGHUP, true, &half_a_report},
      {"left before the close", std::nullopt, 0, false, &half_a_report},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink("lp.pid");
    EnvironmentVariable stall("FAKE_LP_STALL", c.stall);
    SignalWatch watch;
    auto printer = open_output("LPT1:", nullptr, &watch);
    const pid_t pid = spooler_pid();
    if (c.signal_number != 0) ::raise(c.signal_number);
    const int ended_by = ending_signal_of([&] {
      printer->write(*c.text);
      if (c.close) printer->close();
    });
    EXPECT_EQ(ended_by, c.signal_number);
    EXPECT_FALSE(gone(pid));
    printer.reset();
    EXPECT_TRUE(gone(pid));
    EXPECT_FALSE(folder_.exists("lp.done"));
  }
}

TEST_F(StallingSpooler, OneThatEndsOfItselfIsWaitedForAsBefore) {
  SignalWatch watch;
  auto printer = open_output("LPT1:", nullptr, &watch);
  printer->write(more_than_a_pipe_holds);
  printer->close();
  EXPECT_TRUE(folder_.exists("lp.done"));
  EXPECT_EQ(folder_.read("lp.input"), more_than_a_pipe_holds);
}

// A pseudo-terminal stands in for the serial port that LOGWATCHTALLY_COM1 names.
class SerialPort : public ::testing::Test {
 protected:
  SerialPort() : port_("LOGWATCHTALLY_COM1", terminal_.slave_path()) {}

  PseudoTerminal terminal_;
  EnvironmentVariable port_;
};

TEST_F(SerialPort, TheNamedDeviceGetsTheBytesWithoutEndOfFileByte) {
  SignalWatch watch;
  auto port = open_output("com1:", nullptr, &watch);
  port->write("Line 1\r\n");
  port->close();
  EXPECT_EQ(terminal_.received(), "Line 1\r\n");
}

TEST_F(SerialPort, APortHeldBackByFlowControlIsWaitedForWhereASignalEndsTheWait) {
  terminal_.suspend_output_by_ctrl_s();
  SignalWatch watch;
  auto port = open_output("COM1:", nullptr, &watch);
  ::raise(SIGTERM);
  EXPECT_EQ(ending_signal_of([&] { port->write("Line 1\r\n"); }), SIGTERM);
}

}  // namespace
}  // namespace lwt
