#include "io/output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/os_errors.hpp"
#include "io/interruptible_io.hpp"
#include "io/posix_file.hpp"
#include "io/record_file.hpp"
#include "io/replacement_file.hpp"
#include "io/signal_watch.hpp"

namespace lwt {

namespace {

// The byte that ends a sequential output file when it is closed.
constexpr std::string_view end_of_file_byte = "\x1A";

// A file written in place, a FIFO, a device or a serial port: every write goes out at once. The
// descriptor does not block; a destination that takes no more is waited for where an ending
// signal wakes the wait.
class DescriptorOutput : public OutputDestination {
 public:
  DescriptorOutput(UniqueFd fd, bool ends_with_end_of_file_byte, SignalWatch* signals)
      : fd_(std::move(fd)),
        ends_with_end_of_file_byte_(ends_with_end_of_file_byte),
        signals_(signals) {}
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;
  // Left without close (an ending signal, an error on the way): what a terminal device still
  // holds is dropped, so that closing it does not wait for a port held back by flow control.
  ~DescriptorOutput() override {
    if (fd_.get() >= 0 && ::isatty(fd_.get()) != 0) ::tcflush(fd_.get(), TCOFLUSH);
  }

  void write(std::string_view bytes) override {
    try {
      write_all_waiting(fd_.get(), bytes, signals_);
    } catch (const ProgramError&) {
      write_failed_ = true;
      throw;
    }
  }

  // After a failed write the end-of-file byte would only fail again.
  void abandon() override {
    if (write_failed_) {
      if (fd_.get() >= 0 && ::isatty(fd_.get()) != 0) ::tcflush(fd_.get(), TCOFLUSH);
      fd_.reset();
    } else {
      close();
    }
  }

  // The descriptor stays here until it is closed, so that the destructor sees a close cut short
  // by a signal; the end-of-file byte is written only once.
  void close() override {
    if (fd_.get() < 0) return;
    if (std::exchange(ends_with_end_of_file_byte_, false))
      write_all_waiting(fd_.get(), end_of_file_byte, signals_);
    drain_terminal_output(fd_.get(), signals_);
    UniqueFd fd = std::move(fd_);
    close_checked(fd);
  }

 private:
  UniqueFd fd_;
  bool ends_with_end_of_file_byte_;
  SignalWatch* signals_;
  bool write_failed_ = false;
};

// A file written beside its name: it takes the old file's place when it is closed complete.
class ReplacementOutput : public OutputDestination {
 public:
  explicit ReplacementOutput(ReplacementFile file) : file_(std::move(file)) {}

  // After a failed write the temporary file is not whole: nothing more goes into it.
  void write(std::string_view bytes) override {
    if (failure_ != 0) raise_error(failure_);
    try {
      file_.write(bytes);
    } catch (const ProgramError& error) {
      failure_ = error.number();
      throw;
    }
  }

  void close() override {
    if (closed_) return;
    closed_ = true;
    if (failure_ != 0) {
      file_.discard();
      raise_error(failure_);
    }
    file_.write(end_of_file_byte);
    file_.commit();
  }

  void abandon() override {
    closed_ = true;
    file_.discard();
  }

 private:
  ReplacementFile file_;
  int failure_ = 0;
  bool closed_ = false;
};

void refuse_never_written(const std::optional<FileIdentity>& file,
                          const std::vector<FileIdentity>& never_write) {
  if (!file) return;
  for (const FileIdentity& kept : never_write) {
    if (kept == *file) raise_error(error_code::disk_write_protected);
  }
}

// A printer: the text goes down a pipe into the system's print spooler, which prints it when
// its input ends. A spooler that does not read, or does not end, is waited for where an ending
// signal wakes the wait.
class SpoolerOutput : public OutputDestination {
 public:
  SpoolerOutput(pid_t pid, UniqueFd pipe, SignalWatch* signals)
      : pipe_(std::move(pipe)), spooler_(pid), signals_(signals) {}
  SpoolerOutput(const SpoolerOutput&) = delete;
  SpoolerOutput& operator=(const SpoolerOutput&) = delete;
  // Left without close (an ending signal, an error on the way), the job is incomplete: the
  // spooler is ended before its input ends, so that it prints nothing (spooler_ goes first).
  ~SpoolerOutput() override = default;

  void write(std::string_view bytes) override { write_all_waiting(pipe_.get(), bytes, signals_); }

  void close() override {
    if (!spooler_.running()) return;
    pipe_.reset();
    const int status = spooler_.wait(signals_);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) raise_error(error_code::device_fault);
  }

  // On the way to an error end the job is incomplete: the spooler is ended before its input
  // ends, so that it prints nothing, and its failure is not reported a second time.
  void abandon() override {
    if (spooler_.running()) spooler_.end();
    pipe_.reset();
  }

 private:
  UniqueFd pipe_;
  ChildProcess spooler_;
  SignalWatch* signals_;
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

void check_spawn_set_up(int result) {
  if (result != 0) raise_errno(result);
}

// Starts the print spooler "lp" (no shell in between) reading from a pipe. The environment
// variable LOGWATCHTALLY_LPTn may name the printer; without it the spooler's default printer
// prints.
std::unique_ptr<OutputDestination> open_spooler(int printer_number, SignalWatch* signals) {
  const std::string variable = "LOGWATCHTALLY_LPT" + std::to_string(printer_number);
  const char* printer = std::getenv(variable.c_str());
  std::string program = "lp";
  std::string destination_option = "-d";
  std::string printer_name = printer != nullptr ? printer : "";
  std::vector<char*> arguments{program.data()};
  if (!printer_name.empty()) {
    arguments.push_back(destination_option.data());
    arguments.push_back(printer_name.data());
  }
  arguments.push_back(nullptr);

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) raise_last_errno();
  UniqueFd read_end(pipe_ends[0]);
  UniqueFd write_end(pipe_ends[1]);
  set_non_blocking(write_end.get());

