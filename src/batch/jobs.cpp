/*
 * Runs a pool of threads over a queue of logs. add queues a log under its index, work tallies it
 * outside the lock, and take hands the finished report out by that index, whatever order the jobs
 * finish in. The queue, the finished reports, the failure and the stop flag share one mutex; one
 * condition variable wakes the jobs, another the taker.
 */
#include "batch/jobs.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace lwt {

Jobs::Jobs(unsigned jobs, TallySettings settings, Render render)
    : settings_(std::move(settings)), render_(std::move(render)) {
  if (jobs > 1) {
    for (unsigned k = 0; k < jobs; ++k) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }
}

Jobs::~Jobs() {
  stop_working();
}

void Jobs::add(std::size_t index, LogItem item) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(index, std::move(item));
  }
  wake_jobs_.notify_one();
}

std::optional<Jobs::Done> Jobs::take(std::size_t index, int timeout_ms) {
  std::unique_lock lock(mutex_);
  wake_taker_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                       [&] { return done_.count(index) != 0 || failure_ != nullptr; });
  // The failure stays set, so a later take raises it again, even for a log that is done.
  if (failure_ != nullptr) std::rethrow_exception(failure_);
  const auto found = done_.find(index);
  if (found == done_.end()) return std::nullopt;
  Done done = std::move(found->second);
  done_.erase(found);
  return done;
}

void Jobs::stop_working() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    // Read by a running tally without the mutex, hence atomic; stop_ reaches a job between two
    // logs.
    stopping_.store(true);
  }
  wake_jobs_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void Jobs::work() {
  for (;;) {
    std::pair<std::size_t, LogItem> job;
    unsigned cores = 1;
    {
      std::unique_lock lock(mutex_);
      wake_jobs_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      // The cores of the run shared by the logs in hand; none to spare while logs wait.
      ++in_hand_;
      // With 8 parts and 3 logs in hand the share is 8 / 3 = 2; with 9 in hand the division gives
      // 0, which max lifts to 1.
      if (queue_.empty()) cores = std::max(1u, settings_.parts / in_hand_);
    }
    try {
      Done done{tally_log_watched(job.second, settings_, &stopping_, cores), std::nullopt};
      if (render_) done.rendered = render_(done.report, job.first);
      std::lock_guard lock(mutex_);
      --in_hand_;
      done_.emplace(job.first, std::move(done));
    } catch (const JobStopped&) {
      return;
    } catch (...) {
      std::lock_guard lock(mutex_);
      --in_hand_;
      if (failure_ == nullptr) failure_ = std::current_exception();
    }
    wake_taker_.notify_all();
  }
}

}  // namespace lwt
