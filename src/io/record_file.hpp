#pragma once
// The CALLERS file on disk: read-only records of 64 bytes, numbered from 1, read through a
// backward block buffer, so memory stays the same whatever the file's size. Never written or
// created.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/posix_file.hpp"
#include "io/record_source.hpp"

namespace lwt {

class RecordFile final : public RecordSource {
 public:
  RecordFile() = default;
  ~RecordFile() override;

  // Opens a regular file for reading. Missing: 53; a directory or another kind of file: 75.
  void open(const std::string& name);
  // Takes a descriptor already open for reading (a file found by its content, an unlinked
  // temporary file) whose records are those of its first length bytes.
  void open(UniqueFd fd, std::uint64_t length);
  bool is_open() const { return fd_ >= 0; }
  // The length in bytes as the file was opened: a log that grows while it is read keeps the
  // records it had; one that has lost bytes when a block is read raises LogChanged.
  std::uint64_t file_length() const { return byte_length(); }
  void close();
  // Up to size bytes from the start of the open file (fewer when it is shorter), to tell its
  // content by.
  std::string head(std::size_t size) const;
  // Whether an open descriptor is this same file (device and inode).
  bool is_same_file(int fd) const;
  // The open file's device and inode; std::nullopt while it is closed.
  std::optional<FileIdentity> identity() const { return identity_of_descriptor(fd_); }

 private:
  // Checks the record number and reads the block that ends with it.
  void load_block(std::int64_t number) override;

  int fd_ = -1;
  std::vector<char> block_;
};

}  // namespace lwt
