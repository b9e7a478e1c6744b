#include "render/html_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/html_numbers.hpp"

namespace lwt::html {
namespace {
// ---------------------------------------------------------------------------------------------
// Charts: inline SVG bars, each chart an image with its text alternative. The bars of a chart
// are one path of strokes as wide as a bar, "M x base V top" each, left to right.

// Every chart is drawn on the same small canvas, so that its text stays readable where it is
// shown in a narrow column or on a phone.
constexpr double chart_width = 400;
constexpr double chart_height = 210;
constexpr double plot_left = 44;  // at least: the axis takes the room of its widest figure
constexpr double plot_right = 6;
constexpr double plot_top = 10;
constexpr double plot_bottom = 26;
constexpr double glyph_width = 7.5;  // about, of the labels' characters at their size
// The width of a figure at the charts' 13px: a digit is 0.64 em in the widest of the usual
// fonts (DejaVu Sans), a comma or a point half that.
double figure_width(std::string_view figure) {
  double width = 0;
  for (const char c : figure) width += c >= '0' && c <= '9' ? 8.4 : 4.2;
  return width;
}

// The step of the value axis: 1, 2 or 5 times a power of ten, for about four lines; whole
// numbers for counts.
double axis_step(double largest, bool whole) {
  const double raw = largest / 4;
  if (raw <= 0) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power * 10;
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= raw) {
      step = factor * power;
      break;
    }
  }
  return whole ? std::max(1.0, std::round(step)) : step;
}

void append_value(std::string& out, double value, bool whole, int decimals) {
  if (whole) {
    append_count(out, std::llround(value));
  } else {
    append_decimal(out, value, decimals);
  }
}

bool has_values(const std::vector<Bar>& bars) {
  return std::any_of(bars.begin(), bars.end(), [](const Bar& bar) { return bar.value > 0; });
}

// The characters an HTML text shows: a character reference is one, as is a UTF-8 sequence.
std::size_t shown_length(std::string_view html) {
  std::size_t length = 0;
  for (std::size_t at = 0; at < html.size(); ++at) {
    const auto byte = static_cast<unsigned char>(html[at]);
    if (byte == '&') {
      const std::size_t end = html.find(';', at);
      if (end != std::string_view::npos) at = end;
    }
    if ((byte & 0xC0) != 0x80) ++length;
  }
  return length;
}

// What a chart's drawing is measured by: its largest bar, the value axis's steps, the plot's
// room on the canvas.
struct Plot {
  std::size_t most = 0;  // the largest bar
  std::size_t widest_label = 1;
  double largest = 0;
  bool whole = true;
  double step = 1;
  double top = 1;
  int decimals = 0;
  std::vector<std::string> axis_figures;
  double left = plot_left;
  double width = 0;
  double height = 0;
  double base = 0;
};

Plot plot_of(const Chart& chart) {
  Plot plot;
  for (std::size_t k = 0; k < chart.bars.size(); ++k) {
    if (chart.bars[k].value > chart.bars[plot.most].value) plot.most = k;
    plot.widest_label = std::max(plot.widest_label, shown_length(chart.bars[k].label));
  }
  plot.largest = chart.bars[plot.most].value;
  plot.whole = !chart.time;
  plot.step = axis_step(plot.largest, plot.whole);
  plot.top = std::max(plot.step, std::ceil(plot.largest / plot.step - 1e-9) * plot.step);
  plot.decimals = plot.step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(plot.step) - 1e-9));
  // The value axis's figures, and the room the widest of them takes left of the plot: 30,000
  // must not lose its first digit to the canvas's edge.
  double widest_figure = 0;
  for (double value = 0; value <= plot.top + plot.step / 2; value += plot.step) {
    std::string figure;
    append_value(figure, value, plot.whole, plot.decimals);
    widest_figure = std::max(widest_figure, figure_width(figure));
    plot.axis_figures.push_back(std::move(figure));
  }
  plot.left = std::max(plot_left, widest_figure + 6);
  plot.width = chart_width - plot.left - plot_right;
  plot.height = chart_height - plot_top - plot_bottom;
  plot.base = plot_top + plot.height;
  return plot;
}

