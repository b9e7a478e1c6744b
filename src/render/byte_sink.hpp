#pragma once
// Where a batch report's bytes go, exactly as its format writes them: line ends, quoting and
// escapes are the format's own (LF in JSON and text, CR LF in CSV), so a sink only moves bytes.

#include <string>
#include <string_view>
#include <utility>

#include "render/line_sink.hpp"

namespace lwt {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// The bytes kept in memory.
class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// The bytes handed on to a line sink as text, untouched: its own line ends are never asked for.
class BytesToLineSink final : public ByteSink {
 public:
  explicit BytesToLineSink(LineSink& lines) : lines_(lines) {}
  void write(std::string_view bytes) override { lines_.text(bytes); }

 private:
  LineSink& lines_;
};

}  // namespace lwt
