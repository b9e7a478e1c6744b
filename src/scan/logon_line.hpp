#pragma once
// Logon lines: one call, over two records.

#include <string_view>

#include "scan/statistics.hpp"

namespace lwt {

// Counts one 128-character logon pair (the earlier record first) by kind, speed and data
// format; keeps the period dates and times; adds the call's duration to session_seconds.
void parse_logon_pair(std::string_view pair, CallerStatistics& statistics);

}  // namespace lwt
