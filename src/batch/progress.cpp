/*
 * Counts the logs and bytes of a run and redraws one line with the figures. Each counting call
 * takes the mutex, changes a figure and then lets show_if_due decide whether enough time has
 * passed to draw; clock and output are the functions given to the constructor. The output function
 * runs with the mutex held, so it must not call back into the same object.
 */
#include "batch/progress.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace lwt {

std::string progress_text(const ProgressFigures& figures) {
  constexpr int mebibyte_shift = 20;
  const std::uint64_t whole = figures.bytes_read >> mebibyte_shift;
  // The remainder is below 2^20, so the product cannot overflow and the digit stays within 0 to 9.
  // For 13000000 bytes, whole is 12, the remainder 417088, and 4170880 >> 20 gives 3: "12.3".
  const std::uint64_t tenths =
      ((figures.bytes_read & ((std::uint64_t{1} << mebibyte_shift) - 1)) * 10) >> mebibyte_shift;
  return std::to_string(figures.logs_done) + "/" + std::to_string(figures.logs_total) + " logs, " +
         std::to_string(whole) + "." + std::to_string(tenths) + " MiB read";
}

ProgressLine::ProgressLine(std::size_t logs_total, Write write, Now now, Clock::duration interval)
    : write_(std::move(write)), now_(std::move(now)), interval_(interval) {
  figures_.logs_total = logs_total;
  last_shown_ = now_();
}

ProgressLine::~ProgressLine() {
  finish();
}

void ProgressLine::add_bytes(std::uint64_t bytes) {
  const std::lock_guard lock(mutex_);
  figures_.bytes_read += bytes;
  show_if_due();
}

void ProgressLine::add_total(std::size_t logs) {
  const std::lock_guard lock(mutex_);
  figures_.logs_total += logs;
  show_if_due();
}

void ProgressLine::log_done() {
  const std::lock_guard lock(mutex_);
  ++figures_.logs_done;
  show_if_due();
}

void ProgressLine::finish() {
  const std::lock_guard lock(mutex_);
  if (finished_) return;
  finished_ = true;
  if (shown_length_ == 0) return;
  // Blanks exactly the text last drawn, then returns the cursor to the first column.
  write_("\r" + std::string(shown_length_, ' ') + "\r");
  shown_length_ = 0;
}

void ProgressLine::show_if_due() {
  if (finished_) return;
  const Clock::time_point now = now_();
  // No timer runs: a figure changed too early waits for the next counting call that is due.
  if (now - last_shown_ < interval_) return;
  last_shown_ = now;
  // The figures only grow, so each text covers the one before it.
  const std::string text = progress_text(figures_);
  write_("\r" + text);
  shown_length_ = text.size();
}

ProgressLine::Write standard_error_writer() {
  return [](std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  };
}

}  // namespace lwt
