#pragma once
// The report text: totals, the header line and the two statistics pages, on the screen at fixed
// rows and columns, or (with hardcopy_flag) as plain lines on report_channel.

namespace lwt {

struct ProgramState;

void write_report_header(ProgramState& state);
void write_stats_page_1(ProgramState& state);
void write_stats_page_2(ProgramState& state);

}  // namespace lwt
