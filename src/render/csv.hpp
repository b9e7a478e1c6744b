#pragma once
// The CSV report (RFC 4180): CR LF after every row, a field quoted where it holds a comma or a
// quotation mark (doubled inside), no byte-order mark, a header row whose column names are the
// keys of the JSON report. A null of the JSON report is an empty field. Texts are those of the
// JSON report's strings: log bytes decoded as code page 437, control bytes as the six characters
// \u00XX and the backslash as \\ (render/escape.hpp), a quotation mark as itself; a text (from a
// log, or a name) that a spreadsheet would take for a formula, beginning with = + - @, a tab or a
// carriage return, with a leading ' (numbers never; nor the name - of standard input). Logs that
// could not be read are left out.

#include <memory>

#include "render/byte_sink.hpp"
#include "render/call_tables.hpp"
#include "render/report.hpp"

namespace lwt {

enum class CsvRows {
  // One row per log (and one named *combined*): name, records, tail_bytes, first_logon and
  // last_logon (the iso forms), every key of counters, session_seconds, utilisation_minutes,
  // elapsed_minutes.
  summary,
  // One row per downloaded file of each log: log, name, count, in the report's order.
  downloads,
  // The figures of the calls, one row per log and bucket, the log's name first (*combined* for
  // the combined report), columns named like the keys of the JSON report:
  hours,     // log, hour (0 to 23), calls
  weekdays,  // log, weekday (Monday to Sunday), calls
  days,      // log, date (or month with by_month), calls, connect_seconds, downloads, uploads
  speeds,    // log, speed (the number before " BAUD", or unknown), calls
  callers,   // log, name, calls, connect_seconds, downloads, uploads, first_call, last_call
  cities,    // log, name, calls
  files,     // log, name, count: the top files
};

// The lists of callers, cities and files are cut to tables.top; days by month with by_month.
void write_csv(const BatchReport& report, CsvRows rows, ByteSink& sink);

// The same rows written as the reports come, one log after another.
class CsvReport {
 public:
  CsvReport(ByteSink& sink, CsvRows rows, const call_tables::Settings& tables = {});
  ~CsvReport();
  CsvReport(const CsvReport&) = delete;
  CsvReport& operator=(const CsvReport&) = delete;

  void log(const LogReport& report);
  void finish(const LogReport* combined);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lwt