// The text alternative: what the bars are, over what, and the largest.
void write_chart_opening(std::string& out, const Chart& chart, const Plot& plot) {
  out += "<svg class=\"chart";
  if (chart.time) out += " time";
  out += "\" data-chart=\"";
  out += chart.key;
  out += "\" viewBox=\"0 0 400 210\" role=\"img\" aria-label=\"";
  out += chart.title;
  out += ", ";
  out += chart.bars.front().label;
  if (chart.bars.size() > 1) {
    out += " to ";
    out += chart.bars.back().label;
  }
  out += "; the most: ";
  append_value(out, plot.largest, plot.whole, 1);
  out.push_back(' ');
  out += chart.unit;
  out += " (";
  out += chart.bars[plot.most].label;
  out += ").\">\n";
}

// The value axis: a line at each step, its figure to the left.
void write_value_axis(std::string& out, const Plot& plot) {
  const auto line_y = [&plot](std::size_t line) {
    return plot.base - static_cast<double>(line) * plot.step / plot.top * plot.height;
  };
  out += "<path class=\"grid\" d=\"";
  for (std::size_t line = 0; line < plot.axis_figures.size(); ++line) {
    out.push_back('M');
    append_decimal(out, plot.left, 1);
    out.push_back(' ');
    append_decimal(out, line_y(line), 1);
    out.push_back('H');
    append_decimal(out, chart_width - plot_right, 1);
  }
  out += "\"/>\n<g text-anchor=\"end\" transform=\"translate(";
  append_decimal(out, plot.left - 4, 1);
  out += " 4)\">";
  for (std::size_t line = 0; line < plot.axis_figures.size(); ++line) {
    out += "<text y=\"";
    append_decimal(out, line_y(line), 1);
    out += "\">";
    out += plot.axis_figures[line];
    out += "</text>";
  }
}

// Each bar a stroke as wide as the bar, from the axis up.
void write_bars(std::string& out, const Chart& chart, const Plot& plot, double slot) {
  const double width = std::max(slot - std::min(slot * 0.2, 6.0), 0.5);
  out += "</g>\n<path class=\"bars\" stroke-width=\"";
  append_decimal(out, width, 1);
  out += "\" d=\"";
  for (std::size_t k = 0; k < chart.bars.size(); ++k) {
    const double value = chart.bars[k].value;
    if (value <= 0) continue;
    out.push_back('M');
    append_decimal(out, plot.left + slot * (static_cast<double>(k) + 0.5), 1);
    out.push_back(' ');
    append_decimal(out, plot.base, 1);
    out.push_back('V');
    append_decimal(out, plot.base - value / plot.top * plot.height, 1);
  }
}

// Labels under the bars, as often as they fit side by side, each whole inside the canvas.
void write_bar_labels(std::string& out, const Chart& chart, const Plot& plot, double slot) {
  const double label_width = static_cast<double>(plot.widest_label) * glyph_width + 6;
  const auto every = static_cast<std::size_t>(std::max(1.0, std::ceil(label_width / slot)));
  out += "\"/>\n<g text-anchor=\"middle\" transform=\"translate(0 ";
  append_decimal(out, chart_height - 8, 1);
  out += ")\">";
  double free_from = 0;  // where the last label ends
  for (std::size_t k = 0; k < chart.bars.size(); k += every) {
    const double middle = plot.left + slot * (static_cast<double>(k) + 0.5);
    const double half = static_cast<double>(shown_length(chart.bars[k].label)) * glyph_width / 2;
    const double x = std::clamp(middle, half, std::max(half, chart_width - half));
    if (x - half < free_from) continue;
    free_from = x + half + 6;
    out += "<text x=\"";
    append_decimal(out, x, 1);
    out += "\">";
    out += chart.bars[k].label;
    out += "</text>";
  }
  out += "</g>\n</svg>\n";
}

}  // namespace

void write_chart(std::string& out, const Chart& chart) {
  const Plot plot = plot_of(chart);
  write_chart_opening(out, chart, plot);
  write_value_axis(out, plot);
  const double slot = plot.width / static_cast<double>(chart.bars.size());
  write_bars(out, chart, plot, slot);
  write_bar_labels(out, chart, plot, slot);
}

// The chart, or, where every bar is empty, a line that says so.
void write_chart_or_none(std::string& out, const Chart& chart, std::string_view none) {
  if (chart.bars.empty() || !has_values(chart.bars)) {
    out += "<p class=\"muted\">";
    out += none;
    out += "</p>\n";
    return;
  }
  write_chart(out, chart);
}

}  // namespace lwt::html
