#include "batch/standard_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/error.hpp"
#include "batch/output_file.hpp"
#include "io/posix_file.hpp"
#include "io/signal_watch.hpp"

namespace lwt {

namespace {

// How many bytes standard output takes once poll has found it ready, without waiting for its
// reader: a regular file all of them; a pipe the pages it has free, less one (its last page
// may be partly filled), and at least PIPE_BUF; anything else PIPE_BUF.
std::size_t room_without_waiting(int fd, std::size_t wanted) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return wanted;
  constexpr int page = 4096;
  const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
  int unread = 0;
  if (capacity <= 0 || ::ioctl(fd, FIONREAD, &unread) != 0 || unread < 0) return PIPE_BUF;
  const int free_pages = capacity / page - (unread + page - 1) / page - 1;
  return std::max<std::size_t>(PIPE_BUF, static_cast<std::size_t>(std::max(free_pages, 0)) * page);
}

}  // namespace

void StandardOutput::grow_pipe() {
  pipe_grown_ = true;
  struct stat status {};
  if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  // A pipe that cannot be grown (the system's limit for its user) stays as it is.
  if (::fcntl(STDOUT_FILENO, F_GETPIPE_SZ) < pipe_bytes) {
    (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, pipe_bytes);
  }
}

void StandardOutput::flush() {
  try {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      wait_for(&signals_, STDOUT_FILENO, POLLOUT, -1);
      const std::size_t part =
          std::min(rest.size(), room_without_waiting(STDOUT_FILENO, rest.size()));
      write_all(STDOUT_FILENO, rest.substr(0, part));
      rest.remove_prefix(part);
    }
  } catch (const ProgramError& failure) {
    broken_pipe_ = failure.system_error() == EPIPE;
    throw OutputFileError(failure.system_error() != 0 ? std::strerror(failure.system_error())
                                                      : "cannot be written");
  }
  buffer_.clear();
}

}  // namespace lwt
