#include "tally/totals.hpp"

#include <cmath>
#include <cstdint>

#include "base/date_time.hpp"
#include "base/whole_number.hpp"

namespace lwt {

ReportTotals compute_totals(const CallerStatistics& statistics, Trace& trace) {
  ReportTotals totals;

  const float whole_minutes = std::floor(statistics.session_seconds / 60.0f);
  // The parts of the connect time are whole numbers wider than 16 bits, so that 32768 minutes
  // of connect time or more (546 hours and 8 minutes) are reported rather than refused.
  const auto minutes_whole = static_cast<std::int64_t>(round_half_away(whole_minutes));
  totals.utilisation_minute_part = static_cast<float>(minutes_whole % 60);
  totals.utilisation_hours = std::floor(whole_minutes / 60.0f);
  const auto seconds_whole = static_cast<std::int64_t>(
      round_half_away(statistics.session_seconds - whole_minutes * 60.0f));
  totals.utilisation_second_part = static_cast<float>(seconds_whole % 60);

  trace.set_step(Step::duration_text);
  totals.utilisation_text = duration_text(totals.utilisation_hours, totals.utilisation_minute_part,
                                          totals.utilisation_second_part);

  trace.set_step(Step::compute_elapsed);
  const ElapsedTime elapsed =
      compute_elapsed(statistics.first_logon_date, statistics.last_logon_date,
                      statistics.first_logon_time, statistics.last_logon_time);
  trace.set_step(Step::report_totals);
  totals.elapsed_minutes = elapsed.minutes;
  totals.elapsed_hours = elapsed.hours;
  totals.elapsed_minute_part = elapsed.minute_part;

  totals.utilisation_minutes = totals.utilisation_hours * 60.0f + totals.utilisation_minute_part;
  // A period of 0 minutes (one logon line, none, or the oldest and the newest in the same
  // minute) has no utilisation to speak of: the report shows 0 rather than ending the program.
  totals.utilisation_ratio =
      totals.elapsed_minutes == 0.0f ? 0.0f : totals.utilisation_minutes / totals.elapsed_minutes;

  trace.set_step(Step::duration_text);
  totals.elapsed_text = duration_text(totals.elapsed_hours, totals.elapsed_minute_part, 0.0f);
  trace.set_step(Step::report_totals);
  return totals;
}

}  // namespace lwt
