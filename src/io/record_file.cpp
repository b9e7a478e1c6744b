#include "io/record_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "base/error.hpp"
#include "io/posix_file.hpp"

namespace lwt {

namespace {

// Records per block of the backward buffer: 64 KiB, one pread per 1024 records of the scan.
constexpr std::int64_t block_record_count = 1024;
// The highest record number whose offset still fits a file offset.
constexpr std::int64_t highest_record_number =
    std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(RecordFile::record_length);

}  // namespace

RecordFile::~RecordFile() {
  close();
}

void RecordFile::open(const std::string& name) {
  close();
  check_plain_file_name(name);
  struct stat status {};
  UniqueFd fd = open_regular_for_reading(name, status);
  block_.resize(static_cast<std::size_t>(block_record_count) * record_length);
  set_length(static_cast<std::uint64_t>(status.st_size));
  fd_ = fd.release();
}

void RecordFile::open(UniqueFd fd, std::uint64_t length) {
  close();
  block_.resize(static_cast<std::size_t>(block_record_count) * record_length);
  set_length(length);
  fd_ = fd.release();
}

void RecordFile::load_block(std::int64_t number) {
  if (number > highest_record_number) raise_error(error_code::bad_record_number);
  // The scan reads downwards, so the block ends at the record asked for.
  const std::int64_t first = std::max<std::int64_t>(1, number - block_record_count + 1);
  const std::int64_t count = number - first + 1;
  forget_block();
  const std::uint64_t from = static_cast<std::uint64_t>(first - 1) * record_length;
  const std::size_t size = static_cast<std::size_t>(count) * record_length;
  const std::size_t got = read_block(fd_, block_.data(), size, from);
  // Past the length seen at the open (the rest of an incomplete last record) the block holds
  // NUL bytes; short of it, the file has lost bytes since.
  const std::uint64_t expected =
      std::min<std::uint64_t>(size, byte_length() > from ? byte_length() - from : 0);
  if (got < expected) throw LogChanged();
  set_block(block_.data(), first, count);
}

void RecordFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  set_length(0);
  forget_block();
}

std::string RecordFile::head(std::size_t size) const {
  std::string bytes(size, '\0');
  bytes.resize(fd_ >= 0 ? read_block(fd_, bytes.data(), size, 0) : 0);
  return bytes;
}

bool RecordFile::is_same_file(int fd) const {
  const std::optional<FileIdentity> mine = identity();
  return mine && mine == identity_of_descriptor(fd);
}

}  // namespace lwt
