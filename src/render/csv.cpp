#include "render/csv.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/escape.hpp"
#include "render/figures.hpp"

namespace lwt {
namespace {

// Most texts, names and log texts alike, are printable ASCII without a backslash and begin with
// no character a spreadsheet would take for a formula: their escaped form is the text itself.
// Looked at in one pass, without a branch per byte, which also tells whether the field needs its
// quotation marks (a comma or one of them in it).
struct PlainText {
  bool plain = false;
  bool quoted = false;
};
PlainText plain_text(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) {
    return {};
  }
  bool other = false;
  bool quoted = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    other |= (byte < 0x20) | (byte >= 0x7F) | (byte == '\\');
    quoted |= (byte == ',') | (byte == '"');
  }
  return {!other, quoted};
}

class CsvWriter {
 public:
  explicit CsvWriter(ByteSink& sink) : sink_(sink) {}

  // A field already in its text form: quoted where RFC 4180 needs it. Control characters never
  // stand raw in a field (they are escaped), so a comma and a quotation mark are all that count.
  void field(std::string_view text) {
    separate();
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
      row_.append(text);
      return;
    }
    quoted(text);
  }
  // A text of printable ASCII, quoted or not as plain_text found.
  void plain_field(std::string_view text, bool quote) {
    separate();
    if (quote) {
      quoted(text);
    } else {
      row_.append(text);
    }
  }
  void quoted(std::string_view text) {
    row_.push_back('"');
    for (const char c : text) {
      if (c == '"') row_.push_back('"');
      row_.push_back(c);
    }
    row_.push_back('"');
  }
  void value(const RowValue& value) {
    switch (value.type()) {
      case ValueType::null:
        field("");
        return;
      case ValueType::integer:  // a number has no comma: never quoted
        plain_field(std::to_string(value.integer_value()), false);
        return;
      case ValueType::real:
        field(figures::seconds_text(value.tenths_value()));
        return;
      case ValueType::boolean:  // as spreadsheets and databases read a truth value
        field(value.boolean_value() ? "1" : "0");
        return;
      case ValueType::text:
        if (const PlainText plain = plain_text(value.text_value()); plain.plain) {
          plain_field(value.text_value(), plain.quoted);
          return;
        }
        scratch_.clear();
        append_csv_name(scratch_, value.text_value());
        field(scratch_);
        return;
      case ValueType::log_text:
        if (const PlainText plain = plain_text(value.text_value()); plain.plain) {
          plain_field(value.text_value(), plain.quoted);
          return;
        }
        scratch_.clear();
        append_csv_log_text(scratch_, value.text_value());
        field(scratch_);
        return;
    }
  }

  void end_row() {
    row_.append("\r\n");
    // The next field then starts its row without a comma.
    first_ = true;
    // The size is checked at the end of a row, so the sink receives whole rows, in pieces that may
    // exceed 64 KiB by part of a row.
    if (row_.size() >= flush_size) flush();
  }
  void flush() {
    sink_.write(row_);
    row_.clear();
  }

 private:
  static constexpr std::size_t flush_size = 64 * 1024;

  void separate() {
    if (!first_) row_.push_back(',');
    first_ = false;
  }

  ByteSink& sink_;
  std::string row_;
  std::string scratch_;
  bool first_ = true;
};

}  // namespace

struct CsvRowSink::Writer : CsvWriter {
  using CsvWriter::CsvWriter;
};

CsvRowSink::CsvRowSink(ByteSink& sink) : writer_(std::make_unique<Writer>(sink)) {}
CsvRowSink::~CsvRowSink() = default;

void CsvRowSink::begin_table(std::string_view, std::span<const Column> columns) {
  if (header_written_) return;
  header_written_ = true;
  for (const Column& column : columns) writer_->field(column.name);
  writer_->end_row();
}

void CsvRowSink::row(std::span<const RowValue> values) {
  for (const RowValue& value : values) writer_->value(value);
  writer_->end_row();
}

void CsvRowSink::finish() {
  writer_->flush();
}

void write_csv(const BatchReport& report, CsvTable table, ByteSink& sink) {
  call_tables::Settings tables = report.tables;
  tables.dates = {report.since, report.until};
  CsvReport csv(sink, table, tables);
  render_report(report, csv);
}

}  // namespace lwt
