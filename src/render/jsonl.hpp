#pragma once
// The JSON Lines report: one JSON object a line (LF, UTF-8, no byte-order mark) for every row of
// one table, its keys the columns of the CSV table of that name, in the same order. Numbers are
// numbers (connect seconds exactly, "7384.5"), a truth value true or false, a missing value
// null; texts as the JSON report writes its strings: log bytes decoded as code page 437, control
// bytes as \u00XX (render/escape.hpp). No leading ' before a text that looks like a formula:
// that guard is CSV's, for spreadsheets. Logs that could not be read are left out.

#include <memory>

#include "render/byte_sink.hpp"
#include "render/call_tables.hpp"
#include "render/renderer.hpp"
#include "render/report.hpp"
#include "render/report_tables.hpp"
#include "render/row_sink.hpp"

namespace lwt {

// Rows as JSON objects, one a line, keyed by the columns of the table they belong to.
class JsonLinesRowSink final : public RowSink {
 public:
  explicit JsonLinesRowSink(ByteSink& sink);
  ~JsonLinesRowSink() override;
  JsonLinesRowSink(const JsonLinesRowSink&) = delete;
  JsonLinesRowSink& operator=(const JsonLinesRowSink&) = delete;

  void begin_table(std::string_view name, std::span<const Column> columns) override;
  void row(std::span<const RowValue> values) override;
  void finish() override;

 private:
  struct Writer;
  std::unique_ptr<Writer> writer_;
};

// One table of the report as JSON Lines.
using JsonLinesReport = TableReport<JsonLinesRowSink>;

}  // namespace lwt
