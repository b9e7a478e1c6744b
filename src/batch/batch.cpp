#include "batch/batch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/number_format.hpp"
#include "batch/log_content.hpp"
#include "batch/follow.hpp"
#include "batch/output_file.hpp"
#include "batch/pager.hpp"
#include "batch/progress.hpp"
#include "batch/report_writer.hpp"
#include "batch/state_run.hpp"
#include "io/written_files.hpp"
#include "io/replacement_file.hpp"
#include "io/signal_watch.hpp"
#include "tally/download_order.hpp"
#include "tally/parts.hpp"
#include "tally/resume.hpp"
#include "tally/scan_records.hpp"
#include "tally/sessions.hpp"
#include "tally/totals.hpp"

namespace lwt {

namespace {

// A job told to stop (the run was ended by a signal) leaves its log where it stands.
struct JobStopped {};

// Whether a signal waits to be taken from the run's signal descriptor.
bool signal_waiting(int signals_fd) {
  pollfd waiting{signals_fd, POLLIN, 0};
  return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
}

// Looks at the run's stop flag every so many records, so that a long log does not hold the end
// of an interrupted run up. Given the run's signal descriptor (a log read in the thread that
// takes the signals), it raises the flag itself when a signal waits there.
class StopWatch {
 public:
  explicit StopWatch(std::atomic<bool>* stop, int signals_fd = -1)
      : stop_(stop), signals_fd_(signals_fd) {}
  void on_begin() {}
  void on_record(std::int64_t) {
    if (stop_ != nullptr && --countdown_ == 0) {
      countdown_ = check_every;
      if (signals_fd_ >= 0 && signal_waiting(signals_fd_)) {
        stop_->store(true, std::memory_order_relaxed);
      }
      if (stop_->load(std::memory_order_relaxed)) throw JobStopped{};
    }
  }
  void on_end() {}

