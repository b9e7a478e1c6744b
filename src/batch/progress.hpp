#pragma once
// The progress line of a batch run on standard error: logs done of all and MiB read, one line
// rewritten in place with CR at a bounded rate and cleared at the end. Whether it is shown at
// all (a terminal, no -q) is the caller's choice. A message for standard error is written with
// the line cleared first, so that it never follows the figures on their line; the line comes
// back at its next turn.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace lwt {

struct ProgressFigures {
  std::size_t logs_done = 0;
  std::size_t logs_total = 0;
  std::uint64_t bytes_read = 0;
};

// "3/10 logs, 12.4 MiB read": MiB of 1048576 bytes, cut (not rounded) to tenths, so a figure
// is never shown before it is reached.
std::string progress_text(const ProgressFigures& figures);

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  using Write = std::function<void(std::string_view)>;
  using Now = std::function<Clock::time_point()>;
  static constexpr Clock::duration default_interval = std::chrono::milliseconds(100);

  // When the line is drawn: only as the figures change, or also once an interval by a thread
  // of its own, so that the line shows while nothing ends (a slow standard input read, a large
  // member expanded) and the last figures are never left unshown.
  enum class Turns { on_change, every_interval };

  // The line is first shown one interval after the start (a short run shows none) and then at
  // most once an interval.
  ProgressLine(std::size_t logs_total, Write write, Now now = Clock::now,
               Clock::duration interval = default_interval, Turns turns = Turns::on_change);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // All three may be called from the jobs' threads. The total grows as the logs are found (an
  // archive's members are known only as it is read).
  void add_total(std::size_t logs);
  void add_bytes(std::uint64_t bytes);
  // A log ended (read, or failed), with the bytes read of it.
  void log_done(std::uint64_t bytes = 0);
  // Runs write_message (which writes a message for standard error) with the line cleared, and
  // no line drawn while it runs.
  void with_line_cleared(const std::function<void()>& write_message);
  // Clears the line; nothing is shown after it. The destructor does it too.
  void finish();

 private:
  void show_if_due();  // with mutex_ held
  void clear_line();   // with mutex_ held
  void take_turns();   // the thread of Turns::every_interval

  Write write_;
  Now now_;
  Clock::duration interval_;
  std::mutex mutex_;
  std::condition_variable finishing_;
  ProgressFigures figures_;
  Clock::time_point last_shown_;
  std::string shown_;  // the text on the line now; empty: nothing shown
  bool finished_ = false;
  std::thread turns_;
};

// Writes to standard error, every byte or as many as it takes; a failure is ignored (the
// progress line is no part of the report).
ProgressLine::Write standard_error_writer();

}  // namespace lwt
