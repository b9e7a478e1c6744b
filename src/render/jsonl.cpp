/*
 * Writes the rows of a table as JSON objects, one a line. begin_table prepares the keys, row pairs
 * them with its values by position, and the finished lines collect in a buffer that goes to the
 * sink at 64 KiB. begin_table must come before the rows, which would otherwise be empty objects,
 * and finish must come last, since the destructor sends nothing.
 */
#include "render/jsonl.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "render/escape.hpp"
#include "render/figures.hpp"

namespace lwt {

struct JsonLinesRowSink::Writer {
  static constexpr std::size_t flush_size = 64 * 1024;

  explicit Writer(ByteSink& into) : sink(into) {}

  void value(const RowValue& value) {
    // There is no default case: a new ValueType without a case of its own would leave a key with
    // no value after it.
    switch (value.type()) {
      case ValueType::null:
        line += "null";
        return;
      case ValueType::integer:
        line += std::to_string(value.integer_value());
        return;
      case ValueType::real:
        line += figures::seconds_text(value.tenths_value());
        return;
      case ValueType::boolean:
        line += value.boolean_value() ? "true" : "false";
        return;
      case ValueType::text:
        line.push_back('"');
        append_name_text(line, value.text_value(), QuoteMark::escaped);
        line.push_back('"');
        return;
      case ValueType::log_text:
        line.push_back('"');
        append_log_text(line, value.text_value(), QuoteMark::escaped);
        line.push_back('"');
        return;
    }
  }
  void flush() {
    sink.write(line);
    line.clear();
  }

  ByteSink& sink;
  std::vector<std::string> keys;  // "NAME": of each column, quoted and escaped
  std::string line;               // the lines not yet handed to the sink
};

JsonLinesRowSink::JsonLinesRowSink(ByteSink& sink) : writer_(std::make_unique<Writer>(sink)) {}
JsonLinesRowSink::~JsonLinesRowSink() = default;

void JsonLinesRowSink::begin_table(std::string_view, std::span<const Column> columns) {
  // Only the keys are replaced; lines already held stay in the buffer.
  writer_->keys.clear();
  for (const Column& column : columns) {
    // Quoted, escaped and given its colon once for the table, so that each row only copies it.
    std::string key = "\"";
    append_name_text(key, column.name, QuoteMark::escaped);
    key += "\":";
    writer_->keys.push_back(std::move(key));
  }
}

void JsonLinesRowSink::row(std::span<const RowValue> values) {
  Writer& writer = *writer_;
  writer.line.push_back('{');
  // Stops at the shorter of the two: values without a column are dropped, and columns without a
  // value are left out.
  for (std::size_t k = 0; k < values.size() && k < writer.keys.size(); ++k) {
    if (k != 0) writer.line.push_back(',');
    writer.line += writer.keys[k];
    writer.value(values[k]);
  }
  writer.line += "}\n";
  // Checked only after a whole line, so no piece handed to the sink splits a row.
  if (writer.line.size() >= Writer::flush_size) writer.flush();
}

void JsonLinesRowSink::finish() {
  writer_->flush();
}

}  // namespace lwt