 private:
  static constexpr unsigned check_every = 1u << 16;
  std::atomic<bool>* stop_;
  int signals_fd_;
  unsigned countdown_ = check_every;
};

// The message the interactive program ends with, in its own words and numbers.
std::vector<std::string> error_message(int number, const Trace& trace) {
  return {"Error " + number_text(static_cast<float>(number)) + "  occured at line " +
              number_text(static_cast<float>(step_number(trace.step))) + " ",
          "REC=" + trace.current_line};
}

std::string read_failure(const ProgramError& error, const Trace& trace) {
  if (dynamic_cast<const LogChanged*>(&error) != nullptr) return "changed while being read";
  return "cannot be read (error " + std::to_string(error.number()) + " at step " +
         std::to_string(step_number(trace.step)) + ")";
}

// The download table in name order and the totals.
void finish_report(LogReport& report, Trace& trace) {
  sort_by_name(report.tally.downloads);
  try {
    report.totals = compute_totals(report.tally.statistics, trace);
  } catch (const ProgramError& error) {
    report.error_lines = error_message(error.number(), trace);
  }
}

// A large log cut into parts read side by side by as many as `cores` cores, when it can be:
// nothing when the log is not cut (then it is scanned whole).
std::optional<LogReport> tally_log_in_parts(const LogItem& item, const TallySettings& settings,
                                            unsigned cores, std::atomic<bool>* stop,
                                            int signals_fd) {
  if (cores < 2 || item.size < settings.split_bytes) return std::nullopt;
  std::vector<RecordRange> ranges;
  try {
    const std::unique_ptr<RecordSource> source = item.open();
    ranges = choose_parts(*source, std::size_t{cores} * std::max(settings.parts_per_core, 1u),
                          settings.min_part_records);
  } catch (const ProgramError&) {
    return std::nullopt;  // the whole scan meets the fault and tells it as it does
  }
  if (ranges.size() < 2) return std::nullopt;

  PartTally whole = scan_parts(
      item.open, ranges, settings.dates, [stop, signals_fd] { return StopWatch(stop, signals_fd); },
      cores);
  LogReport report;
  report.name = item.name;
  if (whole.failure) {
    try {
      std::rethrow_exception(whole.failure);
    } catch (const ProgramError& error) {
      // The failure as the one scan meets it: the newest part's.
      report.failure = read_failure(error, whole.trace);
      report.tally.records = whole.tally.records;
      report.tally.tail_bytes = whole.tally.tail_bytes;
      return report;
    }
  }
  report.tally = joined_tally(whole);
  // The oldest part's scan ends where the one scan ends: its trace is the one scan's.
  finish_report(report, whole.trace);
  return report;
}

// A log of the state file: scanned from where its entry goes on, the records up to the next
// cut in parts side by side when they are a large log's first reading, and its entry made anew.
LogReport tally_log_resumed(const LogItem& item, const TallySettings& settings,
                            std::atomic<bool>* stop, unsigned cores, int signals_fd) {
  LogReport report;
  report.name = item.name;
  ResumePoint from = settings.state->start(item);
  const bool from_first_record = from.start == 1;
  Trace trace;
  try {
    const std::unique_ptr<RecordSource> source = item.open();
    StopWatch progress(stop, signals_fd);
    const auto scan_middle = [&](PartTally& middle) {
      if (from_first_record && cores >= 2 && item.size >= settings.split_bytes) {
        std::vector<RecordRange> ranges;
        for (RecordRange range :
             choose_parts(*source, std::size_t{cores} * std::max(settings.parts_per_core, 1u),
                          settings.min_part_records)) {
          if (range.first > middle.range.last) break;
          range.last = std::min(range.last, middle.range.last);
          ranges.push_back(range);
        }
        if (ranges.size() >= 2) {
          middle = scan_parts(
              item.open, ranges, settings.dates,
              [stop, signals_fd] { return StopWatch(stop, signals_fd); }, cores, true);
          return;
        }
      }
      try {
        scan_part(*source, settings.dates, false, progress, middle, false);
      } catch (...) {
        middle.failure = std::current_exception();
      }
    };
    std::string next;
    ResumedTally resumed =
        resume_tally(*source, settings.dates, std::move(from), progress, scan_middle, trace, &next);
    report.tally = std::move(resumed.tally);
    settings.state->finish(item, std::move(next));
    finish_report(report, resumed.trace);
  } catch (const ProgramError& error) {
    report.failure = read_failure(error, trace);
  }
  return report;
}

LogReport tally_log_read(const LogItem& item, const TallySettings& settings,
                         std::atomic<bool>* stop, unsigned cores, int signals_fd) {
  LogReport report;
  report.name = item.name;
  if (item.failed()) {
    report.failure = item.failure;
    return report;
  }
  if (settings.state != nullptr && StateRun::keeps(item)) {
    return tally_log_resumed(item, settings, stop, cores, signals_fd);
  }
  if (std::optional<LogReport> in_parts =
          tally_log_in_parts(item, settings, cores, stop, signals_fd)) {
    return std::move(*in_parts);
  }
  report.tally.downloads.limit = no_download_limit;
  Trace trace;
  try {
    const std::unique_ptr<RecordSource> source = item.open();
    StopWatch progress(stop, signals_fd);
    SessionTally sessions(settings.dates, report.tally, &report.tally.calls);
    scan_records(*source, trace, progress, report.tally, sessions);
  } catch (const ProgramError& error) {
    report.failure = read_failure(error, trace);
    return report;
  }
  finish_report(report, trace);
  return report;
}

// A log whose tally takes more memory than the system gives fails alone: the memory of its
// tables is given back as the failure unwinds, and the other logs are still read.
LogReport tally_log_watched(const LogItem& item, const TallySettings& settings,
                            std::atomic<bool>* stop, unsigned cores, int signals_fd = -1) {
  LogReport report;
  try {
    report = tally_log_read(item, settings, stop, cores, signals_fd);
  } catch (const std::bad_alloc&) {
    report = LogReport{};
    report.name = item.name;
    report.failure = not_enough_memory;
  }
  if (settings.log_ended) settings.log_ended(report);
  return report;
}

// The logs of the run, tallied by a number of jobs side by side and handed on in the order of
// the command line. The inputs are pulled here, in this thread, as the jobs take them: at most
// a window of logs is in hand at once, so memory stays bounded.
class Jobs {
 public:
  Jobs(unsigned jobs, TallySettings settings) : settings_(std::move(settings)) {
    // -j N reads N logs at a time; this thread only hands them out and writes the reports.
    // A thread that cannot be started (the system has no more to give) means fewer jobs.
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
  ~Jobs() { stop_working(); }
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  bool parallel() const { return !threads_.empty(); }
  std::size_t window() const { return 2 * threads_.size() + 2; }

  void add(std::size_t index, LogItem item) {
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(index, std::move(item));
    }
    wake_jobs_.notify_one();
  }

