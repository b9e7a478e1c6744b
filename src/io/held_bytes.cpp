/*
 * Appended bytes gather in memory and spill to one temporary file whenever they reach the limit,
 * so the file holds the older bytes and memory the newest.
 */
#include "io/held_bytes.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "io/memory_records.hpp"

namespace lwt {

void HeldBytes::append(std::string_view bytes) {
  memory_.append(bytes);
  if (memory_.size() >= memory_limit) move_to_file();
}

void HeldBytes::hand_on(const std::function<void(std::string_view)>& write) {
  if (file_.get() >= 0) {
    std::string chunk(chunk_size, '\0');
    for (std::uint64_t at = 0; at < in_file_;) {
      const ssize_t got = ::pread(file_.get(), chunk.data(), chunk.size(), static_cast<off_t>(at));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category());
      }
      // Only bytes already counted in in_file_ are asked for, so an early end of file is an error;
      // going on would loop forever with at unchanged.
      if (got == 0) throw std::system_error(EIO, std::generic_category());
      write(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
      at += static_cast<std::uint64_t>(got);
    }
  }
  write(memory_);
  memory_.clear();
}

void HeldBytes::move_to_file() {
  if (file_.get() < 0) file_ = open_temporary_file("");
  write_all(file_.get(), memory_);
  in_file_ += memory_.size();
  memory_.clear();
}

}  // namespace lwt
