#pragma once
// A sequential input file (CONFIG.LWT; the CALLERS file's existence test), read byte by byte
// through a buffer.

#include <cstddef>
#include <string>

namespace lwt {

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

}  // namespace lwt
