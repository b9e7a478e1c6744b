#pragma once
// Files and devices by name. Device names are matched without regard to case; every other
// name is a file relative to the current directory. Failures raise the program's error numbers.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lwt {

enum class Device { none, screen, keyboard, cassette, com1, com2, lpt1, lpt2, lpt3 };

// The device a name stands for ("SCRN:", "lpt1:", ...), or Device::none for a file.
Device device_named(std::string_view name);

// A sequential input file (CONFIG.LWT; the CALLERS file's existence test), read byte by byte
// through a buffer.
class SequentialInput {
 public:
  // Opens a file for reading. Missing: 53; a directory or another unreadable file: its error.
  static SequentialInput open(const std::string& name);
  // Input from bytes held in memory (tests, fuzzing).
  static SequentialInput from_bytes(std::string bytes);

  SequentialInput(SequentialInput&&) noexcept;
  SequentialInput& operator=(SequentialInput&&) noexcept;
  ~SequentialInput();

  // The next byte (0-255), or -1 at the physical end of the file.
  int get();
  int peek();
  void close();

 private:
  SequentialInput() = default;
  bool fill();
  int fd_ = -1;
  std::string buffer_;
  std::size_t position_ = 0;
  bool at_end_ = false;
};

// A sequential output destination other than the screen: a file (created or emptied; one byte
// 0x1A is written when it is closed), a printer through the system's print spooler, a serial
// port. Writes go out as they are made, so a failing destination keeps what was written.
class OutputDestination {
 public:
  virtual ~OutputDestination() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void close() = 0;
};

class RecordFile;

// Opens name for output. "SCRN:" is not handled here (the report channel prints it on the
// console). KYBD: and CAS1: raise 68, as does a missing spooler for LPT1: to LPT3:. A name that
// leads to the open file never_write (the CALLERS file) is refused before anything is emptied.
std::unique_ptr<OutputDestination> open_output(const std::string& name,
                                               const RecordFile* never_write = nullptr);

// Writes a whole sequential output file in one go through a temporary file in the same folder
// renamed into place, so that a failure never leaves a partial file behind. The 0x1A of the
// close is added.
void write_file_in_place(const std::string& name, std::string_view bytes);

// The CALLERS file: read-only records of 64 bytes, numbered from 1, read through a backward
// block buffer, so memory stays the same whatever the file's size. Never written or created.
class RecordFile {
 public:
  static constexpr std::size_t record_length = 64;

  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  void open(const std::string& name);
  bool is_open() const { return fd_ >= 0; }
  std::uint64_t file_length() const;
  // The 64 bytes of record number (1 to file_length / 64); 0 or less raises 63. The view is
  // valid until the next read.
  std::string_view read_record(std::int64_t number) {
    // Inline: the scan reads every record of a block here; only the first one read from a
    // block reaches the disk. A record in the block is a valid record number.
    if (number >= block_first_ && number < block_first_ + block_records_) {
      return {block_.data() + static_cast<std::size_t>(number - block_first_) * record_length,
              record_length};
    }
    return read_record_into_block(number);
  }
  void close();
  // Whether an open descriptor is this same file (device and inode).
  bool is_same_file(int fd) const;

 private:
  // Checks the record number and reads the block that ends with it.
  std::string_view read_record_into_block(std::int64_t number);

  int fd_ = -1;
  std::uint64_t length_ = 0;
  std::vector<char> block_;
  std::int64_t block_first_ = 0;  // record number of the first record in the block
  std::int64_t block_records_ = 0;
};

}  // namespace lwt
