#include "io/posix_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error.hpp"
#include "base/os_errors.hpp"

namespace lwt {

namespace {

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

}  // namespace

void raise_last_errno() {
  raise_errno(errno);
}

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

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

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

FileIdentity identity_of(const struct stat& status) {
  return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
  return identity_of(status);
}

std::optional<FileIdentity> identity_of_name(const std::string& name) {
  struct stat status {};
  if (name.empty() || ::stat(name.c_str(), &status) != 0) return std::nullopt;
  return identity_of(status);
}

// Reads size bytes from offset; what lies beyond the end of the file reads as NUL bytes.
std::size_t read_block(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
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
  return done;
}

Device device_named(std::string_view name) {
  for (const DeviceName& entry : device_names) {
    if (same_without_case(name, entry.name)) return entry.device;
  }
  return Device::none;
}

}  // namespace lwt
