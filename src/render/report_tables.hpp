#pragma once
// The tables of a batch report as rows of typed values, for the formats of rows (CSV, JSON Lines):
// each table's columns, named like the keys of the JSON report, and the rows of one log, each
// beginning with the log's name (*combined* for the combined report).

#include <string_view>
#include <vector>

#include "render/call_tables.hpp"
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

}  // namespace lwt
