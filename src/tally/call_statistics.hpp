#pragma once
// When, who and what: the figures of the calls a batch report shows beside the board's own
// counters, taken from the same single scan. A call is a logon line with "on at" that is not a
// denied logon; the sysop's ("SYSOP on") are the sysop's calls, every other one a caller's. A
// call's session is its logon line and the activity lines after it, up to the next logon line:
// its downloads and uploads are the download and upload lines of that session.

#include <array>
#include <cstddef>
#include <cstdint>

#include "tally/call_counts.hpp"
#include "tally/day_table.hpp"
#include "tally/open_addressing_table.hpp"

namespace lwt {

// Calls by connect time.
enum DurationBucket : std::size_t {
  under_5_min,   // below 300 s
  from_5_to_15,  // 300 s to 899 s
  from_15_to_30,
  from_30_to_60,
  over_60_min,  // 3600 s and more
  duration_buckets
};

struct CallStatistics {
  std::int64_t user_calls = 0;  // every speed (the report's user_calls counts 1200 and 300 only)
  std::int64_t sysop_calls = 0;
  std::array<std::int64_t, 24> by_hour{};    // all calls by the hour of the logon time
  std::array<std::int64_t, 7> by_weekday{};  // Monday first, by the logon date
  // The days of the calls; the report's table runs from the earliest to the latest with the
  // days between them.
  DayTable days;
  // The days of the log's readable logon dates, the sysop's included and denied logons not (the
  // period of the log), whether the dates of the run count their sessions or not: the days the
  // log covers, before --since and --until cut them.
  DaySpan logon_days;
  // Caller calls by the number before " BAUD" in the logon line; "unknown" for a line without.
  TextTable<std::int64_t> speeds;
  TextTable<CallerFigures> callers;  // by name (the sysop's sessions are not callers')
  TextTable<std::int64_t> cities;    // caller calls by the text after " from ", up to the speed
  std::array<std::int64_t, duration_buckets> durations{};
  // Notes: calls left out of the tables.
  std::int64_t unreadable_dates = 0;  // out of the hour, weekday and day tables
  std::int64_t unreadable_times = 0;  // out of the hour table (a readable date)
  // Calls dated before the call logged before them (a clock set wrong).
  std::int64_t out_of_order = 0;

  CallStatistics& operator+=(const CallStatistics& other);
};

}  // namespace lwt
