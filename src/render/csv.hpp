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
#include "render/renderer.hpp"
#include "render/report.hpp"
#include "render/report_tables.hpp"
#include "render/row_sink.hpp"

namespace lwt {

// Rows as CSV: the columns' names as the header row, then the rows; a null is an empty field, a
// real its exact decimal ("7384.5"), a boolean 1 or 0. One table to a file: a second
// table's header is not written.
class CsvRowSink final : public RowSink {
 public:
  explicit CsvRowSink(ByteSink& sink);
  ~CsvRowSink() override;
  CsvRowSink(const CsvRowSink&) = delete;
  CsvRowSink& operator=(const CsvRowSink&) = delete;

  void begin_table(std::string_view name, std::span<const Column> columns) override;
  void row(std::span<const RowValue> values) override;
  void finish() override;

 private:
  struct Writer;
  std::unique_ptr<Writer> writer_;
  bool header_written_ = false;
};

// The lists of callers, cities and files are cut to tables.top; days by month with by_month.
void write_csv(const BatchReport& report, CsvTable table, ByteSink& sink);

// One table of the report as CSV.
using CsvReport = TableReport<CsvRowSink>;

}  // namespace lwt