  // The report of log index when it is done, waiting at most timeout_ms.
  std::optional<LogReport> take(std::size_t index, int timeout_ms) {
    std::unique_lock lock(mutex_);
    wake_taker_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [&] { return done_.count(index) != 0 || failure_ != nullptr; });
    if (failure_ != nullptr) std::rethrow_exception(failure_);
    const auto found = done_.find(index);
    if (found == done_.end()) return std::nullopt;
    LogReport report = std::move(found->second);
    done_.erase(found);
    return report;
  }

  const TallySettings& settings() const { return settings_; }

 private:
  void stop_working() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      stopping_.store(true);
    }
    wake_jobs_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void work() {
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
        if (queue_.empty()) cores = std::max(1u, settings_.parts / in_hand_);
      }
      try {
        LogReport report = tally_log_watched(job.second, settings_, &stopping_, cores);
        std::lock_guard lock(mutex_);
        --in_hand_;
        done_.emplace(job.first, std::move(report));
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

  TallySettings settings_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_jobs_;
  std::condition_variable wake_taker_;
  std::deque<std::pair<std::size_t, LogItem>> queue_;
  std::map<std::size_t, LogReport> done_;
  std::exception_ptr failure_;
  bool stop_ = false;
  std::atomic<bool> stopping_{false};
  unsigned in_hand_ = 0;  // logs being tallied
};

// More jobs than this many for each core the process may run on are not started.
constexpr unsigned most_jobs_a_core = 4;

// What stopped the run, in the words of the system.
std::string run_failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return not_enough_memory;
  } catch (const std::system_error& error) {
    return error.what();
  } catch (const ProgramError& error) {
    if (error.system_error() != 0) return std::strerror(error.system_error());
    return "error " + std::to_string(error.number());
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "stopped by an unknown failure";
  }
}

// The reason may hold a name too (the target of an archive's hard link): escaped as the name is.
void say(std::FILE* err, const std::string& name, const std::string& reason) {
  const std::string line =
      "logwatchtally: " + escape_controls(name) + ": " + escape_controls(reason) + "\n";
  std::fputs(line.c_str(), err);
}

std::optional<CivilDate> civil_date_of(const std::optional<std::chrono::year_month_day>& date) {
  if (!date) return std::nullopt;
  return CivilDate{static_cast<int>(date->year()), static_cast<int>(unsigned(date->month())),
                   static_cast<int>(unsigned(date->day()))};
}

// How many bytes standard output takes once poll has found it ready, without waiting for its
// reader: a regular file all of them; a pipe the pages it has free, less one (its last page
// may be partly filled), and at least PIPE_BUF; anything else PIPE_BUF.
std::size_t room_without_waiting(int fd, std::size_t wanted) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return wanted;
  constexpr int page = 4096;
  const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
  int unread = 0;
  if (capacity <= 0 || ::ioctl(fd, FIONREAD, &unread) != 0 || unread < 0) return PIPE_BUF;
  const int free_pages = capacity / page - (unread + page - 1) / page - 1;
  return std::max<std::size_t>(PIPE_BUF, static_cast<std::size_t>(std::max(free_pages, 0)) * page);
}

