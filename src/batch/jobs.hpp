#pragma once
// The job pool of a batch run: the logs tallied by a number of threads side by side, each
// report taken in the order of the command line.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "batch/tally_log.hpp"
#include "io/log_inputs.hpp"
#include "render/renderer.hpp"
#include "render/report.hpp"

namespace lwt {

// More jobs than this many for each core the process may run on are not started.
constexpr unsigned most_jobs_a_core = 4;

// From this many cores on, jobs that would take every core leave one to the thread that writes
// the reports: woken at every log, it would otherwise take a core from a job each time.
constexpr unsigned cores_with_one_to_the_writer = 8;

// The job threads started for `jobs` logs at a time on `cores` cores: jobs, but one fewer when
// they are as many as the cores and these are cores_with_one_to_the_writer or more.
constexpr unsigned job_threads(unsigned jobs, unsigned cores) {
  return jobs == cores && cores >= cores_with_one_to_the_writer ? jobs - 1 : jobs;
}

// The logs of the run, tallied by a number of jobs side by side and handed on in the order of
// the command line. The inputs are pulled here, in this thread, as the jobs take them: at most
// a window of logs is in hand at once, so memory stays bounded.
//
// The cores of the run (settings.parts) are shared by the logs in hand: a log taken when no
// other waits is read in parts by its share of them. A failure of a job other than a log's
// (no memory outside a tally, a thread that cannot go on) is raised by take.
// Destroying the pool stops its jobs (each leaves its log where it stands) and joins them.
class Jobs {
 public:
  // -j N reads N logs at a time; this thread only hands them out and writes the reports.
  // A thread that cannot be started (the system has no more to give) means fewer jobs; with
  // jobs of 1 or fewer none is started (parallel() is false).
  // Each log's report bytes are made in its job by `render` when it makes them (a format that
  // makes its logs apart), for the main thread only to write in order.
  using Render = std::function<std::optional<RenderedLog>(const LogReport&, std::size_t index)>;
  Jobs(unsigned jobs, TallySettings settings, Render render = {});
  ~Jobs();
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Whether any job was started.
  bool parallel() const { return !threads_.empty(); }
  // How many logs may be in hand (added and not yet taken) at once.
  std::size_t window() const { return 2 * threads_.size() + 2; }

  // Log `index` (counted from 0 in the order of the command line) to be tallied.
  void add(std::size_t index, LogItem item);

  // A log done: its report, and its bytes where its job made them.
  struct Done {
    LogReport report;
    std::optional<RenderedLog> rendered;
  };
  // Log index when it is done, waiting at most timeout_ms.
  std::optional<Done> take(std::size_t index, int timeout_ms);

  const TallySettings& settings() const { return settings_; }

 private:
  void stop_working();
  void work();

  TallySettings settings_;
  Render render_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_jobs_;
  std::condition_variable wake_taker_;
  std::deque<std::pair<std::size_t, LogItem>> queue_;
  std::map<std::size_t, Done> done_;
  std::exception_ptr failure_;
  bool stop_ = false;
  std::atomic<bool> stopping_{false};
  unsigned in_hand_ = 0;  // logs being tallied
};

}  // namespace lwt
