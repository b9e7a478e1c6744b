#include "batch/tally_log.hpp"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/number_format.hpp"
#include "batch/state_run.hpp"
#include "render/figures.hpp"
#include "tally/download_order.hpp"
#include "tally/log_rows.hpp"
#include "tally/parts.hpp"
#include "tally/resume.hpp"
#include "tally/scan_records.hpp"
#include "tally/sessions.hpp"
#include "tally/totals.hpp"

namespace lwt {

namespace {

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
      cores, false, settings.content_hash);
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
    KeptBytes next;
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
  const bool rows_wanted = settings.rows.any();
  if (settings.state != nullptr && StateRun::keeps(item) && !rows_wanted) {
    return tally_log_resumed(item, settings, stop, cores, signals_fd);
  }
  if (!rows_wanted) {
    if (std::optional<LogReport> in_parts =
            tally_log_in_parts(item, settings, cores, stop, signals_fd)) {
      return std::move(*in_parts);
    }
  }
  report.tally.downloads.limit = no_download_limit;
  Trace trace;
  try {
    const std::unique_ptr<RecordSource> source = item.open();
    StopWatch progress(stop, signals_fd);
    if (rows_wanted) {
      auto rows = std::make_shared<LogRows>();
      RowTally sessions(settings.dates, report.tally, &report.tally.calls, settings.rows, *rows);
      sessions.reserve(source->record_count());
      scan_records(*source, trace, progress, report.tally, sessions, settings.content_hash);
      sessions.finish();
      report.rows = std::move(rows);
    } else {
      SessionTally sessions(settings.dates, report.tally, &report.tally.calls);
      scan_records(*source, trace, progress, report.tally, sessions, settings.content_hash);
    }
  } catch (const ProgramError& error) {
    report.failure = read_failure(error, trace);
    return report;
  }
  finish_report(report, trace);
  return report;
}

}  // namespace

// The first complete records of a log read, as many as make `count` bytes at most.
std::string first_bytes_of(const LogItem& item, const Tally& tally, std::size_t count) {
  const std::unique_ptr<RecordSource> source = item.open();
  const std::int64_t records = std::min<std::int64_t>(
      tally.records, static_cast<std::int64_t>(count / RecordSource::record_length));
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(records) * RecordSource::record_length);
  for (std::int64_t number = 1; number <= records; ++number) {
    bytes.append(source->read_record(number));
  }
  return bytes;
}

// A log whose tally takes more memory than the system gives fails alone: the memory of its
// tables is given back as the failure unwinds, and the other logs are still read.
LogReport tally_log_watched(const LogItem& item, const TallySettings& settings,
                            std::atomic<bool>* stop, unsigned cores, int signals_fd) {
  LogReport report;
  try {
    report = tally_log_read(item, settings, stop, cores, signals_fd);
    if (settings.first_bytes > 0 && !report.failed()) {
      try {
        report.first_bytes = first_bytes_of(item, report.tally, settings.first_bytes);
      } catch (const ProgramError& error) {
        report = LogReport{};
        report.name = item.name;
        report.failure = "cannot be read (error " + std::to_string(error.number()) + ")";
      }
    }
  } catch (const std::bad_alloc&) {
    report = LogReport{};
    report.name = item.name;
    report.failure = not_enough_memory;
  }
  if (settings.log_ended) settings.log_ended(report);
  return report;
}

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
  report.name = figures::combined_name;
  report.tally = std::move(tally_);
  Trace trace;
  trace.current_line.clear();
  finish_report(report, trace);
  return report;
}

}  // namespace lwt
