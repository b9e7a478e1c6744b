#include "control/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "errors/error.hpp"
#include "errors/os_errors.hpp"

namespace lwt {

namespace {

constexpr std::size_t input_buffer_size = 64 * 1024;
// Records per block of the backward buffer: 64 KiB, one pread per 1024 records of the scan.
constexpr std::int64_t block_record_count = 1024;
// The highest record number whose offset still fits a file offset.
constexpr std::int64_t highest_record_number =
    std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(RecordFile::record_length);
// The byte that ends a sequential output file when it is closed.
constexpr std::string_view end_of_file_byte = "\x1A";

struct DeviceName {
  std::string_view name;
  Device device;
};

constexpr DeviceName device_names[] = {
    {"SCRN:", Device::screen}, {"KYBD:", Device::keyboard}, {"CAS1:", Device::cassette},
    {"COM1:", Device::com1},   {"COM2:", Device::com2},     {"LPT1:", Device::lpt1},
    {"LPT2:", Device::lpt2},   {"LPT3:", Device::lpt3},
};

char upper_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_without_case(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upper_case(name[i]) != upper[i]) return false;
  }
  return true;
}

[[noreturn]] void raise_last_errno() {
  raise_errno(errno);
}

// A file name the system can be given: not empty, and no NUL inside it (the system would
// take only the part in front of it and open another file).
void check_file_name(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) {
    raise_error(error_code::bad_file_name);
  }
}

// A name that must be a file: a device name is a bad file name here.
void check_plain_file_name(const std::string& name) {
  check_file_name(name);
  if (device_named(name) != Device::none) raise_error(error_code::bad_file_name);
}

// An open descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Closes a descriptor whose close may report lost data (a file on a full or failing disk).
// Linux has closed the descriptor even when close reports EINTR.
void close_checked(UniqueFd& fd) {
  if (::close(fd.release()) != 0 && errno != EINTR) raise_last_errno();
}

void clear_non_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) raise_last_errno();
}

// Writes every byte at once, so a destination that fails keeps what went before.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      raise_last_errno();
    }
    if (written == 0) raise_error(error_code::device_io_error);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Opens a regular file for reading. It is opened without waiting, so that a FIFO or a device
// under the name cannot hold the program up, and refused unless it is a regular file.
UniqueFd open_regular_for_reading(const std::string& name, struct stat& status) {
  UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) raise_last_errno();
  if (::fstat(fd.get(), &status) != 0) raise_last_errno();
  if (!S_ISREG(status.st_mode)) raise_error(error_code::path_file_access_error);
  clear_non_blocking(fd.get());
  return fd;
}

// Reads size bytes from offset; what lies beyond the end of the file reads as NUL bytes.
void read_block(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      raise_last_errno();
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  std::fill(buffer + done, buffer + size, '\0');
}

// A file or serial port: every write goes out at once.
class DescriptorOutput : public OutputDestination {
 public:
  DescriptorOutput(UniqueFd fd, bool ends_with_end_of_file_byte)
      : fd_(std::move(fd)), ends_with_end_of_file_byte_(ends_with_end_of_file_byte) {}

  void write(std::string_view bytes) override { write_all(fd_.get(), bytes); }

  void close() override {
    if (fd_.get() < 0) return;
    UniqueFd fd = std::move(fd_);
    if (ends_with_end_of_file_byte_) write_all(fd.get(), end_of_file_byte);
    close_checked(fd);
  }

 private:
  UniqueFd fd_;
  bool ends_with_end_of_file_byte_;
};

// A printer: the text goes down a pipe into the system's print spooler, which prints it when
// its input ends.
class SpoolerOutput : public OutputDestination {
 public:
  SpoolerOutput(pid_t pid, UniqueFd pipe) : pid_(pid), pipe_(std::move(pipe)) {}
  SpoolerOutput(const SpoolerOutput&) = delete;
  SpoolerOutput& operator=(const SpoolerOutput&) = delete;
  ~SpoolerOutput() override {
    pipe_.reset();
    if (pid_ > 0) wait_for_spooler();
  }

  void write(std::string_view bytes) override { write_all(pipe_.get(), bytes); }

  void close() override {
    if (pid_ <= 0) return;
    pipe_.reset();
    const int status = wait_for_spooler();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) raise_error(error_code::device_fault);
  }

 private:
  // The spooler's exit status. Should it have been reaped elsewhere, nothing says it failed.
  int wait_for_spooler() {
    const pid_t pid = std::exchange(pid_, -1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return 0;
    }
    return status;
  }

  pid_t pid_;
  UniqueFd pipe_;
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
std::unique_ptr<OutputDestination> open_spooler(int printer_number) {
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
  return std::make_unique<SpoolerOutput>(pid, std::move(write_end));
}

// A serial port, opened without waiting for a carrier and then written to with waiting.
std::unique_ptr<OutputDestination> open_serial_port(const char* path) {
  UniqueFd fd(::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) raise_error(error_code::device_unavailable);
  clear_non_blocking(fd.get());
  return std::make_unique<DescriptorOutput>(std::move(fd), false);
}