  // The spooler reads the pipe; what it says goes nowhere, so it cannot write on the screen.
  SpawnActions actions;
  check_spawn_set_up(posix_spawn_file_actions_adddup2(actions.get(), read_end.get(), STDIN_FILENO));
  check_spawn_set_up(
      posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0));
  check_spawn_set_up(posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO));
#ifdef __GLIBC_PREREQ
#if __GLIBC_PREREQ(2, 34)
  check_spawn_set_up(posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));
#endif
#endif

  // The program blocks and ignores signals of its own; the spooler starts with none of that.
  SpawnAttributes attributes;
  sigset_t no_signals;
  sigset_t all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  check_spawn_set_up(posix_spawnattr_setsigmask(attributes.get(), &no_signals));
  check_spawn_set_up(posix_spawnattr_setsigdefault(attributes.get(), &all_signals));
  check_spawn_set_up(
      posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

  pid_t pid = -1;
  const int result = posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(),
                                  arguments.data(), environ);
  if (result == ENOENT) raise_error(error_code::device_unavailable);
  if (result != 0) raise_errno(result);
  read_end.reset();
  return std::make_unique<SpoolerOutput>(pid, std::move(write_end), signals);
}

// A serial port: /dev/ttyS0 for COM1:, /dev/ttyS1 for COM2:, or the device that the environment
// variable LOGWATCHTALLY_COMn names (a USB adapter, say). Opened without waiting for a carrier;
// a port held back by flow control is waited for where an ending signal wakes the wait.
std::unique_ptr<OutputDestination> open_serial_port(int port_number, SignalWatch* signals) {
  const std::string variable = "LOGWATCHTALLY_COM" + std::to_string(port_number);
  const char* named = std::getenv(variable.c_str());
  const std::string path = named != nullptr && *named != '\0'
                               ? std::string(named)
                               : "/dev/ttyS" + std::to_string(port_number - 1);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) raise_error(error_code::device_unavailable);
  return std::make_unique<DescriptorOutput>(std::move(fd), false, signals);
}

// A sequential output file in place: created, or emptied once it is known not to be a file
// that must never be written.
std::unique_ptr<OutputDestination> open_output_file(const std::string& name,
                                                    const std::vector<FileIdentity>& never_write,
                                                    SignalWatch* signals) {
  check_file_name(name);
  UniqueFd fd = open_without_blocking(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666, signals);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) raise_last_errno();
  if (S_ISDIR(status.st_mode)) raise_error(error_code::path_file_access_error);
  refuse_never_written(identity_of(status), never_write);
  if (S_ISREG(status.st_mode) && ::ftruncate(fd.get(), 0) != 0) raise_last_errno();
  return std::make_unique<DescriptorOutput>(std::move(fd), true, signals);
}

// A sequential output file written beside its name, or in place where that cannot be.
std::unique_ptr<OutputDestination> open_replaced_file(const std::string& name,
                                                      const std::vector<FileIdentity>& never_write,
                                                      SignalWatch* signals) {
  check_file_name(name);
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0) {
    // A FIFO or a device under the name takes the text as it comes; a folder is refused there.
    if (!S_ISREG(status.st_mode)) return open_output_file(name, never_write, signals);
    refuse_never_written(identity_of(status), never_write);
  } else if (errno != ENOENT) {
    raise_last_errno();
  }
  std::optional<ReplacementFile> file = ReplacementFile::where_possible(name);
  if (!file) return open_output_file(name, never_write, signals);
  return std::make_unique<ReplacementOutput>(std::move(*file));
}

}  // namespace

std::unique_ptr<OutputDestination> open_output(const std::string& name,
                                               const RecordFile* never_write,
                                               SignalWatch* signals) {
  OutputOptions options;
  if (never_write != nullptr) {
    if (const std::optional<FileIdentity> callers = never_write->identity()) {
      options.never_write.push_back(*callers);
    }
  }
  options.signals = signals;
  return open_output(name, options);
}

std::unique_ptr<OutputDestination> open_output(const std::string& name,
                                               const OutputOptions& options) {
  SignalWatch* const signals = options.signals;
  switch (device_named(name)) {
    case Device::none:
      if (options.file_writing == FileWriting::replaced_when_complete) {
        return open_replaced_file(name, options.never_write, signals);
      }
      return open_output_file(name, options.never_write, signals);
    case Device::screen:  // the report channel prints it on the console
    case Device::keyboard:
    case Device::cassette:
      raise_error(error_code::device_unavailable);
    case Device::com1:
      return open_serial_port(1, signals);
    case Device::com2:
      return open_serial_port(2, signals);
    case Device::lpt1:
      return open_spooler(1, signals);
    case Device::lpt2:
      return open_spooler(2, signals);
    case Device::lpt3:
      return open_spooler(3, signals);
  }
  raise_error(error_code::bad_file_name);
}

void write_file_in_place(const std::string& name, std::string_view bytes) {
  check_plain_file_name(name);
  ReplacementFile file(name);
  file.write(bytes);
  file.write(end_of_file_byte);
  file.commit();
}

}  // namespace lwt
