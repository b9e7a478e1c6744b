/*
 * Builds one log's section of the HTML page, and its row in the overview table, by appending
 * markup to a single string in reading order. write_log_section drives the rest: the period and
 * the calls come first, then a block of cards, then the top callers and the notes across the page.
 * Each card's writer closes the card it opened, on its early returns too. Cells and rows are
 * mostly left without end tags, so the next one started ends the one before. Log text is escaped
 * on its way in, while headings, captions and keys are written as they stand and must already be
 * HTML.
 */
#include "render/html_section.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.hpp"
#include "base/trim.hpp"
#include "render/call_tables.hpp"
#include "render/escape.hpp"
#include "render/figures.hpp"
#include "render/html_chart.hpp"
#include "render/html_numbers.hpp"
#include "render/html_tables.hpp"
#include "render/notes.hpp"
#include "render/report_lines.hpp"
#include "tally/figure_table.hpp"

namespace lwt::html {
namespace {
// ---------------------------------------------------------------------------------------------
// One log's report.

// The label of a figure line: its template in front of the figure.
std::string_view line_label(std::string_view numeric_template) {
  return trimmed(numeric_template.substr(0, numeric_template.find('#')));
}

// Opens a table body that the caller has to close. The heading spans the two columns of the
// report's table, so another column there needs a wider colspan here.
void group_head(std::string& out, std::string_view heading) {
  out += "<tbody>\n<tr><th scope=\"rowgroup\" colspan=\"2\">";
  out += heading;
  out += "</th></tr>\n";
}

// Writes one group as a table body of its own. The heading is cut before its colon, and key, label
// and figure come from the same FigureRow, so they cannot fall out of step.
template <std::size_t N>
void report_group(std::string& out, std::string_view heading,
                  const std::array<const FigureRow*, N>& rows, const Tally& tally) {
  group_head(out, trimmed(heading.substr(0, heading.find(':'))));
  for (const FigureRow* row : rows) {
    keyed_count_row(out, row->key, line_label(row->report_line), figure_value(*row, tally));
  }
  out += "</tbody>\n";
}

// An absent text still gives a row, with "(not computed)" in its cell, so the table has the same
// rows and keys for every log that was read.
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
  // Filled once and tested by the three rows below, so they show their figures together or are
  // "(not computed)" together.
  std::optional<figures::TotalsFigures> totals;
  if (report.totals) totals = figures::totals_figures(*report.totals);
  group_head(out, "Time");
  // The template is cut before its '#', as in line_label; totals_row trims the space that is left
  // at the end.
  const std::string_view percentage_label =
      report_lines::percentage_template.substr(0, report_lines::percentage_template.find('#'));
  totals_row(out, "utilisation_text", report_lines::utilisation_label,
             totals ? std::optional(totals->utilisation_whole) : std::nullopt);
  totals_row(out, "elapsed_text", report_lines::elapsed_label,
             totals ? std::optional(totals->elapsed_whole) : std::nullopt);
  totals_row(out, "utilisation_percent", percentage_label,
             totals ? std::optional(totals->utilisation_percent) : std::nullopt);
  // Closes the body that group_head opened for "Time", then the table and the card.
  out += "</tbody>\n</table>\n</div>\n";
}

// A logon as the log writes it, on the calendar where its date and time read.
void write_logon(std::string& out, std::string_view key, const std::string& date,
                 const std::string& time) {
  // This one result picks the opening tag, the datetime attribute and the closing tag, so the
  // three tests of it must stay alike. A date that does not read gives a span with the same key
  // and the same visible text, so a reader of data-key finds the logon either way.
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

// The check for a logon comes first, because the dates and times below would have nothing to show
// without one.
void write_period(std::string& out, const CallerStatistics& statistics) {
  if (!has_logon(statistics)) {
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
  // The chart must arrive with at least N bars in place, in the order of the counts: the callers
  // fill in the labels and a value of 0, and the index is not checked here. The values are set
  // from the same array that the table prints, so chart and table agree.
  for (std::size_t k = 0; k < N; ++k) chart.bars[k].value = static_cast<double>(counts[k]);
  card_head(out, heading);
  write_chart_or_none(out, chart, none);
  figures_details(out);
  // The table takes the chart's key as its data-figure, so one name finds both.
  table_head(out, chart.key, caption, columns);
  for (std::size_t k = 0; k < N; ++k) {
    // A null keys pointer means that the row's heading already names its bucket, as the hour and
    // the weekday do. Otherwise keys must point to N entries, one for each row heading.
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

// The two-digit hour, "00" to "23", serves both as the bar's label and as the row's heading. The
// index is the hour itself, so by_hour needs no lookup.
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

// The bars carry the first three letters of the day's name and the table the full name. Both loops
// go by index, so by_weekday and weekday_names must start on the same day of the week.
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

// The connect time rows have keys of their own, since their headings are words for a range. Label,
// heading and key are read from one DurationRow, whose place in duration_rows must be that of its
// count in calls.durations.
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

// The sums of one bar. Connect time stays in whole tenths of a second while rows are added up, and
// turns into hours only when the chart is filled.
struct PeriodBar {
  std::string label;
  std::int64_t calls = 0;
  std::int64_t connect_tenths = 0;
};

// The spans that a bar can stand for, from short to long; period_unit tries them in this order.
enum class PeriodUnit { day, week, month, year };

// The year is returned after the switch rather than in it, so each path ends in a return and the
// switch needs no default. bucket_of and bucket_label are laid out the same way.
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

// Division that rounds down, where C++ rounds toward zero. For -4 by 7 the quotient is 0 and the
// remainder -4; the signs differ, so 1 is taken off and the result is -1. With plain division, the
// days just before and just after zero would share a bucket. b must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// The week (from Monday) of a day number; day 0, 1970-01-01, was a Thursday.
std::int64_t week_of(std::int64_t day) {
  // Adding 3 moves the start of a week to Monday: day -3, Monday 1969-12-29, gives 0 and so does
  // day 3, a Sunday, while day 4 gives 1 and day -4 gives -1.
  return floor_div(day + 3, 7);
}

// Numbers the buckets so that neighbours differ by exactly 1, also across a year's end: December
// 1986 is 1986 * 12 + 11 = 23843 and January 1987 is 23844. period_unit relies on this when it
// counts bars by subtraction.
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
      // Undoes week_of to find the Monday: day 0 is in week 0, and 0 * 7 - 3 is day -3,
      // 1969-12-29. The 3 here and the one in week_of must change together.
      return iso_date(civil_of_days(week_of(days_since_epoch(date)) * 7 - 3));
    case PeriodUnit::month:
      // Cuts the ISO date after its month, as in "1986-06"; the year below is cut after four
      // characters.
      return iso.substr(0, 7);
    case PeriodUnit::year:
      break;
  }
  return iso.substr(0, 4);
}

// The rows run without a gap from the first to the last period with calls; a chart shows the
// rows' own period, or a longer one where the rows are too many for its bars.
PeriodUnit period_unit(const std::vector<call_tables::DayRow>& rows, call_tables::Period period) {
  // The rows must not be empty, and must be in order of date, since only the first and the last
  // are looked at. write_period_figures returns before this point when there are none.
  const CivilDate first = rows.front().date;
  const CivilDate last = rows.back().date;
  const auto fits = [&](PeriodUnit unit) {
    // Both ends count, hence the 1. From 1986-01-01 to 1986-06-30 there are 181 days, too many for
    // 150 bars, but only 27 weeks, so rows of days are drawn by the week.
    return static_cast<std::size_t>(bucket_of(unit, last) - bucket_of(unit, first) + 1) <=
           most_period_bars;
  };
  // The comparisons need Period to list day, week and month in rising order. They keep a chart
  // from being finer than its rows: rows of months skip the first two tests, as a month cannot be
  // split into weeks again.
  if (period == call_tables::Period::day && fits(PeriodUnit::day)) return PeriodUnit::day;
  if (period <= call_tables::Period::week && fits(PeriodUnit::week)) return PeriodUnit::week;
  if (period <= call_tables::Period::month && fits(PeriodUnit::month)) return PeriodUnit::month;
  // The year is the last resort and is not tested against the limit.
  return PeriodUnit::year;
}

// A change in words that do not lean on colour: "▲ up +4.3%", "▼ down -2.1%", "= same 0.0%",
// "n/a" without a figure before; the difference after it.
void change_cell(std::string& out, const call_tables::FigureChange& change, bool time) {
  out += "<td>";
  // Without a percentage there is no direction in words either, but the difference in brackets is
  // still written.
  if (!change.percent_tenths) {
    out += "n/a";
  } else if (*change.percent_tenths > 0) {
    out += "&#9650; up ";
  } else if (*change.percent_tenths < 0) {
    out += "&#9660; down ";
  } else {
    out += "= same ";
  }
  if (change.percent_tenths) out += call_tables::percent_words(change);
  out += " (";
  // The sign is written here, so the number after it is made positive first. This lets the minus
  // be the same entity for counts and times, and a difference of 0 has no sign.
  out += change.delta > 0 ? "+" : change.delta < 0 ? "&#8722;" : "";
  const std::int64_t magnitude = change.delta < 0 ? -change.delta : change.delta;
  if (time) {
    append_connect_time(out, magnitude);
  } else {
    append_count(out, magnitude);
  }
  out += ")";
}

// With --compare: the last period against the one before it, in words and as a small table.
void write_last_period(std::string& out, const std::vector<call_tables::PeriodRow>& rows,
                       call_tables::Period period) {
  // Needs at least one row, which the caller makes sure of.
  const call_tables::PeriodRow& last = rows.back();
  const std::string last_words = call_tables::period_words(last, period);
  card_head(out, rows.size() < 2 ? last_words
                                 : last_words + " against " +
                                       call_tables::period_words(rows[rows.size() - 2], period));
  out += "<p data-figure=\"last_period\">";
  out += *call_tables::last_period_words(rows, period);
  out += "</p>\n";
  // A single period has nothing to be compared with, so the card ends after its sentence. Past
  // this point rows.size() - 2 is a valid index; the heading above guards it with the same test.
  if (rows.size() < 2) {
    out += "</div>\n";
    return;
  }
  const call_tables::PeriodRow& before = rows[rows.size() - 2];
  const std::string before_words = call_tables::period_words(before, period);
  const std::string caption = "The figures of " + last_words + " beside those of " + before_words;
  // The column headings are views into before_words and last_words, so both strings are kept in
  // variables until the table head is written.
  table_head(out, "period_change", caption, {"Figure", before_words, last_words, "Change"});
  const call_tables::PeriodChange change =
      call_tables::change_between(before.figures, last.figures);
  keyed_row_head(out, "calls", "Calls");
  count_cell(out, before.figures.calls);
  count_cell(out, last.figures.calls);
  change_cell(out, change.calls, false);
  out += "\n";
  keyed_row_head(out, "connect_seconds", "Connect time");
  time_cell(out, before.figures.connect_tenths);
  time_cell(out, last.figures.connect_tenths);
  change_cell(out, change.connect_tenths, true);
  out += "\n";
  keyed_row_head(out, "downloads", "Downloads");
  count_cell(out, before.figures.downloads);
  count_cell(out, last.figures.downloads);
  change_cell(out, change.downloads, false);
  out += "\n";
  keyed_row_head(out, "uploads", "Uploads");
  count_cell(out, before.figures.uploads);
  count_cell(out, last.figures.uploads);
  change_cell(out, change.uploads, false);
  out += "\n";
  table_end(out);
  out += "</div>\n";
}

// Adds up neighbouring rows that share a bucket, so the rows must be in order of date; a bucket
// met again later would get a second bar. One bar comes out for each run, and no rows give no
// bars.
std::vector<PeriodBar> period_bars(const std::vector<call_tables::DayRow>& rows, PeriodUnit unit) {
  std::vector<PeriodBar> bars;
  std::int64_t current = 0;
  for (const call_tables::DayRow& row : rows) {
    const std::int64_t bucket = bucket_of(unit, row.date);
    // The value of current means nothing until the first bar exists, so the test for empty bars
    // has to come first: a first bucket numbered 0 would otherwise look like one already open.
    if (bars.empty() || bucket != current) {
      // Any date of the bucket would give this label, as bucket_label goes back to the bucket's
      // start, so it does not matter which row comes first.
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
void write_period_figures(std::string& out, const CallStatistics& calls,
                          const call_tables::Settings& settings) {
  const call_tables::Period kind = settings.period();
  const call_tables::PeriodTable& period = call_tables::period_table(kind);
  const std::vector<call_tables::PeriodRow> periods =
      call_tables::periods(calls, kind, settings.dates);
  // Leaves one card that says so. The code below needs this return, as it reads the first and last
  // of the periods.
  if (periods.empty()) {
    card_head(out, period.html_heading);
    out += "<p class=\"muted\">No calls with a readable date.</p>\n</div>\n";
    return;
  }
  if (settings.compare) write_last_period(out, periods, kind);
  std::vector<call_tables::DayRow> rows;
  rows.reserve(periods.size());
  // The bars are worked out from rows of a date and its figures, so each period is represented by
  // its first day. The periods themselves are kept for the table, which also needs to know whether
  // they are complete.
  for (const call_tables::PeriodRow& row : periods) rows.push_back({row.start, row.figures});
  // May be longer than the table's own period: the charts can show months while the table beside
  // them still lists days.
  const PeriodUnit unit = period_unit(rows, kind);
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
    // An hour has 36000 tenths of a second, so 54000 tenths are drawn as 1.5.
    time_chart.bars.push_back({bar.label, static_cast<double>(bar.connect_tenths) / 36000.0});
  }

  card_head(out, calls_chart.title);
  write_chart_or_none(out, calls_chart, "No calls.");
  figures_details(out);
  const std::string caption = std::string(period.html_rows) + " with calls (the " +
                              std::string(period.unit) + "s without are left out)";
  table_head(out, period.key, caption,
             {period.html_column, "Calls", "Connect time", "Downloads", "Uploads"}, true);
  // A partial period is marked (a day never is).
  for (const call_tables::PeriodRow& row : periods) {
    // Skipped in the table only; the charts were filled from the full run of periods, so their
    // time axis keeps the quiet ones.
    if (row.figures.calls == 0) continue;
    std::string label = period.label(row.start);
    if (!row.complete()) label += " " + call_tables::partial_mark(row);
    plain_row_head(out, label);
    count_cell(out, row.figures.calls);
    time_cell(out, row.figures.connect_tenths);
    count_cell(out, row.figures.downloads);
    count_cell(out, row.figures.uploads);
    out.push_back('\n');
  }
  // The flag has to match the one given to table_head above, since it closes the scrolling div
  // opened there.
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
    // Bar labels are HTML and the speed is text from the log, so it is escaped here. The table
    // below reuses the label and must not escape it again.
    chart.bars.push_back({log_html(row.name), static_cast<double>(row.count)});
  }
  card_head(out, "Line speeds");
  write_chart_or_none(out, chart, "No caller calls.");
  // Unlike the fixed buckets, the speeds are only those that occur, so there may be no rows; the
  // table is then left out and the card holds just the line from write_chart_or_none.
  if (!rows.empty()) {
    figures_details(out);
    table_head(out, "speeds", "Caller calls by the speed in the logon line (baud)",
               {"Speed", "Calls"});
    for (std::size_t k = 0; k < rows.size(); ++k) {
      // The bars were added one for each row and in the same order, so k finds the same speed in
      // both.
      plain_row_head(out, chart.bars[k].label);
      count_cell(out, rows[k].count);
      out.push_back('\n');
    }
    table_end(out);
    out += "</details>\n";
  }
  out += "</div>\n";
}

// Takes the rank as it is to be shown, counted from 1, so callers pass their index plus 1. The
// cell is left open for the next one to end.
void rank_cell(std::string& out, std::size_t rank) {
  out += "<td>";
  append_number(out, static_cast<std::int64_t>(rank));
}

// The rows arrive ranked and limited by top_callers; this function only numbers them by position,
// so equal counts still get different ranks.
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
    // A caller whose calls have no readable date gets a dash here, so the row keeps its eight
    // cells.
    append_calendar_minute(out, f.first_call);
    out += "<td>";
    append_calendar_minute(out, f.last_call);
    out.push_back('\n');
  }
  table_end(out, true);
  out += "</div>\n";
}

// Shared by the cities and the files. The names in the rows are escaped here, but heading,
// caption, column names and the text for an empty list are written as they are, so they must be
// HTML.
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
  // With no notes there is no card at all, where the other writers leave a line saying that they
  // have nothing.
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

}  // namespace

// The id must be unique in the page and the same one that write_overview_row gets, as its link
// points here; the heading's id is made from it with "-name" and labels the section. name_html is
// written as it is, so the caller escapes it.
void write_log_section(std::string& out, const LogReport& report, std::string_view name_html,
                       std::string_view id, const call_tables::Settings& options) {
  out += "<section id=\"";
  out += id;
  out += "\" aria-labelledby=\"";
  out += id;
  out += "-name\">\n<h2 id=\"";
  out += id;
  out += "-name\" data-key=\"name\">";
  out += name_html;
  out += "</h2>\n";
  // A failed log has no figures to show, so its section is closed here, before the tally is read.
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
  write_period_figures(out, calls, options);
  write_speeds(out, calls);
  write_durations(out, calls);
  write_count_list(out, "top_cities", "Top cities", "Cities by caller calls", "City", "Calls",
                   "No cities.", call_tables::top_cities(calls, options.top));
  write_count_list(out, "top_files", "Top files", "Files by downloads", "File", "Downloads",
                   "No files downloaded.", call_tables::top_files(tally.downloads, options.top));
  // Ends the block of cards that was opened before the report's figures; a card written after this
  // line falls outside it.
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
    // Seven columns are spanned because a full row has seven cells after the name: two logons,
    // three counts and two totals. A column added to the row must be added here too.
    out += "<td colspan=\"7\" class=\"bad\">Could not be read: ";
    append_html_name(out, report.failure);
    out.push_back('\n');
    return;
  }
  const CallerStatistics& s = report.tally.statistics;
  // The logon on the calendar; the log's date where it does not read; a dash without logons.
  const auto logon_cell = [&](const std::string& date, const std::string& time) {
    out += "<td>";
    // Without a logon the date is not even tried. The result then leads to one of three forms,
    // each of which fills exactly one cell.
    const std::optional<std::string> iso =
        has_logon(s) ? figures::iso_minute(date, time) : std::nullopt;
    if (iso) {
      out += "<time datetime=\"";
      out += *iso;
      out += "\">";
      // The first ten characters are the date, and the time starts at index 11; the separator
      // between them stays in the datetime attribute but is shown as a space.
      out += iso->substr(0, 10);
      out.push_back(' ');
      out += iso->substr(11);
      out += "</time>";
    } else if (has_logon(s)) {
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
    // Writes two cells, as the other branch does, so that the row keeps its width.
    out += "<td>(not computed)<td>(not computed)";
  }
  out.push_back('\n');
}

}  // namespace lwt::html
