#pragma once
// Charts: inline SVG bars, each chart an image with its text alternative. The bars of a chart
// are one path of strokes as wide as a bar, "M x base V top" each, left to right.

#include <string>
#include <string_view>
#include <vector>

namespace lwt::html {

struct Bar {
  std::string label;  // HTML text
  double value = 0;
};

struct Chart {
  std::string_view key;  // data-chart
  bool time = false;     // connect time (its own colour), else counts
  std::string title;     // HTML text: what the bars are
  std::string unit;      // HTML text: of a bar's value ("calls", "hours")
  std::vector<Bar> bars;
};

void write_chart(std::string& out, const Chart& chart);
// The chart, or, where every bar is empty, a line that says so.
void write_chart_or_none(std::string& out, const Chart& chart, std::string_view none);

}  // namespace lwt::html
