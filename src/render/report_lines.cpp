/*
 * Pairs each row of the figure table with its value from a tally and formats the pair as a
 * fixed-width line, with the widths checked while compiling so that a label of the wrong length
 * stops the build.
 */
#include "render/report_lines.hpp"

#include "base/number_format.hpp"
#include "tally/figure_table.hpp"

namespace lwt::report_lines {

namespace {

// Every figure line is 52 characters (the operator pages line 53), so the figures end in
// column 52 on the screen, left of the pager's separator in column 54.
consteval bool lines_fit() {
  for (const FigureRow& row : figure_table) {
    if (row.report_line.size() != (row.key == "operator_pages" ? 53 : 52)) return false;
  }
  return true;
}
static_assert(lines_fit());
// 46 characters of label and a six-character duration make the same 52 columns.
static_assert(utilisation_label.size() == 46 && elapsed_label.size() == 46);
static_assert(percentage_template.size() == 52 && file_section_heading.size() == 52);

// N is the length of the row array, so a group that gains or loses a row no longer compiles until
// the array size in the header follows.
template <std::size_t N>
std::array<FigureLine, N> group_lines(const std::array<const FigureRow*, N>& rows,
                                      const Tally& tally) {
  std::array<FigureLine, N> lines{};
  for (std::size_t k = 0; k < N; ++k)
    lines[k] = {rows[k]->report_line, figure_value(*rows[k], tally)};
  return lines;
}

}  // namespace

std::array<FigureLine, 8> communications(const Tally& tally) {
  return group_lines(communications_rows, tally);
}

std::array<FigureLine, 9> file_section(const Tally& tally) {
  return group_lines(file_section_rows, tally);
}

std::array<FigureLine, 9> system_control(const Tally& tally) {
  return group_lines(system_control_rows, tally);
}

std::string figure_text(const FigureLine& line) {
  return apply_template(line.numeric_template, line.value);
}

std::string_view first_six(const std::string& duration) {
  return std::string_view(duration).substr(0, 6);
}

// Cuts at the last colon: "3306:08:15" gives "3306:08", and a text without a colon comes back
// whole. The view points into duration, which must outlive it.
std::string_view hours_and_minutes(const std::string& duration) {
  return std::string_view(duration).substr(0, duration.rfind(':'));
}

std::string percentage_text(const ReportTotals& totals) {
  return apply_template(percentage_template, totals.utilisation_ratio * 100.0f);
}

}  // namespace lwt::report_lines
