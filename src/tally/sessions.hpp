#pragma once
// A batch scan's session handler: the date filter, when the run has dates, and the figures of
// the calls (by hour, weekday and day, speeds, callers, cities, durations), taken from the same
// single scan. A call counts in the figures when its session counts.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tally/call_statistics.hpp"
#include "tally/filter.hpp"
#include "tally/logon_line.hpp"
#include "tally/tally.hpp"

namespace lwt {

// What a logon pair says of its call beyond the board's counters.
struct CallFacts {
  std::string_view caller;      // the text before " on at", blanks trimmed
  std::size_t caller_hash = 0;  // its TextHash
  std::string_view city;        // after " from ", up to the speed, blanks and a comma trimmed
  bool has_city = false;        // the line has " from "
  std::string_view speed;       // the digits before " BAUD"; empty when there are none
  std::optional<CivilDate> date;
  std::int64_t day = 0;       // of the date, days since 1970-01-01 (where there is one)
  int weekday = 0;            // of the day, Monday 0 to Sunday 6
  std::optional<int> minute;  // of the day
};

// The date field of the call read last and what it read as: the calls of a day follow each
// other, and the same eight bytes read as the same date.
struct LastDate {
  std::uint64_t bytes = 0;
  bool held = false;
  std::optional<CivilDate> date;
  std::int64_t day = 0;
  int weekday = 0;
};

// With the caller table the call is to be counted in, its entry is fetched into the cache ahead;
// with a LastDate, a date field of the same bytes as the call before is not read again.
CallFacts call_facts(std::string_view pair, const LogonFacts& facts,
                     const TextTable<CallerFigures>* callers = nullptr,
                     LastDate* last_date = nullptr);

// Adds one call to the figures (its facts as call_facts reads them, the caller's hash with them);
// downloads and uploads are those of its session.
void count_call(CallStatistics& calls, const LogonFacts& facts, const CallFacts& call,
                std::int64_t downloads, std::int64_t uploads);

class SessionTally {
 public:
  // Made for one tally before its scan; calls is where the figures go (none: not wanted).
  SessionTally(const DateRange& dates, Tally& tally, CallStatistics* calls);

  // Whether the session counts (the date filter admits it).
  bool on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally);
  void on_end(Tally& tally);

  // The call counted last (the oldest met so far) of those with a readable date and time: where
  // the scan of the part of a log before this one picks up the check of the calls' order.
  const std::optional<CalendarMinute>& last_dated_call() const { return later_call_; }

 private:
  std::optional<DateFilter> filter_;
  CallStatistics* calls_;
  std::int64_t downloads_before_ = 0;  // the counts as the session before this one left them
  std::int64_t uploads_before_ = 0;
  std::optional<CalendarMinute> later_call_;  // the call logged after the one in hand
  LastDate last_date_;
};

}  // namespace lwt
