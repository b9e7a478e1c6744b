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
  std::string_view caller;  // the text before " on at", blanks trimmed
  std::string_view city;    // after " from ", up to the speed, blanks and a comma trimmed
  bool has_city = false;    // the line has " from "
  std::string_view speed;   // the digits before " BAUD"; empty when there are none
  std::optional<CivilDate> date;
  std::int64_t day = 0;       // of the date, days since 1970-01-01 (where there is one)
  std::optional<int> minute;  // of the day
};

// With the caller table the call is to be counted in, its entry is fetched into the cache ahead.
CallFacts call_facts(std::string_view pair, const LogonFacts& facts,
                     const TextTable<CallerFigures>* callers = nullptr);

// Adds one call to the figures; downloads and uploads are those of its session.
void count_call(CallStatistics& calls, const LogonFacts& facts, const CallFacts& call,
                std::int64_t downloads, std::int64_t uploads);

class SessionTally {
 public:
  // Made for one tally before its scan; calls is where the figures go (none: not wanted).
  SessionTally(const DateRange& dates, Tally& tally, CallStatistics* calls);

  void on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally);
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
};

}  // namespace lwt
