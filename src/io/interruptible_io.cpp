#include "io/interruptible_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "base/error.hpp"
#include "io/signal_watch.hpp"

namespace lwt {

namespace {

// How often a FIFO without a reader is opened again, and a serial port's queue looked at.
constexpr int look_again_ms = 100;
// How long a spooler that is ended may take to go after SIGTERM before it gets SIGKILL.
constexpr auto end_grace = std::chrono::milliseconds(250);

bool is_fifo(const std::string& name) {
  struct stat status {};
  return ::stat(name.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

void set_non_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) raise_last_errno();
}

UniqueFd open_without_blocking(const std::string& name, int flags, mode_t mode,
                               SignalWatch* signals) {
  for (;;) {
    UniqueFd fd(::open(name.c_str(), flags | O_NONBLOCK, mode));
    if (fd.get() >= 0) return fd;
    // Without waiting, a FIFO that no one has opened for reading refuses a writer with ENXIO.
    if (errno != ENXIO || !is_fifo(name)) raise_last_errno();
    wait_for(signals, -1, 0, look_again_ms);
  }
}

void write_all_waiting(int fd, std::string_view bytes, SignalWatch* signals) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        wait_for(signals, fd, POLLOUT, -1);
        continue;
      }
      raise_last_errno();
    }
    if (written == 0) raise_error(error_code::device_io_error);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void drain_terminal_output(int fd, SignalWatch* signals) {
  if (::isatty(fd) == 0) return;
  int queued = 0;
  while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) wait_for(signals, -1, 0, look_again_ms);
}

ChildProcess::ChildProcess(pid_t pid) : pid_(pid), pidfd_(open_pidfd(pid)) {}

ChildProcess::~ChildProcess() {
  if (running()) end();
}

bool ChildProcess::reaped(int& status) {
  const pid_t result = ::waitpid(pid_, &status, WNOHANG);
  if (result == 0 || (result < 0 && errno == EINTR)) return false;
  if (result < 0) status = 0;  // reaped elsewhere: nothing says it failed
  pid_ = -1;
  pidfd_.reset();
  return true;
}

int ChildProcess::wait(SignalWatch* signals) {
  int status = 0;
  while (running() && !reaped(status)) {
    // Without a process descriptor, looked at again every so often.
    wait_for(signals, pidfd_.get(), POLLIN, pidfd_.get() >= 0 ? -1 : look_again_ms);
  }
  return status;
}

void ChildProcess::end() noexcept {
  if (!running()) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + end_grace;
  int status = 0;
  while (!reaped(status)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
      pidfd_.reset();
      return;
    }
    pollfd ended = {pidfd_.get(), POLLIN, 0};
    ::poll(&ended, 1, pidfd_.get() >= 0 ? static_cast<int>(left.count()) : 10);
  }
}

}  // namespace lwt
