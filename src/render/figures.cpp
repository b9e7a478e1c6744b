/*
 * Turns a tally and its totals into the values the machine formats write: keyed counters, ISO
 * timestamps, second counts and trimmed copies of report text. The functions keep no state and
 * work from their arguments alone. The text figures go through the same report_lines helpers as
 * the hardcopy, so a change there shows in both.
 */
#include "render/figures.hpp"

#include <cmath>
#include <cstdio>

#include "base/trim.hpp"
#include "render/report_lines.hpp"
#include "tally/figure_table.hpp"

namespace lwt::figures {
namespace {

// Holds for 0 to 99 only: 7 gives "07", while 123 would put a character past '9' in front.
std::string two_digits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::array<Counter, counter_count> counters(const Tally& tally) {
  std::array<Counter, counter_count> values{};
  for (std::size_t k = 0; k < counter_count; ++k) {
    values[k] = {figure_table[k].key, figure_value(figure_table[k], tally)};
  }
  return values;
}

std::optional<std::string> iso_minute(std::string_view date, std::string_view time) {
  const std::optional<CivilDate> day = calendar_date(date);
  const std::optional<int> minute = calendar_minute(time);
  if (!day || !minute) return std::nullopt;
  // Splits minutes counted from midnight: 754 gives "12:34".
  return iso_date(*day) + "T" + two_digits(*minute / 60) + ":" + two_digits(*minute % 60);
}

std::string session_seconds_text(const CallerStatistics& statistics) {
  return seconds_text(statistics.session_tenths);
}

std::string seconds_text(std::int64_t tenths) {
  // Negating after the conversion to unsigned keeps the smallest 64-bit value defined, where
  // -tenths would overflow.
  const std::uint64_t magnitude =
      tenths < 0 ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
  std::string text = tenths < 0 ? "-" : "";
  text += std::to_string(magnitude / 10);
  // 73840 gives "7384" and -5 gives "-0.5".
  if (magnitude % 10 != 0) text += "." + std::to_string(magnitude % 10);
  return text;
}

TotalsFigures totals_figures(const ReportTotals& totals) {
  TotalsFigures figures;
  // Whole numbers held in single precision: exact as 64-bit integers.
  figures.utilisation_minutes = std::llround(totals.utilisation_minutes);
  figures.elapsed_minutes = std::llround(totals.elapsed_minutes);
  figures.utilisation_text = trimmed(report_lines::first_six(totals.utilisation_text));
  figures.elapsed_text = trimmed(report_lines::first_six(totals.elapsed_text));
  figures.utilisation_whole = trimmed(report_lines::hours_and_minutes(totals.utilisation_text));
  figures.elapsed_whole = trimmed(report_lines::hours_and_minutes(totals.elapsed_text));
  const std::string percentage = report_lines::percentage_text(totals);
  // The column of the template's first # is taken as the start of the figure in the filled text,
  // so filling must not shift columns; with no # in the template, substr would throw.
  const std::size_t field = report_lines::percentage_template.find('#');
  figures.utilisation_percent = trimmed(std::string_view(percentage).substr(field));
  return figures;
}

}  // namespace lwt::figures
