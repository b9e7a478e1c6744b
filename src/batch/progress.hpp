#pragma once
// The progress line of a batch run on standard error: logs done of all and MiB read, one line
// rewritten in place with CR at a bounded rate and cleared at the end. Whether it is shown at
// all (a terminal, no -q) is the caller's choice.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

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

  // The line is first shown one interval after the start (a short run shows none) and then at
  // most once an interval.
  ProgressLine(std::size_t logs_total, Write write, Now now = Clock::now,
               Clock::duration interval = default_interval);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // All three may be called from the jobs' threads. The total grows as the logs are found (an
  // archive's members are known only as it is read).
  void add_total(std::size_t logs);
  void add_bytes(std::uint64_t bytes);
  void log_done();
  // Clears the line; nothing is shown after it. The destructor does it too.
  void finish();

 private:
  void show_if_due();  // with mutex_ held

  Write write_;
  Now now_;
  Clock::duration interval_;
  std::mutex mutex_;
  ProgressFigures figures_;
  Clock::time_point last_shown_;
  std::size_t shown_length_ = 0;  // of the text on the line now; 0: nothing shown
  bool finished_ = false;
};

// Writes to standard error, every byte or as many as it takes; a failure is ignored (the
// progress line is no part of the report).
ProgressLine::Write standard_error_writer();

}  // namespace lwt
