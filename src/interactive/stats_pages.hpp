#pragma once
// The report on the screen: the header line with the top rule and the two statistics pages at
// fixed rows and columns, in the colours of the scheme. (On paper the same figures are plain
// lines: render/hardcopy.)

namespace lwt {

struct ProgramState;

void write_report_header(ProgramState& state);
void write_stats_page_1(ProgramState& state);
void write_stats_page_2(ProgramState& state);

}  // namespace lwt
