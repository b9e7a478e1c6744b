#pragma once
// Descriptors and names on the system: device names, checked file names, descriptors closed when
// they go, writes and reads that finish their work. Failures raise the program's error numbers.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lwt {

enum class Device { none, screen, keyboard, cassette, com1, com2, lpt1, lpt2, lpt3 };

// The device a name stands for ("SCRN:", "lpt1:", ...), or Device::none for a file.
Device device_named(std::string_view name);

[[noreturn]] void raise_last_errno();

// A file name the system can be given: not empty, and no NUL inside it (the system would
// take only the part in front of it and open another file). Else error 64.
void check_file_name(const std::string& name);
// A name that must be a file: a device name is a bad file name here.
void check_plain_file_name(const std::string& name);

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
  void reset();

 private:
  int fd_ = -1;
};

// Closes a descriptor whose close may report lost data (a file on a full or failing disk).
void close_checked(UniqueFd& fd);
void clear_non_blocking(int fd);
// Writes every byte at once, so a destination that fails keeps what went before.
void write_all(int fd, std::string_view bytes);
// A file on the system by its device and inode, whatever name or link leads to it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
FileIdentity identity_of(const struct stat& status);
// The file an open descriptor refers to; std::nullopt when it cannot be told.
std::optional<FileIdentity> identity_of_descriptor(int fd);
// The file a name leads to (links followed); std::nullopt when there is none.
std::optional<FileIdentity> identity_of_name(const std::string& name);

// Opens a regular file for reading, without waiting (a FIFO or a device under the name cannot
// hold the program up); anything but a regular file is refused with error 75.
UniqueFd open_regular_for_reading(const std::string& name, struct stat& status);
// Reads size bytes from offset; what lies beyond the end of the file reads as NUL bytes. Returns
// the bytes the file gave.
std::size_t read_block(int fd, char* buffer, std::size_t size, std::uint64_t offset);

}  // namespace lwt
