/*
 * Counts logs and bytes from several threads and redraws one terminal line from the totals. Every
 * change takes mutex_, updates the figures and lets show_if_due decide whether to write. With
 * Turns::every_interval a thread makes the same check on a timer. finish ends both: it sets
 * finished_, wipes the line and joins the thread.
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
  // 1572864 bytes give whole 1 and a remainder of 524288; times 10 and shifted by 20 that is 5, so
  // "1.5".
  const std::uint64_t tenths =
      ((figures.bytes_read & ((std::uint64_t{1} << mebibyte_shift) - 1)) * 10) >> mebibyte_shift;
  return std::to_string(figures.logs_done) + "/" + std::to_string(figures.logs_total) + " logs, " +
         std::to_string(whole) + "." + std::to_string(tenths) + " MiB read";
}

ProgressLine::ProgressLine(std::size_t logs_total, Write write, Now now, Clock::duration interval,
                           Turns turns)
    : write_(std::move(write)), now_(std::move(now)), interval_(interval) {
  figures_.logs_total = logs_total;
  last_shown_ = now_();
  if (turns == Turns::every_interval) turns_ = std::thread([this] { take_turns(); });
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

void ProgressLine::log_done(std::uint64_t bytes) {
  const std::lock_guard lock(mutex_);
  ++figures_.logs_done;
  figures_.bytes_read += bytes;
  show_if_due();
}

void ProgressLine::with_line_cleared(const std::function<void()>& write_message) {
  const std::lock_guard lock(mutex_);
  clear_line();
  // Runs with mutex_ held, so write_message must not call back into this object.
  write_message();
}

void ProgressLine::finish() {
  {
    const std::lock_guard lock(mutex_);
    if (!finished_) {
      finished_ = true;
      clear_line();
    }
  }
  finishing_.notify_all();
  // Joined with the lock released, since take_turns needs mutex_ to leave its wait.
  if (turns_.joinable() && turns_.get_id() != std::this_thread::get_id()) turns_.join();
}

void ProgressLine::clear_line() {
  if (shown_.empty()) return;
  write_("\r" + std::string(shown_.size(), ' ') + "\r");
  shown_.clear();
}

void ProgressLine::show_if_due() {
  if (finished_) return;
  const Clock::time_point now = now_();
  if (now - last_shown_ < interval_) return;
  // Set before the texts are compared, so an unchanged text uses up its interval too.
  last_shown_ = now;
  // The figures only grow, so each text covers the one before it.
  std::string text = progress_text(figures_);
  if (text == shown_) return;
  write_("\r" + text);
  shown_ = std::move(text);
}

void ProgressLine::take_turns() {
  std::unique_lock lock(mutex_);
  while (!finished_) {
    // Waits on the steady clock whatever clock the figures are timed by.
    finishing_.wait_for(lock, interval_);
    // A wait that ends early draws nothing: the interval and finished_ are checked again here.
    show_if_due();
  }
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
