#pragma once
// A batch run: every log the command line names, tallied side by side, reported in the order
// of the command line in one format, on standard output or in one file written whole.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "batch/options.hpp"
#include "io/log_inputs.hpp"
#include "render/report.hpp"
#include "tally/filter.hpp"

namespace lwt {

class SignalWatch;
class StateRun;

// How each log is tallied.
struct TallySettings {
  DateRange dates;
  // A log of split_bytes or more may be cut into parts of min_part_records or more, as many as
  // parts_per_core for each of the cores it has, read by as many as `parts` cores side by side
  // (tally/parts.hpp); 1: every log is read by one. More parts than cores keep every core busy
  // to the end when some core is taken by other work.
  unsigned parts = 1;
  std::uint64_t split_bytes = std::uint64_t{4} << 20;
  std::int64_t min_part_records = 16384;
  unsigned parts_per_core = 4;
  // Told of each log as it ends, read or failed, in the job that read it (the progress line
  // counts it there, whatever the order the reports are handed on in).
  std::function<void(const LogReport&)> log_ended;
  // With --state: a plain-file log goes on from its entry and leaves a new one.
  StateRun* state = nullptr;
};

// One log: opened, scanned, filtered by its dates, finished (the download table in name order,
// the totals). A log that cannot be read is a report with its failure.
LogReport tally_log(const LogItem& item, const TallySettings& settings);

// The combined report of the logs added so far: add each log's finished tally, then finish.
class CombinedReport {
 public:
  CombinedReport();
  void add(const LogReport& report);
  LogReport finish();

 private:
  Tally tally_;
};

// Runs the batch report and gives the exit status: 0 when every log was reported, 1 when some
// could not be (the others still are), 128 + n after an ending signal n. Diagnostics go to
// err, the report to standard output or to --output.
int run_batch(const BatchOptions& options, SignalWatch& signals, std::FILE* err = stderr);

// One batch run whose logs go on from the entries of `state` and leave theirs there (the
// follower's, kept from one write to the next); none: the state of --state, if given.
int run_batch_with(const BatchOptions& options, SignalWatch& signals, std::FILE* err,
                   StateRun* state);

}  // namespace lwt
