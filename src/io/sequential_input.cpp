/*
 * Hands out the bytes of a file or of a string one at a time, with a look ahead of one byte. get()
 * and peek() share a buffer and a position, and call fill() when the position reaches the buffer's
 * end. fill() replaces the whole buffer with the next read; a string given to from_bytes() is
 * itself the buffer.
 */
#include "io/sequential_input.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/os_errors.hpp"
#include "io/posix_file.hpp"

namespace lwt {

namespace {

constexpr std::size_t input_buffer_size = 64 * 1024;

}  // namespace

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
  // A moved-from string may keep its characters, which could then be read again from position 0.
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
  // The cast makes byte 0xFF come out as 255, distinct from the -1 of the end.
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
  // The end is remembered, so a file that grows afterwards is not read further.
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
      // Otherwise the NUL bytes from the resize would be handed out as data by the next get().
      buffer_.clear();
      raise_errno(error);
    }
    buffer_.resize(static_cast<std::size_t>(got));
    if (got == 0) at_end_ = true;
    return got > 0;
  }
}

}  // namespace lwt
