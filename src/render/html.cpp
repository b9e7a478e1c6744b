#include "render/html.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/cp437.hpp"
#include "base/trim.hpp"
#include "io/memory_records.hpp"
#include "io/posix_file.hpp"
#include "render/call_tables.hpp"
#include "render/escape.hpp"
#include "render/figures.hpp"
#include "render/notes.hpp"
#include "render/report_lines.hpp"
#include "tally/figure_table.hpp"

namespace lwt {

// ---------------------------------------------------------------------------------------------
// Texts.

namespace {

bool is_plain_html(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F && byte != '&' && byte != '<' && byte != '>' && byte != '"' &&
         byte != '\'';
}

void append_html_code_point(std::string& out, char32_t cp) {
  switch (cp) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '"':
      out += "&quot;";
      return;
    case '\'':
      out += "&#39;";
      return;
    default:
      append_utf8(out, cp);
  }
}

// Characters HTML does not want in a document: noncharacters and the C1 controls.
bool is_unwanted_in_html(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

}  // namespace

void append_html_log_text(std::string& out, std::string_view cp437_bytes) {
  std::size_t at = 0;
  while (at < cp437_bytes.size()) {
    // Most of a log's text is plain: runs of it go in at once.
    std::size_t run = at;
    while (run < cp437_bytes.size() && is_plain_html(static_cast<unsigned char>(cp437_bytes[run])))
      ++run;
    out.append(cp437_bytes.substr(at, run - at));
    if (run == cp437_bytes.size()) return;
    append_html_code_point(out, cp437_code_point(static_cast<std::uint8_t>(cp437_bytes[run])));
    at = run + 1;
  }
}

void append_html_name(std::string& out, std::string_view name) {
  if (!is_valid_utf8(name)) {
    append_html_log_text(out, name);
    return;
  }
  std::size_t at = 0;
  while (at < name.size()) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (is_plain_html(byte)) {
      out.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    const char32_t cp = *next_code_point(name, at);
    if (cp < 0x20 || cp == 0x7F) {
      append_html_code_point(out, cp437_code_point(static_cast<std::uint8_t>(cp)));
    } else if (is_unwanted_in_html(cp)) {
      append_utf8(out, 0xFFFD);
    } else if (is_direction_or_line_mark(cp)) {
      // As text, not as a character reference: a reference would still turn the direction.
      append_visible_escape(out, cp);
    } else {
      append_html_code_point(out, cp);
    }
  }
}

namespace {

std::string log_html(std::string_view cp437_bytes) {
  std::string out;
  append_html_log_text(out, cp437_bytes);
  return out;
}

std::string name_html(std::string_view name) {
  std::string out;
  append_html_name(out, name);
  return out;
}

void append_number(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// 1,234,567
void append_count(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  const std::size_t sign = text.front() == '-' ? 1 : 0;
  const std::size_t length = text.size() - sign;
  out.append(text.substr(0, sign));
  for (std::size_t k = 0; k < length; ++k) {
    if (k != 0 && (length - k) % 3 == 0) out.push_back(',');
    out.push_back(text[sign + k]);
  }
}

// A coordinate or a figure with at most the given decimals, no trailing zeros.
void append_decimal(std::string& out, double value, int decimals) {
  char digits[48];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
  std::string_view text(digits, static_cast<std::size_t>(end - digits));
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  if (text == "-0") text = "0";
  out.append(text);
}

void append_two_digits(std::string& out, std::int64_t value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// A connect time: H:MM:SS, and its tenth where it has one.
void append_connect_time(std::string& out, std::int64_t tenths) {
  append_hours_minutes_seconds(out, tenths, true);
}

// A minute of the calendar, 1986-06-29 18:56; a dash for none.
void append_calendar_minute(std::string& out, const std::optional<CalendarMinute>& minute) {
  if (!minute) {
    out += "&#8212;";
    return;
  }
  std::string iso = call_tables::iso_minute(*minute);
  iso[10] = ' ';
  out += iso;
}

// ---------------------------------------------------------------------------------------------
// The page around the reports.

constexpr std::string_view page_style =
    ":root{color-scheme:light dark;--bg:#fff;--fg:#1f2328;--muted:#59636e;--line:#d1d9e0;"
    "--head:#f6f8fa;--bar:#0969da;--time:#9a6700;--link:#0969da;--bad:#cf222e}\n"
    "@media (prefers-color-scheme:dark){:root{--bg:#0d1117;--fg:#e6edf3;--muted:#9198a1;"
    "--line:#3d444d;--head:#151b23;--bar:#4493f8;--time:#d29922;--link:#4493f8;--bad:#f85149}}\n"
    "*{box-sizing:border-box}\n"
    "html{-webkit-text-size-adjust:100%;text-size-adjust:100%}\n"
    "body{margin:0 auto;max-width:76rem;padding:1rem;background:var(--bg);color:var(--fg);"
    "font:15px/1.45 system-ui,-apple-system,\"Segoe UI\",Roboto,sans-serif}\n"
    "h1{font-size:1.6rem;margin:.2rem 0}h2{font-size:1.3rem;margin:0 0 .3rem;"
    "overflow-wrap:anywhere}h3{font-size:1rem;margin:0 0 .4rem}\n"
    "a{color:var(--link)}p{margin:.3rem 0}.muted{color:var(--muted)}.bad{color:var(--bad)}\n"
    "section{border-top:2px solid var(--line);margin-top:1.5rem;padding-top:1rem}\n"
    // A page of a thousand logs lays out only the sections in view (about a screen each).
    "main>section{content-visibility:auto;contain-intrinsic-size:auto 2400px}\n"
    ".cards{columns:22rem;column-gap:1rem;margin-top:1rem}\n"
    ".card{border:1px solid var(--line);border-radius:6px;padding:.6rem .8rem;min-width:0;"
    "break-inside:avoid;margin:0 0 1rem}\n"
    ".scroll{overflow-x:auto}\n"
    "table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}\n"
    "caption{text-align:left;color:var(--muted);padding:.2rem 0}\n"
    "th,td{padding:.15rem .45rem;border-bottom:1px solid var(--line);text-align:left;"
    "vertical-align:top}\n"
    // Cells hold figures, right-aligned, and so do their column headings after the first.
    "td{text-align:right;white-space:nowrap}thead th+th{text-align:right}\n"
    "[data-figure^=top_] thead th:nth-child(2){text-align:left}\n"
    "thead th{background:var(--head)}tbody th{font-weight:normal}\n"
    "th[scope=rowgroup]{font-weight:600;background:var(--head)}\n"
    "td:first-child,td[colspan]{text-align:left}td[colspan]{white-space:normal}\n"
    // Names: broken anywhere rather than widening the page, yet not to a column of letters.
    "tbody th{overflow-wrap:anywhere}td+th,nav tbody th{min-width:8rem}\n"
    "details{margin-top:.4rem}summary{cursor:pointer;color:var(--muted)}\n"
    "svg.chart{display:block;width:100%;height:auto}\n"
    ".chart text{fill:var(--muted);font-size:13px}\n"
    ".chart .grid{fill:none;stroke:var(--line);stroke-width:1}\n"
    ".chart .bars{fill:none;stroke:var(--bar)}.chart.time .bars{stroke:var(--time)}\n"
    "ul.notes{margin:.3rem 0;padding-left:1.2rem}\n"
    "footer{margin-top:2rem;color:var(--muted);font-size:.85rem}\n"
    "@media print{:root{--bg:#fff;--fg:#000;--muted:#333;--line:#999;--head:#eee;--bar:#333;"
    "--time:#777;--link:#000;--bad:#000}body{max-width:none;padding:0;font-size:10pt}"
    "section{break-before:page;border:0;content-visibility:visible}.card,tr,svg{break-inside:avoid}"
    "a{text-decoration:none}"
    "summary{display:none}}\n";

void write_page_head(std::string& out, std::string_view title_html) {
  out +=
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      // First of all, so that nothing after it can fetch: no script, no style sheet, font or
      // image from anywhere; the page's own style element and style attributes only.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n"
      "<meta name=\"generator\" content=\"logwatchtally " LWT_VERSION
      "\">\n"
      "<title>";
  out += title_html;
  out += "</title>\n<style>\n";
  out += page_style;
  out += "</style>\n</head>\n<body>\n";
}

void write_page_end(std::string& out) {
  out +=
      "</main>\n"
      "<footer><p>Made by logwatchtally " LWT_VERSION
      " from the board&#39;s CALLERS log; the log is only ever read.</p></footer>\n"
      "</body>\n"
      "</html>\n";
}

// ---------------------------------------------------------------------------------------------
// Charts: inline SVG bars, each chart an image with its text alternative. The bars of a chart
// are one path of strokes as wide as a bar, "M x base V top" each, left to right.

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

void write_chart(std::string& out, const Chart& chart) {
  const std::size_t count = chart.bars.size();
  std::size_t most = 0;
  std::size_t widest_label = 1;
  for (std::size_t k = 0; k < count; ++k) {
    if (chart.bars[k].value > chart.bars[most].value) most = k;
    widest_label = std::max(widest_label, shown_length(chart.bars[k].label));
  }
  const double largest = chart.bars[most].value;
  const bool whole = !chart.time;
  const double step = axis_step(largest, whole);
  const double top = std::max(step, std::ceil(largest / step - 1e-9) * step);
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));

  // The text alternative: what the bars are, over what, and the largest.
  out += "<svg class=\"chart";
  if (chart.time) out += " time";
  out += "\" data-chart=\"";
  out += chart.key;
  out += "\" viewBox=\"0 0 400 210\" role=\"img\" aria-label=\"";
  out += chart.title;
  out += ", ";
  out += chart.bars.front().label;
  if (count > 1) {
    out += " to ";
    out += chart.bars.back().label;
  }
  out += "; the most: ";
  append_value(out, largest, whole, 1);
  out.push_back(' ');
  out += chart.unit;
  out += " (";
  out += chart.bars[most].label;
  out += ").\">\n";

  // The value axis's figures, and the room the widest of them takes left of the plot: 30,000
  // must not lose its first digit to the canvas's edge.
  std::vector<std::string> axis_figures;
  double widest_figure = 0;
  for (double value = 0; value <= top + step / 2; value += step) {
    std::string figure;
    append_value(figure, value, whole, decimals);
    widest_figure = std::max(widest_figure, figure_width(figure));
    axis_figures.push_back(std::move(figure));
  }
  const double left = std::max(plot_left, widest_figure + 6);

  const double plot_width = chart_width - left - plot_right;
  const double plot_height = chart_height - plot_top - plot_bottom;
  const double base = plot_top + plot_height;

  // The value axis: a line at each step, its figure to the left.
  out += "<path class=\"grid\" d=\"";
  for (std::size_t line = 0; line < axis_figures.size(); ++line) {
    out.push_back('M');
    append_decimal(out, left, 1);
    out.push_back(' ');
    append_decimal(out, base - static_cast<double>(line) * step / top * plot_height, 1);
    out.push_back('H');
    append_decimal(out, chart_width - plot_right, 1);
  }
  out += "\"/>\n<g text-anchor=\"end\" transform=\"translate(";
  append_decimal(out, left - 4, 1);
  out += " 4)\">";
  for (std::size_t line = 0; line < axis_figures.size(); ++line) {
    out += "<text y=\"";
    append_decimal(out, base - static_cast<double>(line) * step / top * plot_height, 1);
    out += "\">";
    out += axis_figures[line];
    out += "</text>";
  }
  // Each bar a stroke as wide as the bar, from the axis up.
  const double slot = plot_width / static_cast<double>(count);
  const double width = std::max(slot - std::min(slot * 0.2, 6.0), 0.5);
  out += "</g>\n<path class=\"bars\" stroke-width=\"";
  append_decimal(out, width, 1);
  out += "\" d=\"";
  for (std::size_t k = 0; k < count; ++k) {
    const double value = chart.bars[k].value;
    if (value <= 0) continue;
    out.push_back('M');
    append_decimal(out, left + slot * (static_cast<double>(k) + 0.5), 1);
    out.push_back(' ');
    append_decimal(out, base, 1);
    out.push_back('V');
    append_decimal(out, base - value / top * plot_height, 1);
  }
  // Labels under the bars, as often as they fit side by side, each whole inside the canvas.
  const double label_width = static_cast<double>(widest_label) * glyph_width + 6;
  const auto every = static_cast<std::size_t>(std::max(1.0, std::ceil(label_width / slot)));
  out += "\"/>\n<g text-anchor=\"middle\" transform=\"translate(0 ";
  append_decimal(out, chart_height - 8, 1);
  out += ")\">";
  double free_from = 0;  // where the last label ends
  for (std::size_t k = 0; k < count; k += every) {
    const double middle = left + slot * (static_cast<double>(k) + 0.5);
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

// ---------------------------------------------------------------------------------------------
// Tables. The rows leave out the end tags HTML lets them leave out (of a cell and of a row):
// the tables of a thousand logs are most of their page.

// A wide table scrolls by itself on a narrow screen, rather than the page.
void table_head(std::string& out, std::string_view figure, std::string_view caption,
                std::initializer_list<std::string_view> columns, bool wide = false) {
  if (wide) out += "<div class=\"scroll\">";
  out += "<table data-figure=\"";
  out += figure;
  out += "\">\n<caption>";
  out += caption;
  out += "</caption>\n<thead><tr>";
  for (const std::string_view column : columns) {
    out += "<th scope=\"col\">";
    out += column;
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
}

void table_end(std::string& out, bool wide = false) {
  out += wide ? "</tbody>\n</table></div>\n" : "</tbody>\n</table>\n";
}

// A row of figures by a day, an hour, a speed: the column's heading names the first cell.
void plain_row_head(std::string& out, std::string_view first_cell_html) {
  out += "<tr><td>";
  out += first_cell_html;
}

void keyed_row_head(std::string& out, std::string_view key, std::string_view head_html) {
  out += "<tr data-key=\"";
  out += key;
  out += "\"><th scope=\"row\">";
  out += head_html;
}

void count_cell(std::string& out, std::int64_t value) {
  out += "<td>";
  append_count(out, value);
}

void time_cell(std::string& out, std::int64_t tenths) {
  out += "<td>";
  append_connect_time(out, tenths);
}

void keyed_count_row(std::string& out, std::string_view key, std::string_view head_html,
                     std::int64_t value) {
  keyed_row_head(out, key, head_html);
  count_cell(out, value);
  out.push_back('\n');
}

void figures_details(std::string& out) {
  out += "<details><summary>Figures</summary>\n";
}

void card_head(std::string& out, std::string_view heading) {
  out += "<div class=\"card\">\n<h3>";
  out += heading;
  out += "</h3>\n";
}

// ---------------------------------------------------------------------------------------------
// One log's report.

// The label of a figure line: its template in front of the figure.
std::string_view line_label(std::string_view numeric_template) {
  return trimmed(numeric_template.substr(0, numeric_template.find('#')));
}

void group_head(std::string& out, std::string_view heading) {
  out += "<tbody>\n<tr><th scope=\"rowgroup\" colspan=\"2\">";
  out += heading;
  out += "</th></tr>\n";
}

template <std::size_t N>
void report_group(std::string& out, std::string_view heading,
                  const std::array<const FigureRow*, N>& rows, const Tally& tally) {
  group_head(out, trimmed(heading.substr(0, heading.find(':'))));
  for (const FigureRow* row : rows) {
    keyed_count_row(out, row->key, line_label(row->report_line), figure_value(*row, tally));
  }
  out += "</tbody>\n";
}

void totals_row(std::string& out, std::string_view key, std::string_view label,
                const std::optional<std::string>& text) {
  keyed_row_head(out, key, trimmed(label));
  out += "<td>";
  if (text) {
    append_html_log_text(out, *text);
  } else {
    out += "(not computed)";
  }
  out.push_back('\n');
}

// The numbers of the report's 36 lines, in its three groups, and its three times.
void write_report_figures(std::string& out, const LogReport& report) {
  const Tally& tally = report.tally;
  card_head(out, "The report");
  out +=
      "<table data-figure=\"report\">\n"
      "<caption>As the board&#39;s report prints them</caption>\n"
      "<thead><tr><th scope=\"col\">Figure</th><th scope=\"col\">Count</th></tr></thead>\n";
  report_group(out, report_lines::communications_heading, communications_rows, tally);
  report_group(out, report_lines::file_section_heading, file_section_rows, tally);
  report_group(out, report_lines::system_control_heading, system_control_rows, tally);
  std::optional<figures::TotalsFigures> totals;
  if (report.totals) totals = figures::totals_figures(*report.totals);
  group_head(out, "Time");
  const std::string_view percentage_label =
      report_lines::percentage_template.substr(0, report_lines::percentage_template.find('#'));
  totals_row(out, "utilisation_text", report_lines::utilisation_label,
             totals ? std::optional(totals->utilisation_whole) : std::nullopt);
  totals_row(out, "elapsed_text", report_lines::elapsed_label,
             totals ? std::optional(totals->elapsed_whole) : std::nullopt);
  totals_row(out, "utilisation_percent", percentage_label,
             totals ? std::optional(totals->utilisation_percent) : std::nullopt);
  out += "</tbody>\n</table>\n</div>\n";
}

// A logon as the log writes it, on the calendar where its date and time read.
void write_logon(std::string& out, std::string_view key, const std::string& date,
                 const std::string& time) {
  const std::optional<std::string> iso = figures::iso_minute(date, time);
  out += iso ? "<time data-key=\"" : "<span data-key=\"";
  out += key;
  if (iso) {
    out += "\" datetime=\"";
    out += *iso;
  }
  out += "\">";
  append_html_log_text(out, trimmed(time));
  out += " on ";
  append_html_log_text(out, trimmed(date));
  out += iso ? "</time>" : "</span>";
}

void write_period(std::string& out, const CallerStatistics& statistics) {
  if (!figures::has_logon(statistics)) {
    out += "<p class=\"muted\">No logon line in this log.</p>\n";
    return;
  }
  out += "<p>From ";
  write_logon(out, "first_logon", statistics.first_logon_date, statistics.first_logon_time);
  out += " to ";
  write_logon(out, "last_logon", statistics.last_logon_date, statistics.last_logon_time);
  out += "</p>\n";
}

// The calls: logons that were not denied, the callers' at every speed and the sysop's. Named
// apart from the board's total calls, which count only the callers at 1200 and 300 baud.
void write_calls(std::string& out, const CallStatistics& calls) {
  out += "<p data-figure=\"calls\">Calls logged at any speed: <span data-key=\"user\">";
  append_count(out, calls.user_calls);
  out += "</span> by callers and <span data-key=\"sysop\">";
  append_count(out, calls.sysop_calls);
  out += "</span> by the sysop.</p>\n";
}

// A chart of fixed buckets with the table of its figures beside it, a row per bucket; a row
// has the key of its bucket where its heading is not that key.
template <std::size_t N>
void write_buckets(std::string& out, std::string_view heading, Chart& chart, std::string_view none,
                   std::string_view caption, std::initializer_list<std::string_view> columns,
                   const std::array<std::int64_t, N>& counts, const std::string_view* keys,
                   const std::array<std::string, N>& row_heads) {
  for (std::size_t k = 0; k < N; ++k) chart.bars[k].value = static_cast<double>(counts[k]);
  card_head(out, heading);
  write_chart_or_none(out, chart, none);
  figures_details(out);
  table_head(out, chart.key, caption, columns);
  for (std::size_t k = 0; k < N; ++k) {
    if (keys != nullptr) {
      keyed_row_head(out, keys[k], row_heads[k]);
    } else {
      plain_row_head(out, row_heads[k]);
    }
    count_cell(out, counts[k]);
    out.push_back('\n');
  }
  table_end(out);
  out += "</details>\n</div>\n";
}

void write_hours(std::string& out, const CallStatistics& calls) {
  Chart chart;
  chart.key = "calls_by_hour";
  chart.title = "Calls by hour of the logon";
  chart.unit = "calls";
  std::array<std::string, 24> heads;
  for (std::size_t hour = 0; hour < 24; ++hour) {
    std::string label;
    append_two_digits(label, static_cast<std::int64_t>(hour));
    heads[hour] = label;
    chart.bars.push_back({label, 0});
  }
  write_buckets(out, "Calls by hour", chart, "No calls with a readable time.",
                "Calls by the hour of the logon time", {"Hour", "Calls"}, calls.by_hour, nullptr,
                heads);
}

void write_weekdays(std::string& out, const CallStatistics& calls) {
  Chart chart;
  chart.key = "calls_by_weekday";
  chart.title = "Calls by weekday of the logon";
  chart.unit = "calls";
  std::array<std::string, 7> heads;
  for (std::size_t day = 0; day < 7; ++day) {
    heads[day] = call_tables::weekday_names[day];
    chart.bars.push_back({std::string(call_tables::weekday_names[day].substr(0, 3)), 0});
  }
  write_buckets(out, "Calls by weekday", chart, "No calls with a readable date.",
                "Calls by the weekday of the logon date", {"Weekday", "Calls"}, calls.by_weekday,
                nullptr, heads);
}

void write_durations(std::string& out, const CallStatistics& calls) {
  Chart chart;
  chart.key = "durations";
  chart.title = "Calls by connect time in minutes";
  chart.unit = "calls";
  std::array<std::string, duration_buckets> heads;
  std::array<std::string_view, duration_buckets> keys;
  for (std::size_t k = 0; k < duration_buckets; ++k) {
    const call_tables::DurationRow& row = call_tables::duration_rows[k];
    chart.bars.push_back({std::string(row.chart_label_html), 0});
    heads[k] = row.row_label;
    keys[k] = row.key;
  }
  write_buckets(out, "Connect times", chart, "No calls.", "Calls by their connect time",
                {"Connect time", "Calls"}, calls.durations, keys.data(), heads);
}

// The bars of the period: as many as fit a chart readably, the days gathered into weeks,
// months or years where there are more.
constexpr std::size_t most_period_bars = 150;

struct PeriodBar {
  std::string label;
  std::int64_t calls = 0;
  std::int64_t connect_tenths = 0;
};

enum class PeriodUnit { day, week, month, year };

std::string_view unit_name(PeriodUnit unit) {
  switch (unit) {
    case PeriodUnit::day:
      return "day";
    case PeriodUnit::week:
      return "week";
    case PeriodUnit::month:
      return "month";
    case PeriodUnit::year:
      break;
  }
  return "year";
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// The week (from Monday) of a day number; day 0, 1970-01-01, was a Thursday.
std::int64_t week_of(std::int64_t day) {
  return floor_div(day + 3, 7);
}

std::int64_t bucket_of(PeriodUnit unit, const CivilDate& date) {
  switch (unit) {
    case PeriodUnit::day:
      return days_since_epoch(date);
    case PeriodUnit::week:
      return week_of(days_since_epoch(date));
    case PeriodUnit::month:
      return std::int64_t{date.year} * 12 + date.month - 1;
    case PeriodUnit::year:
      break;
  }
  return date.year;
}

// A bucket by its first day: the day, the Monday of the week, the month, the year.
std::string bucket_label(PeriodUnit unit, const CivilDate& date) {
  const std::string iso = iso_date(date);
  switch (unit) {
    case PeriodUnit::day:
      return iso;
    case PeriodUnit::week:
      return iso_date(civil_of_days(week_of(days_since_epoch(date)) * 7 - 3));
    case PeriodUnit::month:
      return iso.substr(0, 7);
    case PeriodUnit::year:
      break;
  }
  return iso.substr(0, 4);
}

// The rows run without a gap from the first to the last day (or month) with calls.
PeriodUnit period_unit(const std::vector<call_tables::DayRow>& rows, bool rows_are_months) {
  const CivilDate first = rows.front().date;
  const CivilDate last = rows.back().date;
  const auto fits = [&](PeriodUnit unit) {
    return static_cast<std::size_t>(bucket_of(unit, last) - bucket_of(unit, first) + 1) <=
           most_period_bars;
  };
  if (!rows_are_months) {
    if (fits(PeriodUnit::day)) return PeriodUnit::day;
    if (fits(PeriodUnit::week)) return PeriodUnit::week;
  }
  if (fits(PeriodUnit::month)) return PeriodUnit::month;
  return PeriodUnit::year;
}

std::vector<PeriodBar> period_bars(const std::vector<call_tables::DayRow>& rows, PeriodUnit unit) {
  std::vector<PeriodBar> bars;
  std::int64_t current = 0;
  for (const call_tables::DayRow& row : rows) {
    const std::int64_t bucket = bucket_of(unit, row.date);
    if (bars.empty() || bucket != current) {
      bars.push_back({bucket_label(unit, row.date), 0, 0});
      current = bucket;
    }
    bars.back().calls += row.figures.calls;
    bars.back().connect_tenths += row.figures.connect_tenths;
  }
  return bars;
}

// Calls and connect time over the whole period, in two charts; the table of the days (or
// months) with calls beside the first.
void write_period_figures(std::string& out, const CallStatistics& calls, bool by_month) {
  const std::vector<call_tables::DayRow> rows =
      by_month ? call_tables::month_rows(calls) : call_tables::day_rows(calls);
  const std::string_view row_unit = by_month ? "month" : "day";
  if (rows.empty()) {
    card_head(out, by_month ? "Calls per month" : "Calls per day");
    out += "<p class=\"muted\">No calls with a readable date.</p>\n</div>\n";
    return;
  }
  const PeriodUnit unit = period_unit(rows, by_month);
  Chart calls_chart;
  calls_chart.key = "calls_per_period";
  calls_chart.title = "Calls per " + std::string(unit_name(unit));
  calls_chart.unit = "calls";
  Chart time_chart;
  time_chart.key = "connect_time_per_period";
  time_chart.time = true;
  time_chart.title = "Connect time per " + std::string(unit_name(unit)) + ", in hours";
  time_chart.unit = "hours";
  for (const PeriodBar& bar : period_bars(rows, unit)) {
    calls_chart.bars.push_back({bar.label, static_cast<double>(bar.calls)});
    time_chart.bars.push_back({bar.label, static_cast<double>(bar.connect_tenths) / 36000.0});
  }

  card_head(out, calls_chart.title);
  write_chart_or_none(out, calls_chart, "No calls.");
  figures_details(out);
  const std::string caption = std::string(by_month ? "Months" : "Days") + " with calls (the " +
                              std::string(row_unit) + "s without are left out)";
  table_head(out, by_month ? "months" : "days", caption,
             {by_month ? "Month" : "Day", "Calls", "Connect time", "Downloads", "Uploads"}, true);
  for (const call_tables::DayRow& row : rows) {
    if (row.figures.calls == 0) continue;
    const std::string iso = iso_date(row.date);
    plain_row_head(out, by_month ? std::string_view(iso).substr(0, 7) : std::string_view(iso));
    count_cell(out, row.figures.calls);
    time_cell(out, row.figures.connect_tenths);
    count_cell(out, row.figures.downloads);
    count_cell(out, row.figures.uploads);
    out.push_back('\n');
  }
  table_end(out, true);
  out += "</details>\n</div>\n";

  card_head(out, time_chart.title);
  write_chart_or_none(out, time_chart, "No connect time.");
  out += "</div>\n";
}

void write_speeds(std::string& out, const CallStatistics& calls) {
  const std::vector<call_tables::CountRow> rows = call_tables::speed_rows(calls);
  Chart chart;
  chart.key = "speeds";
  chart.title = "Caller calls by line speed in baud";
  chart.unit = "calls";
  for (const call_tables::CountRow& row : rows) {
    chart.bars.push_back({log_html(row.name), static_cast<double>(row.count)});
  }
  card_head(out, "Line speeds");
  write_chart_or_none(out, chart, "No caller calls.");
  if (!rows.empty()) {
    figures_details(out);
    table_head(out, "speeds", "Caller calls by the speed in the logon line (baud)",
               {"Speed", "Calls"});
    for (std::size_t k = 0; k < rows.size(); ++k) {
      plain_row_head(out, chart.bars[k].label);
      count_cell(out, rows[k].count);
      out.push_back('\n');
    }
    table_end(out);
    out += "</details>\n";
  }
  out += "</div>\n";
}

void rank_cell(std::string& out, std::size_t rank) {
  out += "<td>";
  append_number(out, static_cast<std::int64_t>(rank));
}

void write_top_callers(std::string& out, const CallStatistics& calls, std::size_t top) {
  const std::vector<call_tables::CallerRow> rows = call_tables::top_callers(calls, top);
  card_head(out, "Top callers");
  if (rows.empty()) {
    out += "<p class=\"muted\">No callers.</p>\n</div>\n";
    return;
  }
  table_head(
      out, "top_callers", "Callers by their calls (the sysop is not a caller)",
      {"#", "Caller", "Calls", "Connect time", "Downloads", "Uploads", "First call", "Last call"},
      true);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const CallerFigures& f = rows[k].figures;
    out += "<tr>";
    rank_cell(out, k + 1);
    out += "<th scope=\"row\">";
    append_html_log_text(out, rows[k].name);
    count_cell(out, f.calls);
    time_cell(out, f.connect_tenths);
    count_cell(out, f.downloads);
    count_cell(out, f.uploads);
    out += "<td>";
    append_calendar_minute(out, f.first_call);
    out += "<td>";
    append_calendar_minute(out, f.last_call);
    out.push_back('\n');
  }
  table_end(out, true);
  out += "</div>\n";
}

void write_count_list(std::string& out, std::string_view figure, std::string_view heading,
                      std::string_view caption, std::string_view name_column,
                      std::string_view count_column, std::string_view none,
                      const std::vector<call_tables::CountRow>& rows) {
  card_head(out, heading);
  if (rows.empty()) {
    out += "<p class=\"muted\">";
    out += none;
    out += "</p>\n</div>\n";
    return;
  }
  table_head(out, figure, caption, {"#", name_column, count_column});
  for (std::size_t k = 0; k < rows.size(); ++k) {
    out += "<tr>";
    rank_cell(out, k + 1);
    out += "<th scope=\"row\">";
    append_html_log_text(out, rows[k].name);
    count_cell(out, rows[k].count);
    out.push_back('\n');
  }
  table_end(out);
  out += "</div>\n";
}

void write_notes(std::string& out, const LogReport& report) {
  const std::vector<std::string> notes = report_notes(report);
  if (notes.empty()) return;
  card_head(out, "Notes");
  out += "<ul class=\"notes\" data-figure=\"notes\">\n";
  for (const std::string& note : notes) {
    out += "<li>";
    append_html_log_text(out, note);
    out += "</li>\n";
  }
  out += "</ul>\n</div>\n";
}

void write_log_section(std::string& out, const LogReport& report, std::string_view name_html,
                       std::string_view id, const HtmlOptions& options) {
  out += "<section id=\"";
  out += id;
  out += "\" aria-labelledby=\"";
  out += id;
  out += "-name\">\n<h2 id=\"";
  out += id;
  out += "-name\" data-key=\"name\">";
  out += name_html;
  out += "</h2>\n";
  if (report.failed()) {
    out += "<p class=\"bad\">Could not be read: <span data-key=\"error\">";
    append_html_name(out, report.failure);
    out += "</span></p>\n</section>\n";
    return;
  }
  const Tally& tally = report.tally;
  const CallStatistics& calls = tally.calls;
  write_period(out, tally.statistics);
  write_calls(out, calls);
  out += "<div class=\"cards\">\n";
  write_report_figures(out, report);
  write_hours(out, calls);
  write_weekdays(out, calls);
  write_period_figures(out, calls, options.by_month);
  write_speeds(out, calls);
  write_durations(out, calls);
  write_count_list(out, "top_cities", "Top cities", "Cities by caller calls", "City", "Calls",
                   "No cities.", call_tables::top_cities(calls, options.top));
  write_count_list(out, "top_files", "Top files", "Files by downloads", "File", "Downloads",
                   "No files downloaded.", call_tables::top_files(tally.downloads, options.top));
  out += "</div>\n";
  // The widest table and the notes below the columns, across the page.
  write_top_callers(out, calls, options.top);
  write_notes(out, report);
  out += "</section>\n";
}

// The overview's row of a log: a link to its section and its main figures.
void write_overview_row(std::string& out, const LogReport& report, std::string_view name_html,
                        std::string_view id) {
  out += "<tr><th scope=\"row\"><a href=\"#";
  out += id;
  out += "\">";
  out += name_html;
  out += "</a>";
  if (report.failed()) {
    out += "<td colspan=\"7\" class=\"bad\">Could not be read: ";
    append_html_name(out, report.failure);
    out.push_back('\n');
    return;
  }
  const CallerStatistics& s = report.tally.statistics;
  // The logon on the calendar; the log's date where it does not read; a dash without logons.
  const auto logon_cell = [&](const std::string& date, const std::string& time) {
    out += "<td>";
    const std::optional<std::string> iso =
        figures::has_logon(s) ? figures::iso_minute(date, time) : std::nullopt;
    if (iso) {
      out += "<time datetime=\"";
      out += *iso;
      out += "\">";
      out += iso->substr(0, 10);
      out.push_back(' ');
      out += iso->substr(11);
      out += "</time>";
    } else if (figures::has_logon(s)) {
      append_html_log_text(out, trimmed(date));
    } else {
      out += "&#8212;";
    }
  };
  logon_cell(s.first_logon_date, s.first_logon_time);
  logon_cell(s.last_logon_date, s.last_logon_time);
  // A key that is not in the table does not compile.
  count_cell(out, figure_value(figure_row("all_calls"), report.tally));
  count_cell(out, figure_value(figure_row("files_downloaded"), report.tally));
  count_cell(out, figure_value(figure_row("files_uploaded"), report.tally));
  if (report.totals) {
    const figures::TotalsFigures totals = figures::totals_figures(*report.totals);
    out += "<td>";
    append_html_log_text(out, totals.utilisation_whole);
    out += "<td>";
    append_html_log_text(out, totals.utilisation_percent);
  } else {
    out += "<td>(not computed)<td>(not computed)";
  }
  out.push_back('\n');
}

// ---------------------------------------------------------------------------------------------
// Bytes held until the page is written: in memory, past a limit in an unlinked temporary file,
// so that a run over thousands of logs does not hold its page in memory.

class HeldBytes {
 public:
  void append(std::string_view bytes) {
    memory_.append(bytes);
    if (memory_.size() >= memory_limit) move_to_file();
  }

  void hand_on(ByteSink& sink) {
    if (file_.get() >= 0) {
      std::string chunk(chunk_size, '\0');
      for (std::uint64_t at = 0; at < in_file_;) {
        const ssize_t got =
            ::pread(file_.get(), chunk.data(), chunk.size(), static_cast<off_t>(at));
        if (got < 0) {
          if (errno == EINTR) continue;
          throw std::system_error(errno, std::generic_category());
        }
        if (got == 0) throw std::system_error(EIO, std::generic_category());
        sink.write(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        at += static_cast<std::uint64_t>(got);
      }
    }
    sink.write(memory_);
    memory_.clear();
  }

 private:
  static constexpr std::size_t memory_limit = 4 << 20;
  static constexpr std::size_t chunk_size = 1 << 20;

  void move_to_file() {
    if (file_.get() < 0) file_ = open_temporary_file("");
    write_all(file_.get(), memory_);
    in_file_ += memory_.size();
    memory_.clear();
  }

  std::string memory_;
  UniqueFd file_;
  std::uint64_t in_file_ = 0;
};

std::string section_id(std::size_t number) {
  return "log-" + std::to_string(number);
}

}  // namespace

struct HtmlReport::State {
  State(ByteSink& out, const std::optional<CivilDate>& from, const std::optional<CivilDate>& to,
        const HtmlOptions& settings)
      : sink(out), since(from), until(to), options(settings) {}

  ByteSink& sink;
  std::optional<CivilDate> since;
  std::optional<CivilDate> until;
  HtmlOptions options;
  std::size_t logs = 0;      // every log of the run
  std::size_t sections = 0;  // the logs shown
  std::string first_name;    // of the first log shown, as HTML text
  HeldBytes held_sections;
  HeldBytes overview_rows;

  void log(const LogReport& report) {
    ++logs;
    ++sections;
    const std::string id = section_id(logs);
    const std::string name = name_html(report.name);
    if (sections == 1) first_name = name;
    std::string html;
    write_log_section(html, report, name, id, options);
    held_sections.append(html);
    html.clear();
    write_overview_row(html, report, name, id);
    overview_rows.append(html);
  }

  void finish(const LogReport* combined) {
    const std::size_t shown = sections + (combined != nullptr ? 1 : 0);
    std::string title = "RBBS-PC caller statistics";
    if (sections == 1 && combined == nullptr) {
      title += ": " + first_name;
    } else if (combined != nullptr && sections == 0) {
      title += ": ";
      append_html_name(title, figures::combined_name);
    } else if (logs != 0) {
      title += ": " + std::to_string(logs) + (logs == 1 ? " log" : " logs");
      if (combined != nullptr) title += ", combined";
    }
    std::string html;
    write_page_head(html, title);
    html += "<header>\n<h1>RBBS-PC caller statistics</h1>\n<p class=\"muted\">";
    if (logs == 0) {
      html += "No log was read.";
    } else {
      append_number(html, static_cast<std::int64_t>(logs));
      html += logs == 1 ? " log" : " logs";
      if (combined != nullptr) html += ", and the combined report of the logs read";
      html += ".";
    }
    if (since || until) {
      html += " Sessions logged on";
      if (since) html += " from " + iso_date(*since);
      if (until) html += " to " + iso_date(*until);
      html += " only.";
    }
    html += "</p>\n</header>\n<main>\n";
    if (shown >= 2) {
      html +=
          "<nav aria-labelledby=\"overview\">\n<h2 id=\"overview\">Logs</h2>\n"
          "<div class=\"scroll\"><table data-figure=\"logs\">\n"
          "<caption>Each log links to its report. The board&#39;s total calls are its "
          "report&#39;s: callers at 1200 and 300 baud, and the sysop</caption>\n"
          "<thead><tr><th scope=\"col\">Log</th><th scope=\"col\">First logon</th>"
          "<th scope=\"col\">Last logon</th><th scope=\"col\">Board&#39;s total calls</th>"
          "<th scope=\"col\">Downloads</th><th scope=\"col\">Uploads</th>"
          "<th scope=\"col\">Connect time (HHH:MM)</th>"
          "<th scope=\"col\">Utilization</th></tr></thead>\n<tbody>\n";
      sink.write(html);
      html.clear();
      overview_rows.hand_on(sink);
      if (combined != nullptr) {
        write_overview_row(html, *combined, name_html(figures::combined_name), "combined");
      }
      html += "</tbody>\n</table></div>\n</nav>\n";
    }
    sink.write(html);
    html.clear();
    held_sections.hand_on(sink);
    if (combined != nullptr) {
      write_log_section(html, *combined, name_html(figures::combined_name), "combined", options);
    }
    write_page_end(html);
    sink.write(html);
  }
};

HtmlReport::HtmlReport(ByteSink& sink, const std::optional<CivilDate>& since,
                       const std::optional<CivilDate>& until, const HtmlOptions& options)
    : state_(std::make_unique<State>(sink, since, until, options)) {}

HtmlReport::~HtmlReport() = default;

void HtmlReport::log(const LogReport& report) {
  state_->log(report);
}

void HtmlReport::log_not_shown(const LogReport&) {
  ++state_->logs;
}

void HtmlReport::end(const LogReport* combined) {
  state_->finish(combined);
}

void write_html(const BatchReport& report, ByteSink& sink, const HtmlOptions& options) {
  HtmlReport html(sink, report.since, report.until, options);
  render_report(report, html);
}

}  // namespace lwt
