#pragma once
// Opening, writing and waiting on destinations that may hold the program up (a FIFO without a
// reader, a printer spooler that does not read, a serial port under flow control), done so that
// the wait is one that an ending signal wakes: descriptors without blocking, and poll() on the
// descriptor and the signal watch together. With no watch (nullptr) the waits are the same but
// only the destination ends them.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "io/posix_file.hpp"

namespace lwt {

class SignalWatch;

void set_non_blocking(int fd);

// open(2) with O_NONBLOCK added, which the descriptor keeps. A FIFO that nobody reads yet is
// waited for: it is opened again every so often until a reader comes.
UniqueFd open_without_blocking(const std::string& name, int flags, mode_t mode,
                               SignalWatch* signals);

// Writes every byte to a descriptor without blocking, waiting in poll() while it takes no more.
void write_all_waiting(int fd, std::string_view bytes, SignalWatch* signals);

// Waits until a terminal device (a serial port) has sent what is queued for it: a close would
// wait for that too, for up to half a minute, and there no signal wakes it.
void drain_terminal_output(int fd, SignalWatch* signals);

// A child process started by the program (the printer spooler), waited for or ended.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid);
  // One that has not been waited for is ended.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits for its end and returns its wait status. Should it have been reaped elsewhere, the
  // status is 0.
  int wait(SignalWatch* signals);
  // Ends it now: SIGTERM, then SIGKILL if it has not gone within a quarter of a second.
  void end() noexcept;

 private:
  // Reaps it if it has ended; true then.
  bool reaped(int& status);

  pid_t pid_;
  UniqueFd pidfd_;  // readable once the process has ended; none on an old kernel
};

}  // namespace lwt
