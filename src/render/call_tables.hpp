#pragma once
// The figures of the calls as every format shows them: the days (or months) of the period with
// the empty ones between, the speeds in the order of their numbers, and the ranked lists of
// callers, cities and files, cut to the --top that was asked for. Ranking is by count, ties by
// name in byte order, so that the output is the same on every run; only the rows kept are made
// (a log of 100,000 callers is ranked by pointers and its top ten copied).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.hpp"
#include "tally/call_statistics.hpp"
#include "tally/statistics.hpp"

namespace lwt::call_tables {

// 0: every entry.
inline constexpr std::size_t all = 0;
inline constexpr std::size_t default_top = 10;

// The periods a report can give the calls by: days, ISO weeks (Monday first), calendar months
// and calendar years.
enum class Period { day, week, month, year };

// The dates of a run (--since, --until): with the log's first and last logon dates they bound
// the days its periods cover.
struct RunDates {
  std::optional<CivilDate> since;
  std::optional<CivilDate> until;
  bool operator==(const RunDates&) const = default;
};

// How a run shows the figures of the calls: the length of the ranked lists (--top), the period
// of the day table (--by: day unless one of by_week, by_month, by_year is set; at most one is),
// whether each period is shown beside the one before it (--compare), and the run's dates.
struct Settings {
  std::size_t top = default_top;
  bool by_month = false;
  bool by_week = false;
  bool by_year = false;
  bool compare = false;
  RunDates dates{};
  Period period() const {
    return by_year ? Period::year : by_month ? Period::month : by_week ? Period::week : Period::day;
  }
  // The day and month tables as every format has long shown them: no marks of partial periods
  // in the text and HTML tables, the CSV table of days in its six columns.
  bool earlier_period_table() const { return !compare && !by_week && !by_year; }
  bool operator==(const Settings&) const = default;
};

// The weekdays in the order of calls_by_weekday, Monday first.
inline constexpr std::array<std::string_view, 7> weekday_names = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
// The buckets of the connect times, in the order of DurationBucket: the JSON key, the text
// report's label, the HTML chart's bar (HTML text) and its table's row.
struct DurationRow {
  std::string_view key;
  std::string_view text_label;
  std::string_view chart_label_html;
  std::string_view row_label;
};
inline constexpr std::array<DurationRow, duration_buckets> duration_rows = {{
    {"under_5_min", "under 5 min", "&lt;5", "Under 5 minutes"},
    {"5_to_15_min", "5 to 15 min", "5–15", "5 to 15 minutes"},
    {"15_to_30_min", "15 to 30 min", "15–30", "15 to 30 minutes"},
    {"30_to_60_min", "30 to 60 min", "30–60", "30 to 60 minutes"},
    {"over_60_min", "60 min and more", "60+", "60 minutes and more"},
}};

struct DayRow {
  CivilDate date;  // the day; for a month, its first day
  CallCounts figures;
};

// Every day from the earliest to the latest with calls, the days without calls included (not
// the order of the log: a clock set wrong may run backwards).
std::vector<DayRow> day_rows(const CallStatistics& calls);
// The same by calendar month.
std::vector<DayRow> month_rows(const CallStatistics& calls);
// Days or months, as the settings ask.
std::vector<DayRow> period_rows(const CallStatistics& calls, const Settings& settings);

// The period's table by day and by month, as every format names it and its rows.
struct PeriodTable {
  std::string_view key;     // of the JSON array and the HTML table: "days"
  std::string_view column;  // of a row's period, in JSON and CSV: "date"
  std::string_view text_heading;
  std::string_view text_column;
  std::string_view html_heading;  // of the section without calls
  std::string_view html_column;
  std::string_view html_rows;                   // the caption's "Days"
  std::string_view unit;                        // "day"
  std::string (*label)(const CivilDate& date);  // "1986-06-29", "1986-06"
  std::vector<DayRow> (*rows)(const CallStatistics& calls);
};
const PeriodTable& period_table(bool by_month);
const PeriodTable& period_table(Period period);

// A period of the calls: a day, a week, a month or a year.
struct PeriodRow {
  CivilDate start;  // its first day: the day, the Monday, the 1st of the month, 1 January
  CallCounts figures;
  std::int64_t days = 1;          // in the period: 1, 7, 28 to 31, 365 or 366
  std::int64_t days_covered = 1;  // of them that the report covers
  bool complete() const { return days_covered == days; }
};

// Every period from the one of the earliest day with calls to the one of the latest, the
// periods without calls included. The report covers the days from the log's first readable
// logon date (or --since, when later) to its last (or --until, when earlier); a combined
// report's from the earliest first logon of its logs to the latest last. The first and the
// last period may be partial.
std::vector<PeriodRow> periods(const CallStatistics& calls, Period period, const RunDates& dates);

// The change of one figure against the period before: the difference, and the percentage of the
// figure before in tenths, the exact ratio rounded half away from zero (none when the figure
// before is zero; never a negative zero).
struct FigureChange {
  std::int64_t delta = 0;
  std::optional<std::int64_t> percent_tenths;
};
FigureChange change_of(std::int64_t before, std::int64_t now);

// The four figures of a period against the period before; connect time in tenths of a second.
struct PeriodChange {
  FigureChange calls;
  FigureChange connect_tenths;
  FigureChange downloads;
  FigureChange uploads;
};
PeriodChange change_between(const CallCounts& before, const CallCounts& now);

// The four figures in the order every format gives them, with their keys ("calls",
// "connect_seconds", "downloads", "uploads").
struct ChangeFigure {
  std::string_view key;
  const FigureChange* change;
};
std::array<ChangeFigure, 4> change_figures(const PeriodChange& change);

// "+4.3%", "-12.0%", "0.0%", or "n/a" without a figure before.
std::string percent_words(const FigureChange& change);

// A count with its thousands grouped: "2,967".
std::string grouped_count(std::int64_t count);
// "(17 of 31 days)" of a partial period; empty for a complete one.
std::string partial_mark(const PeriodRow& row);
// The period in words: "1994-03-07" (a day), "Week of 1994-03-07", "March 1994", "1994".
std::string period_words(const PeriodRow& row, Period period);
// The last period against the one before it, in words: "March 1994: 2,967 calls, +4.3% on
// February", "(17 of 31 days)" after it when the last is partial; the last period alone when it
// is the only one. None without periods.
std::optional<std::string> last_period_words(const std::vector<PeriodRow>& rows, Period period);
// The other three figures of that comparison: "Connect time +2.0%, downloads -1.5%, uploads
// n/a"; none with fewer than two periods.
std::optional<std::string> last_period_other_words(const std::vector<PeriodRow>& rows);

struct CountRow {
  std::string name;  // the log's bytes (code page 437)
  std::int64_t count = 0;
};

// The speeds by their number, "unknown" last.
std::vector<CountRow> speed_rows(const CallStatistics& calls);

struct CallerRow {
  std::string name;  // the log's bytes
  CallerFigures figures;
};

std::vector<CallerRow> top_callers(const CallStatistics& calls, std::size_t top);
std::vector<CountRow> top_cities(const CallStatistics& calls, std::size_t top);
// The downloaded names by count (the table holds them by name).
std::vector<CountRow> top_files(const DownloadTable& downloads, std::size_t top);

// The day of a day number (days since 1970-01-01).
CivilDate civil_of_day(std::int64_t day);
// "YYYY-MM-DDTHH:MM".
std::string iso_minute(const CalendarMinute& minute);

}  // namespace lwt::call_tables
