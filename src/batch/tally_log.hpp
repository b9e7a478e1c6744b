#pragma once
// The tallying of one log of a batch run: opened, scanned (whole, in parts side by side, or
// from where the state file's entry goes on), filtered by its dates and finished; and the
// combined report of the logs tallied.

#include <atomic>
#include <cstdint>
#include <functional>

#include "io/log_inputs.hpp"
#include "render/report.hpp"
#include "tally/filter.hpp"
#include "tally/tally.hpp"

namespace lwt {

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
  // The bytes of a log's first complete records that its report keeps (LogReport::first_bytes);
  // 0: none.
  std::size_t first_bytes = 0;
  // The row tables to keep. A log whose rows are kept is read whole by one core, and not from
  // its entry of the state file (which stays as it was).
  RowTables rows;
  // Whether each log's scan takes its content hash: skipped only where nothing reads it (a run
  // over one log without a state file). A log of the state file takes it whatever this says.
  ContentHash content_hash = ContentHash::taken;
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

// A job told to stop (the run was ended by a signal) leaves its log where it stands.
struct JobStopped {};

// tally_log in a job of the run: `stop` (none: never stopped) is looked at every so many
// records, and when raised the log is left where it stands (JobStopped); with the run's signal
// descriptor (a log read in the thread that takes the signals) a signal waiting there raises it.
// The log is read by as many as `cores` cores. A log whose tally takes more memory than the
// system gives is a failed report ("not enough memory"). settings.log_ended is told of the
// report before it is given.
LogReport tally_log_watched(const LogItem& item, const TallySettings& settings,
                            std::atomic<bool>* stop, unsigned cores, int signals_fd = -1);

}  // namespace lwt
