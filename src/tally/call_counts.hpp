#pragma once
// What a batch report counts of a group of calls (a day's, a month's, a caller's): the calls,
// their connect time and the downloads and uploads of their sessions; and of a caller, when the
// first and the last call were.

#include <compare>
#include <cstdint>
#include <optional>

namespace lwt {

// A minute of the calendar: days since 1970-01-01 (the day of the logged date by the program's
// calendar rules) and the minute of that day (by its hour-12 rules).
struct CalendarMinute {
  std::int64_t day = 0;
  int minute = 0;
  friend auto operator<=>(const CalendarMinute&, const CalendarMinute&) = default;
};

struct CallCounts {
  std::int64_t calls = 0;
  std::int64_t connect_tenths = 0;  // of the calls, in tenths of a second
  std::int64_t downloads = 0;       // download lines of those calls' sessions
  std::int64_t uploads = 0;

  CallCounts& operator+=(const CallCounts& other) {
    calls += other.calls;
    connect_tenths += other.connect_tenths;
    downloads += other.downloads;
    uploads += other.uploads;
    return *this;
  }
};

// The earliest and the latest of some days (days since 1970-01-01); none while empty.
struct DaySpan {
  std::int64_t first = 0;
  std::int64_t last = -1;
  bool empty() const { return last < first; }
  void add(std::int64_t day) {
    if (empty()) {
      first = last = day;
    } else if (day < first) {
      first = day;
    } else if (day > last) {
      last = day;
    }
  }
  void add(const DaySpan& other) {
    if (other.empty()) return;
    add(other.first);
    add(other.last);
  }
};

struct CallerFigures : CallCounts {
  std::optional<CalendarMinute> first_call;  // the earliest call with a readable date and time
  std::optional<CalendarMinute> last_call;   // the latest
};

}  // namespace lwt