// Standard output, through a buffer of its own.
class StandardOutput final : public ByteSink {
 public:
  explicit StandardOutput(SignalWatch& signals) : signals_(signals) {}
  ~StandardOutput() override = default;
  void write(std::string_view bytes) override {
    buffer_.append(bytes);
    if (buffer_.size() >= flush_at) flush();
  }
  // A standard output that takes no more (a full disk, a closed pipe) fails as an output file
  // does, in the system's words.
  //
  // A pipe whose reader has stopped reading must not hold the run beyond a signal: each write
  // waits, with the signals, until the output takes PIPE_BUF bytes, and writes at most what it
  // takes without waiting (room_without_waiting).
  void flush() {
    try {
      std::string_view rest = buffer_;
      while (!rest.empty()) {
        wait_for(&signals_, STDOUT_FILENO, POLLOUT, -1);
        const std::size_t part =
            std::min(rest.size(), room_without_waiting(STDOUT_FILENO, rest.size()));
        write_all(STDOUT_FILENO, rest.substr(0, part));
        rest.remove_prefix(part);
      }
    } catch (const ProgramError& failure) {
      broken_pipe_ = failure.system_error() == EPIPE;
      throw OutputFileError(failure.system_error() != 0 ? std::strerror(failure.system_error())
                                                        : "cannot be written");
    }
    buffer_.clear();
  }
  bool broken_pipe() const { return broken_pipe_; }

 private:
  static constexpr std::size_t flush_at = 1 << 16;
  SignalWatch& signals_;
  std::string buffer_;
  bool broken_pipe_ = false;
};

}  // namespace

LogReport tally_log(const LogItem& item, const TallySettings& settings) {
  return tally_log_watched(item, settings, nullptr, settings.parts);
}

CombinedReport::CombinedReport() {
  tally_.downloads.limit = no_download_limit;
}

void CombinedReport::add(const LogReport& report) {
  if (!report.failed()) tally_ += report.tally;
}

LogReport CombinedReport::finish() {
  LogReport report;
  report.name = "*combined*";
  report.tally = std::move(tally_);
  Trace trace;
  trace.current_line.clear();
  finish_report(report, trace);
  return report;
}

int run_batch(const BatchOptions& options, SignalWatch& signals, std::FILE* err) {
  if (options.follow) return run_follow(options, signals, err);
  return run_batch_with(options, signals, err, nullptr);
}

