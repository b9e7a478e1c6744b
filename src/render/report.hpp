#pragma once
// What the batch renderers are given: for every log named on the command line its name and its
// finished tally (or why it could not be read), the combined tally when asked for, and the
// settings that shape the output.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.hpp"
#include "render/call_tables.hpp"
#include "tally/log_rows.hpp"
#include "tally/tally.hpp"

namespace lwt {

struct LogReport {
  std::string name;     // as shown: UTF-8 (control characters escaped by each output)
  std::string failure;  // why the log could not be read; empty when it was
  Tally tally;          // finished: the download table sorted by name
  // The report's totals; absent when the calendar cannot compute with the log's dates (a month
  // past 13), in which case error_lines hold the message the interactive program ends with.
  std::optional<ReportTotals> totals;
  std::vector<std::string> error_lines;  // code page 437 bytes, as the screen shows them
  // What the run found across its logs, for the combined report: "NAME: same content as
  // OTHER" for each log that repeats one before it. Code page 437, as every note.
  std::vector<std::string> run_notes;
  // The log's first complete records, up to 64 of them (4 KiB), as they were read: its
  // fingerprint in a database. Read only for a run that asks for them.
  std::string first_bytes;
  // Every call, transfer and line of the log read, when a row table was asked for (the tables
  // asked for only); none otherwise, and for the combined report.
  std::shared_ptr<const LogRows> rows;
  bool failed() const { return !failure.empty(); }
};

struct BatchReport {
  std::optional<CivilDate> since;
  std::optional<CivilDate> until;
  std::vector<LogReport> logs;        // in the order of the command line
  std::optional<LogReport> combined;  // with --combined; named "*combined*"
  bool combined_only = false;         // --combined-only: the logs are not shown
  call_tables::Settings tables;       // --top, --by
};

}  // namespace lwt
