#pragma once
// Where the row formats write: tables, each with its name and its columns, then rows of typed
// values. The CSV tables write through it; a format of rows (JSON Lines, a database) takes the
// same calls and keeps the types, so that a count stays a number and an absent figure a null.
// A value looks at its text without owning it: a sink takes what it needs before row returns.

#include <cstdint>
#include <span>
#include <string_view>

namespace lwt {

enum class ValueType {
  null,
  integer,
  real,  // held exactly in tenths: connect seconds "7384.5"
  boolean,
  text,      // UTF-8: a name, a date, a word of the program's
  log_text,  // code page 437 bytes from a log, as they were logged
};

class RowValue {
 public:
  static constexpr RowValue null() { return RowValue(ValueType::null, 0, {}); }
  static constexpr RowValue integer(std::int64_t value) {
    return RowValue(ValueType::integer, value, {});
  }
  static constexpr RowValue tenths(std::int64_t tenths) {
    return RowValue(ValueType::real, tenths, {});
  }
  static constexpr RowValue boolean(bool value) {
    return RowValue(ValueType::boolean, value ? 1 : 0, {});
  }
  static constexpr RowValue text(std::string_view utf8) {
    return RowValue(ValueType::text, 0, utf8);
  }
  static constexpr RowValue log_text(std::string_view cp437_bytes) {
    return RowValue(ValueType::log_text, 0, cp437_bytes);
  }

  constexpr ValueType type() const { return type_; }
  constexpr std::int64_t integer_value() const { return number_; }
  constexpr std::int64_t tenths_value() const { return number_; }
  constexpr double real_value() const { return static_cast<double>(number_) / 10.0; }
  constexpr bool boolean_value() const { return number_ != 0; }
  constexpr std::string_view text_value() const { return text_; }

 private:
  constexpr RowValue(ValueType type, std::int64_t number, std::string_view text)
      : type_(type), number_(number), text_(text) {}

  ValueType type_;
  std::int64_t number_;
  std::string_view text_;
};

struct Column {
  std::string_view name;  // as the JSON report names the figure
  ValueType type;         // of every value but a null
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // A table begins: its rows follow, each with one value per column.
  virtual void begin_table(std::string_view name, std::span<const Column> columns) = 0;
  virtual void row(std::span<const RowValue> values) = 0;
  virtual void end_table() {}
  // After the last table.
  virtual void finish() {}
};

}  // namespace lwt