int run_batch_with(const BatchOptions& options, SignalWatch& signals, std::FILE* err,
                   StateRun* given_state) {
  // An output that the run would read as a log is refused before anything is read.
  if (options.output_path) {
    if (const std::optional<std::string> log =
            log_naming_output(*options.output_path, options.logs, options.member_glob)) {
      const std::string line =
          "logwatchtally: " + escape_controls(decode_name(*options.output_path)) +
          " is one of the logs read: " + escape_controls(decode_name(*log)) + "\n";
      std::fputs(line.c_str(), err);
      return 2;
    }
  }
  // The state file and its lock are never read as logs, nor written over the output.
  if (options.state_path) {
    for (const std::string& name : {*options.state_path, state_lock_name(*options.state_path)}) {
      if (const std::optional<std::string> log =
              log_naming_output(name, options.logs, options.member_glob)) {
        const std::string line = "logwatchtally: " + escape_controls(decode_name(name)) +
                                 " is one of the logs read: " + escape_controls(decode_name(*log)) +
                                 "\n";
        std::fputs(line.c_str(), err);
        return 2;
      }
      if (options.output_path) {
        const std::optional<FileIdentity> output = identity_of_name(*options.output_path);
        if (output && output == identity_of_name(name)) {
          std::fputs("logwatchtally: --state and --output name the same file\n", err);
          return 2;
        }
      }
    }
  }
  // More jobs than 4 a core only cost memory and threads.
  const unsigned job_count = std::min(options.jobs, most_jobs_a_core * usable_cores());
  InputSettings input_settings;
  input_settings.member_glob = options.member_glob;
  input_settings.max_member_size = options.max_member_size;
  input_settings.signals = &signals;
  TallySettings settings;
  settings.parts = job_count;
  settings.dates.since = civil_date_of(options.since);
  settings.dates.until = civil_date_of(options.until);

  RunHeader header;
  header.since = settings.dates.since;
  header.until = settings.dates.until;
  header.combined = options.combined || options.combined_only;
  header.combined_only = options.combined_only;

  // Made before anything is read, so that an output that cannot be made ends the run at once.
  std::optional<OutputFile> output_file;
  StandardOutput standard_output(signals);
  WrittenFiles written;
  std::optional<StateRun> own_state;
  StateRun* state = given_state;
  if (options.state_path) {
    // The folder walk passes over the state file, its lock and its temporary files.
    written.add_name(*options.state_path);
    written.add_name(state_lock_name(*options.state_path));
    try {
      written.add_name(replaced_file_name(*options.state_path));
    } catch (const ProgramError&) {
    }
    input_settings.written = &written;
    if (state == nullptr) {
      try {
        own_state.emplace(*options.state_path, settings.dates, options.quiet, err);
      } catch (const ProgramError& failure) {
        say(err, decode_name(*options.state_path),
            failure.system_error() != 0 ? std::strerror(failure.system_error()) : "cannot be read");
        return 1;
      }
      state = &*own_state;
    }
  }
  settings.state = state;
  if (options.output_path) {
    try {
      output_file.emplace(*options.output_path, &signals);
    } catch (const OutputFileError& failure) {
      say(err, decode_name(*options.output_path), failure.what());
      return 1;
    }
    // A terminal named by its device (-o /dev/tty) takes no log bytes raw, as standard output
    // does not.
    if (!output_file->replaces_file() && isatty(output_file->descriptor()) == 1) {
      BatchOptions on_terminal = options;
      on_terminal.output_path.reset();
      if (const std::optional<std::string> refusal = hardcopy_refusal(on_terminal, true)) {
        std::fputs(usage_error_text(*refusal).c_str(), err);
        return 2;
      }
    }
    // The folder walk passes over the output, its link's target and its temporary files.
    written.add_name(*options.output_path);
    try {
      written.add_name(replaced_file_name(*options.output_path));
    } catch (const ProgramError&) {
    }
    if (output_file->replaces_file()) written.add_descriptor(output_file->descriptor());
    input_settings.written = &written;
  }
  // The text report read on a terminal is held until it is complete, for the pager.
  const std::optional<std::vector<std::string>> pager =
      pager_command(options, isatty(STDOUT_FILENO) == 1, std::getenv("PAGER"));
  StringSink paged;
  ByteSink& out = output_file ? static_cast<ByteSink&>(*output_file)
                  : pager     ? static_cast<ByteSink&>(paged)
                              : standard_output;
  const std::unique_ptr<ReportWriter> writer = make_report_writer(options, out);
  if (!writer) {
    std::fputs("logwatchtally: this format is not available in this build\n", err);
    return 2;
  }

  std::optional<ProgressLine> progress;
  if (!options.quiet && isatty(STDERR_FILENO) != 0) {
    progress.emplace(0, standard_error_writer(), ProgressLine::Clock::now,
                     ProgressLine::default_interval, ProgressLine::Turns::every_interval);
    settings.log_ended = [&progress](const LogReport& report) {
      progress->log_done(report.tally.records * RecordSource::record_length +
                         report.tally.tail_bytes);
    };
  }
  // A message begins a line of its own: never after the progress line's figures.
  const auto tell = [&](const std::string& name, const std::string& reason) {
    if (!progress) return say(err, name, reason);
    progress->with_line_cleared([&] { say(err, name, reason); });
  };

  bool all_reported = true;
  std::size_t logs_read = 0;
  CombinedReport combined;
  LogContentCheck content(options.strict, options.quiet, tell);
  const auto hand_on = [&](const LogReport& read) {
    const LogReport& report = content.look_at(read);
    if (report.failed()) {
      tell(report.name, report.failure);
      all_reported = false;
    } else {
      ++logs_read;
    }
    if (header.combined) combined.add(report);
    // With --combined-only too every log is handed on: the writers show only the logs that
    // could not be read then, and count the others.
    if (auto refused = writer->log(report)) {
      tell(report.name, *refused);
      all_reported = false;
    }
  };

  try {
    writer->begin(header);
    LogInputs inputs(options.logs, input_settings);
    std::deque<LogItem> looked_at;  // taken from the inputs before the jobs start
    const auto next_input = [&]() -> std::optional<LogItem> {
      if (looked_at.empty()) return inputs.next();
      LogItem item = std::move(looked_at.front());
      looked_at.pop_front();
      return item;
    };
    bool inputs_taken = false;  // every log of the run taken from the inputs and handed on
    if (job_count > 1) {
      // A run over one log reads it here, in parts when it is large: jobs started for it would
      // cost more time than the reading of a small log takes.
      if (std::optional<LogItem> first = inputs.next()) looked_at.push_back(std::move(*first));
      if (!looked_at.empty()) {
        if (std::optional<LogItem> second = inputs.next()) looked_at.push_back(std::move(*second));
      }
      if (looked_at.size() == 1) {
        if (progress) progress->add_total(1);
        signals.check();
        std::atomic<bool> stop{false};
        for (;;) {
          try {
            hand_on(tally_log_watched(looked_at.front(), settings, &stop, job_count, signals.fd()));
            break;
          } catch (const JobStopped&) {
            // A signal waits: an ending one ends the run here; after the terminal's own (a new
            // size, a continue) the log is read again.
            signals.check();
            stop.store(false);
          }
        }
        looked_at.clear();
      }
      inputs_taken = looked_at.empty();
    }
    if (!inputs_taken) {
      Jobs jobs(job_count, settings);
      std::size_t added = 0;
      std::size_t handed_on = 0;
      bool inputs_done = false;
      while (!inputs_done || handed_on < added) {
        signals.check();
        if (!jobs.parallel()) {
          std::optional<LogItem> item = next_input();
          if (!item) break;
          if (progress) progress->add_total(1);
          hand_on(tally_log(*item, settings));
          continue;
        }
        while (!inputs_done && added - handed_on < jobs.window()) {
          std::optional<LogItem> item = next_input();
          if (!item) {
            inputs_done = true;
            break;
          }
          if (progress) progress->add_total(1);
          jobs.add(added++, std::move(*item));
        }
        if (handed_on < added) {
          if (std::optional<LogReport> report = jobs.take(handed_on, 50)) {
            hand_on(*report);
            ++handed_on;
          }
        }
      }
    }
    signals.check();
    std::optional<LogReport> whole;
    if (header.combined) {
      whole = combined.finish();
      whole->run_notes = content.take_notes();
    }
    if (auto refused = writer->end(whole ? &*whole : nullptr)) {
      tell(whole ? whole->name : "*combined*", *refused);
      all_reported = false;
    }
    if (progress) progress->finish();
    if (output_file && output_file->replaces_file() && logs_read == 0 && !all_reported) {
      // No log could be read: the report of the last good run stays where it is (a nightly
      // run whose log is missing must not replace the dashboard's file by a list of failures).
      output_file->discard();
      return 1;
    }
    if (output_file) output_file->commit();
    // The report is complete: the state that goes with it takes the old one's place.
    if (state != nullptr) {
      try {
        state->save();
      } catch (const ProgramError& failure) {
        say(err, decode_name(*options.state_path),
            failure.system_error() != 0 ? std::strerror(failure.system_error())
                                        : "cannot be written");
        all_reported = false;
      }
    }
    if (!output_file && (!pager || !show_in_pager(*pager, paged.bytes(), signals))) {
      // Written directly; also the report that no pager could be started for.
      if (pager) standard_output.write(paged.bytes());
      standard_output.flush();
    }
  } catch (const OutputFileError& failure) {
    // A reader of standard output that went away ends the run as its signal would (quietly, as
    // any program in a pipeline); every other failure is said. A temporary output file is
    // removed on the way out.
    if (!output_file && standard_output.broken_pipe()) signals.check();
    tell(output_file ? decode_name(*options.output_path) : "standard output", failure.what());
    return 1;
  } catch (const EndingSignal&) {
    throw;
  } catch (...) {
    // A system error of the run itself (no memory, no temporary folder, no thread): said, and
    // the temporary output file removed as the run unwinds. The progress line goes first.
    if (progress) progress->finish();
    std::fputs(
        ("logwatchtally: " + escape_controls(run_failure_text(std::current_exception())) + "\n")
            .c_str(),
        err);
    return 1;
  }
  return all_reported ? 0 : 1;
}

}  // namespace lwt
