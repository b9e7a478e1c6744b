#pragma once
// Logon lines: one call, over two records.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tally/statistics.hpp"

namespace lwt {

enum class LogonKind : std::uint8_t { user, sysop, denied };

// What the rest of the tally needs to know of a logon pair beyond the counters.
struct LogonFacts {
  static constexpr std::size_t no_on_at = static_cast<std::size_t>(-1);
  LogonKind kind = LogonKind::user;
  std::size_t on_at = no_on_at;      // where "on at" begins in the pair (from 0)
  std::int64_t duration_tenths = 0;  // the call's duration; 0 for a denied logon
  // The two addends of the duration in session_seconds, in single precision: hours x 3600 +
  // minutes x 60, and the seconds; 0 for a denied logon.
  float minutes_part = 0;
  float seconds_part = 0;
};

// Counts one 128-character logon pair (the earlier record first) by kind, speed and data
// format; keeps the period dates and times; adds the call's duration to session_seconds.
LogonFacts parse_logon_pair(std::string_view pair, CallerStatistics& statistics);

}  // namespace lwt
