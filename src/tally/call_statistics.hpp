#pragma once
// When, who and what: the figures of the calls a batch report shows beside the board's own
// counters, taken from the same single scan. A call is a logon line with "on at" that is not a
// denied logon; the sysop's ("SYSOP on") are the sysop's calls, every other one a caller's. A
// call's session is its logon line and the activity lines after it, up to the next logon line:
// its downloads and uploads are the download and upload lines of that session.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lwt {

// A minute of the calendar: days since 1970-01-01 (the day of the logged date by the program's
// calendar rules) and the minute of that day (by its hour-12 rules).
struct CalendarMinute {
  std::int64_t day = 0;
  int minute = 0;
  friend auto operator<=>(const CalendarMinute&, const CalendarMinute&) = default;
};

// The figures of one day (or month) of the period.
struct DayFigures {
  std::int64_t calls = 0;
  std::int64_t connect_tenths = 0;  // of the calls of that day, in tenths of a second
  std::int64_t downloads = 0;       // download lines of those calls' sessions
  std::int64_t uploads = 0;
};

struct CallerFigures {
  std::int64_t calls = 0;
  std::int64_t connect_tenths = 0;
  std::int64_t downloads = 0;
  std::int64_t uploads = 0;
  std::optional<CalendarMinute> first_call;  // the earliest call with a readable date and time
  std::optional<CalendarMinute> last_call;   // the latest
};

// The figures of the days of the period, by day number (days since 1970-01-01), held in one block
// from the earliest day to the latest, the days between them without calls as zeros: a call's
// look-up is an index, no hash. The block grows at either end by half its size or more, so that
// the backward scan, which meets the days newest first, adds them in constant time; it takes at
// most 2 x 32 bytes for each day the log spans, whatever the number of calls.
class DayTable {
 public:
  // Adds figures to a day's.
  void add(std::int64_t day, const DayFigures& figures);

  bool empty() const { return !in_use_; }
  // The earliest and the latest day added; only when not empty.
  std::int64_t first_day() const { return first_; }
  std::int64_t last_day() const { return last_; }
  // The figures of a day; zeros for a day without calls.
  const DayFigures& on(std::int64_t day) const {
    static constexpr DayFigures none{};
    if (!in_use_ || day < first_ || day > last_) return none;
    return slots_[static_cast<std::size_t>(day - base_)];
  }
  // The days with calls, earliest first, as (day, figures).
  class Iterator {
   public:
    Iterator(const DayTable& table, std::int64_t day) : table_(&table), day_(day) { skip(); }
    std::pair<std::int64_t, const DayFigures&> operator*() const {
      return {day_, table_->on(day_)};
    }
    Iterator& operator++() {
      ++day_;
      skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return day_ == other.day_; }

   private:
    void skip() {
      while (day_ <= table_->last_ && table_->on(day_).calls == 0) ++day_;
    }
    const DayTable* table_;
    std::int64_t day_;
  };
  Iterator begin() const { return Iterator(*this, in_use_ ? first_ : 1); }
  Iterator end() const { return Iterator(*this, in_use_ ? last_ + 1 : 1); }

 private:
  std::vector<DayFigures> slots_;  // slots_[k] is day base_ + k
  std::int64_t base_ = 0;
  std::int64_t first_ = 0;
  std::int64_t last_ = 0;
  bool in_use_ = false;
};

// Calls by connect time.
enum DurationBucket : std::size_t {
  under_5_min,   // below 300 s
  from_5_to_15,  // 300 s to 899 s
  from_15_to_30,
  from_30_to_60,
  over_60_min,  // 3600 s and more
  duration_buckets
};

// Text keys looked up by the bytes of the log, without a string made for each look-up.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};
template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

struct CallStatistics {
  std::int64_t user_calls = 0;  // every speed (the report's user_calls counts 1200 and 300 only)
  std::int64_t sysop_calls = 0;
  std::array<std::int64_t, 24> by_hour{};    // all calls by the hour of the logon time
  std::array<std::int64_t, 7> by_weekday{};  // Monday first, by the logon date
  // The days of the calls; the report's table runs from the earliest to the latest with the
  // days between them.
  DayTable days;
  // Caller calls by the number before " BAUD" in the logon line; "unknown" for a line without.
  TextMap<std::int64_t> speeds;
  TextMap<CallerFigures> callers;  // by name (the sysop's sessions are not callers')
  TextMap<std::int64_t> cities;    // caller calls by the text after " from ", up to the speed
  std::array<std::int64_t, duration_buckets> durations{};
  // Notes: calls left out of the tables.
  std::int64_t unreadable_dates = 0;  // out of the hour, weekday and day tables
  std::int64_t unreadable_times = 0;  // out of the hour table (a readable date)
  // Calls dated before the call logged before them (a clock set wrong).
  std::int64_t out_of_order = 0;

  CallStatistics& operator+=(const CallStatistics& other);
};

}  // namespace lwt
