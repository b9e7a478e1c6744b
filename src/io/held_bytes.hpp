#pragma once
// Bytes held until they can be written: in memory, past a limit in an unlinked temporary file,
// so that a report written whole at its end (the HTML page, whose overview stands in front of
// its sections) does not hold thousands of logs' worth in memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "io/posix_file.hpp"

namespace lwt {

class HeldBytes {
 public:
  void append(std::string_view bytes);
  // Every byte held, in order, to write; none is held afterwards.
  void hand_on(const std::function<void(std::string_view)>& write);

 private:
  static constexpr std::size_t memory_limit = 4 << 20;
  static constexpr std::size_t chunk_size = 1 << 20;

  void move_to_file();

  std::string memory_;
  UniqueFd file_;
  std::uint64_t in_file_ = 0;
};

}  // namespace lwt
