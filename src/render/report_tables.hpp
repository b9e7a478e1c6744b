#pragma once
// The tables of a batch report as rows of typed values, for the formats of rows (CSV, JSON Lines):
// each table's columns, named like the keys of the JSON report, and the rows of one log, each
// beginning with the log's name (*combined* for the combined report).

#include <string_view>
#include <vector>

#include "render/byte_sink.hpp"
#include "render/call_tables.hpp"
#include "render/figures.hpp"
#include "render/renderer.hpp"
#include "render/report.hpp"
#include "render/row_sink.hpp"

namespace lwt {

enum class CsvTable {
  // One row per log (and one named *combined*): name, records, tail_bytes, first_logon and
  // last_logon (the iso forms), every key of the counters, session_seconds,
  // utilisation_minutes, elapsed_minutes.
  summary,
  // One row per downloaded file of each log: log, name, count, in the report's order.
  downloads,
  // The figures of the calls, one row per log and bucket:
  hours,     // log, hour (0 to 23), calls
  weekdays,  // log, weekday (Monday to Sunday), calls
  days,      // log, date (or month with by_month), calls, connect_seconds, downloads, uploads
  speeds,    // log, speed (the number before " BAUD", or unknown), calls
  callers,   // log, name, calls, connect_seconds, downloads, uploads, first_call, last_call
  cities,    // log, name, calls
  files,     // log, name, count: the top files
  // The periods of the calls, each its own whatever --by says: log, week (its Monday), month
  // or year, calls, connect_seconds, downloads, uploads, complete, days_covered, and with
  // --compare each figure's _delta and _percent. With --by week or year, or --compare, days
  // is the table of --by in these columns.
  weeks,
  months,
  years,
  // Every call, transfer and line of each log read, in the order of the file (LogReport::rows):
  calls,      // log, record, date, time, sysop, name, city, speed, connect_seconds, downloads,
              // uploads
  transfers,  // log, record, call_record, direction, file, protocol
  events,     // log, record, call_record, kind, text
};

// Which row tables a table needs kept by the scan: none for the tables of figures.
RowTables rows_kept_for(CsvTable table);

// The table's name as --table gives it: "summary", "downloads", ...
std::string_view table_name(CsvTable table);

std::vector<Column> table_columns(CsvTable table, const call_tables::Settings& settings);

// The rows of one log that was read; the lists of callers, cities and files cut to
// settings.top, days by month with by_month.
void write_table_rows(CsvTable table, const LogReport& report, std::string_view name,
                      const call_tables::Settings& settings, RowSink& rows);

// The rows of one table written into a sink of rows as the reports come, one log after another
// (a log that could not be read has none), then the combined report's where the table has a row
// for it (summary, downloads and the figures). Sink is the format's RowSink, made on the
// ByteSink it writes to.
template <typename Sink>
class TableReport final : public Renderer {
 public:
  TableReport(ByteSink& sink, CsvTable table, const call_tables::Settings& tables = {})
      : rows_(sink), table_(table), settings_(tables) {
    rows_.begin_table(table_name(table), table_columns(table, tables));
  }

  void log(const LogReport& report) override {
    if (report.failed()) return;
    write_table_rows(table_, report, report.name, settings_, rows_);
  }
  void end(const LogReport* combined) override {
    if (combined != nullptr && !combined->failed()) {
      write_table_rows(table_, *combined, figures::combined_name, settings_, rows_);
    }
    rows_.end_table();
    rows_.finish();
  }

 private:
  Sink rows_;
  CsvTable table_;
  call_tables::Settings settings_;
};

}  // namespace lwt