// A sequential output file: created, or emptied once it is known not to be the file that
// must never be written.
std::unique_ptr<OutputDestination> open_output_file(const std::string& name,
                                                    const RecordFile* never_write) {
  check_file_name(name);
  UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) raise_last_errno();
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) raise_last_errno();
  if (S_ISDIR(status.st_mode)) raise_error(error_code::path_file_access_error);
  if (never_write != nullptr && never_write->is_same_file(fd.get())) {
    raise_error(error_code::disk_write_protected);
  }
  if (S_ISREG(status.st_mode) && ::ftruncate(fd.get(), 0) != 0) raise_last_errno();
  return std::make_unique<DescriptorOutput>(std::move(fd), true);
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

Device device_named(std::string_view name) {
  for (const DeviceName& entry : device_names) {
    if (same_without_case(name, entry.name)) return entry.device;
  }
  return Device::none;
}

// ---- SequentialInput ----

SequentialInput SequentialInput::open(const std::string& name) {
  check_plain_file_name(name);
  struct stat status {};
  UniqueFd fd = open_regular_for_reading(name, status);
  SequentialInput input;
  input.fd_ = fd.release();
  return input;
}

SequentialInput SequentialInput::from_bytes(std::string bytes) {
  SequentialInput input;
  input.buffer_ = std::move(bytes);
  return input;
}

SequentialInput::SequentialInput(SequentialInput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)),
      position_(std::exchange(other.position_, 0)),
      at_end_(std::exchange(other.at_end_, true)) {
  other.buffer_.clear();
}

SequentialInput& SequentialInput::operator=(SequentialInput&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
    other.buffer_.clear();
    position_ = std::exchange(other.position_, 0);
    at_end_ = std::exchange(other.at_end_, true);
  }
  return *this;
}

SequentialInput::~SequentialInput() {
  close();
}

int SequentialInput::get() {
  if (position_ >= buffer_.size() && !fill()) return -1;
  return static_cast<unsigned char>(buffer_[position_++]);
}

int SequentialInput::peek() {
  if (position_ >= buffer_.size() && !fill()) return -1;
  return static_cast<unsigned char>(buffer_[position_]);
}

void SequentialInput::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  position_ = 0;
  at_end_ = true;
}

bool SequentialInput::fill() {
  buffer_.clear();
  position_ = 0;
  if (at_end_ || fd_ < 0) {
    at_end_ = true;
    return false;
  }
  buffer_.resize(input_buffer_size);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      buffer_.clear();
      raise_errno(error);
    }
    buffer_.resize(static_cast<std::size_t>(got));
    if (got == 0) at_end_ = true;
    return got > 0;
  }
}

// ---- output ----

std::unique_ptr<OutputDestination> open_output(const std::string& name,
                                               const RecordFile* never_write) {
  switch (device_named(name)) {
    case Device::none:
      return open_output_file(name, never_write);
    case Device::screen:  // the report channel prints it on the console
    case Device::keyboard:
    case Device::cassette:
      raise_error(error_code::device_unavailable);
    case Device::com1:
      return open_serial_port("/dev/ttyS0");
    case Device::com2:
      return open_serial_port("/dev/ttyS1");
    case Device::lpt1:
      return open_spooler(1);
    case Device::lpt2:
      return open_spooler(2);
    case Device::lpt3:
      return open_spooler(3);
  }
  raise_error(error_code::bad_file_name);
}

void write_file_in_place(const std::string& name, std::string_view bytes) {
  check_plain_file_name(name);
  std::string temporary = name + ".XXXXXX";
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) raise_last_errno();
  try {
    // The file gets the permissions of any file the program creates, not mkstemp's 0600.
    if (::fchmod(fd.get(), 0666 & ~current_umask()) != 0) raise_last_errno();
    write_all(fd.get(), bytes);
    write_all(fd.get(), end_of_file_byte);
    if (::fsync(fd.get()) != 0) raise_last_errno();
    close_checked(fd);
    if (::rename(temporary.c_str(), name.c_str()) != 0) raise_last_errno();
  } catch (...) {
    fd.reset();
    ::unlink(temporary.c_str());
    throw;
  }
}

// ---- RecordFile ----

RecordFile::~RecordFile() {
  close();
}

void RecordFile::open(const std::string& name) {
  close();
  check_plain_file_name(name);
  struct stat status {};
  UniqueFd fd = open_regular_for_reading(name, status);
  block_.resize(static_cast<std::size_t>(block_record_count) * record_length);
  length_ = static_cast<std::uint64_t>(status.st_size);
  fd_ = fd.release();
}

std::uint64_t RecordFile::file_length() const {
  return length_;
}

std::string_view RecordFile::read_record_into_block(std::int64_t number) {
  if (number < 1 || number > highest_record_number) raise_error(error_code::bad_record_number);
  // The scan reads downwards, so the block ends at the record asked for.
  const std::int64_t first = std::max<std::int64_t>(1, number - block_record_count + 1);
  const std::int64_t count = number - first + 1;
  block_records_ = 0;
  read_block(fd_, block_.data(), static_cast<std::size_t>(count) * record_length,
             static_cast<std::uint64_t>(first - 1) * record_length);
  block_first_ = first;
  block_records_ = count;
  return {block_.data() + static_cast<std::size_t>(number - block_first_) * record_length,
          record_length};
}

void RecordFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  length_ = 0;
  block_first_ = 0;
  block_records_ = 0;
}

bool RecordFile::is_same_file(int fd) const {
  if (fd_ < 0 || fd < 0) return false;
  struct stat mine {};
  struct stat theirs {};
  if (::fstat(fd_, &mine) != 0 || ::fstat(fd, &theirs) != 0) return false;
  return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

}  // namespace lwt
