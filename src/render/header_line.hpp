#pragma once
// The header line of the report and of every hardcopy list page: the logged period, time before
// date in both halves.

#include "interactive/program_state.hpp"

namespace lwt {

inline void write_header_line(ProgramState& state) {
  const CallerStatistics& statistics = state.tally.statistics;
  ReportChannel& channel = state.report_channel;
  channel.print_text("RBBS-PC caller statistics from ");
  channel.print_text(statistics.first_logon_time);
  channel.print_text(" on ");
  channel.print_text(statistics.first_logon_date);
  channel.print_text(" to ");
  channel.print_text(statistics.last_logon_time);
  channel.print_text(" on ");
  channel.print_text(statistics.last_logon_date);
  channel.print_line_end();
}

}  // namespace lwt
