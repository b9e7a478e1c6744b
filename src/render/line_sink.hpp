#pragma once
// Where a renderer's lines go: the screen, a hardcopy file or device, a batch report's output.
// The sink decides what ends a line (CR LF on paper, LF in a text report) and what bytes become.

#include <string_view>

namespace lwt {

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void text(std::string_view bytes) = 0;
  virtual void line_end() = 0;
  // A section heading of the report begins and ends. A sink that shows headings apart (the
  // console's heading colour) hears of it; to the others a heading is a line like any other.
  virtual void heading_begins() {}
  virtual void heading_ends() {}

  void line(std::string_view bytes) {
    text(bytes);
    line_end();
  }
};

}  // namespace lwt
