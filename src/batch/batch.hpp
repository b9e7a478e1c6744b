#pragma once
// A batch run: every log the command line names, tallied side by side, reported in the order
// of the command line in one format, on standard output or in one file written whole.

#include <cstdio>
#include <string>

#include "batch/inputs.hpp"
#include "batch/options.hpp"
#include "render/report.hpp"
#include "tally/filter.hpp"

namespace lwt {

class SignalWatch;

// How each log is tallied.
struct TallySettings {
  DateRange dates;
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

}  // namespace lwt
