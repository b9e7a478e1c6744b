#pragma once
// The report pager: frame, download summary pages and the key loop.

namespace lwt {

struct ProgramState;

// Draws the frame (and the first summary page) and runs the key loop. Returns after Esc, once
// output_statistics has run; the driver then finishes the program.
void run_pager(ProgramState& state);
void draw_pager_frame(ProgramState& state);
void draw_summary_page(ProgramState& state);

}  // namespace lwt
