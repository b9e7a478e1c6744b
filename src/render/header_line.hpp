#pragma once
// The header line of the report and of every hardcopy list page: the logged period, time before
// date in both halves.

#include "render/line_sink.hpp"
#include "tally/statistics.hpp"

namespace lwt {

inline void write_header_line(const CallerStatistics& statistics, LineSink& sink) {
  sink.text("RBBS-PC caller statistics from ");
  sink.text(statistics.first_logon_time);
  sink.text(" on ");
  sink.text(statistics.first_logon_date);
  sink.text(" to ");
  sink.text(statistics.last_logon_time);
  sink.text(" on ");
  sink.text(statistics.last_logon_date);
  sink.line_end();
}

}  // namespace lwt
