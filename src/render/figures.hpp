#pragma once
// The figures of a log's report as the machine formats (JSON, CSV) give them: the counters under
// their keys, the exact connect time, the period on the calendar and the report's totals as
// whole minutes and as the characters the report prints.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.hpp"
#include "tally/tally.hpp"

namespace lwt::figures {

inline constexpr std::string_view combined_name = "*combined*";

struct Counter {
  std::string_view key;
  std::int64_t value;
};
inline constexpr std::size_t counter_count = 26;  // the rows of figure_table

// The counters in the order of the format: the log's counts, distinct_files, and the report's
// user_calls (calls at 1200 and 300 baud only) and all_calls (those and the sysop's sessions).
std::array<Counter, counter_count> counters(const Tally& tally);

// "YYYY-MM-DDTHH:MM" of a logged date and time by the program's calendar rules (hour 12, the
// century of two-digit years); absent where the date or the time does not read.
std::optional<std::string> iso_minute(std::string_view date, std::string_view time);

// The exact sum of the durations in seconds: a whole number where it is one ("7384"), else
// with its tenth ("7384.5").
std::string session_seconds_text(const CallerStatistics& statistics);
// The same of any sum of durations held in tenths of a second.
std::string seconds_text(std::int64_t tenths);

struct TotalsFigures {
  std::int64_t utilisation_minutes = 0;
  std::int64_t elapsed_minutes = 0;
  // What the report prints on its three lines, blanks trimmed: "2:03", "62:50", "3%", "%100%".
  // The board prints six characters of each duration: "1234:5" for 1234 hours 56 minutes.
  std::string utilisation_text;
  std::string elapsed_text;
  std::string utilisation_percent;
  // The two durations whole, blanks trimmed: "1234:56".
  std::string utilisation_whole;
  std::string elapsed_whole;
};
TotalsFigures totals_figures(const ReportTotals& totals);

}  // namespace lwt::figures
