#pragma once
// The report's totals: connect time, elapsed time of the logged period and the percentage of
// utilisation, in single precision, in the order the report computes them.

#include "tally/statistics.hpp"
#include "tally/tally.hpp"
#include "tally/trace.hpp"

namespace lwt {

// Step 1100, with 2920 around the duration texts and 2700 around the elapsed time (a month past
// 13 raises error 4 there).
ReportTotals compute_totals(const CallerStatistics& statistics, Trace& trace);

}  // namespace lwt
