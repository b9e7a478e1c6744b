/*
 * Puts up the title screen in three steps that build on each other: the box leaves its last
 * colours set for the label, the label reopens the log, and the scan prints its numbers right
 * after the label.
 */
#include "interactive/title_screen.hpp"

#include <cstdint>
#include <string_view>

#include "base/cp437.hpp"
#include "interactive/program_state.hpp"
#include "tally/scan_records.hpp"

namespace lwt {

void draw_title_screen(ProgramState& state) {
  Console& console = state.console;
  const ColourScheme& colours = state.colours;
  console.hide_key_line();
  console.set_colours(colours.title_foreground, colours.title_background, colours.title_background);
  console.clear_screen();
  console.set_colours(colours.title_box_colour, colours.title_background, colours.title_background);
  static constexpr const char* box[] = {
      "╔═══════════════════════════════════════╗",
      "║     RBBS-PC LOGWATCHTALLY  Ver 1.0    ║",
      "║ Statistics of the board's CALLERS log ║",
      "╚═══════════════════════════════════════╝",
  };
  int row = 9;
  for (const char* line : box) {
    // Four lines of 41 cells fill rows 9 to 12, columns 21 to 61.
    console.move_cursor(row++, 21);
    // A box character is three bytes in UTF-8 but one in code page 437, so each takes one cell.
    state.report_channel.print_text(utf8_to_cp437(line));
    state.report_channel.print_line_end();
  }
  console.set_colours(colours.status_line_colour, colours.title_background);
}

// Step 300: the status label the record numbers follow, and the CALLERS file opened afresh.
void write_status_label(ProgramState& state) {
  state.set_step(Step::status_label);
  state.console.move_cursor(25, 13);
  // The text is 49 characters with its final blank, so from column 13 it ends at 61, just before
  // TitleScreenProgress::progress_column.
  state.report_channel.print_text("Reading CALLERS file backwards, current record # ");
  state.callers_file.close();
  state.callers_file.open(state.config.callers_file_name);
}

void scan_callers_file(ProgramState& state) {
  TitleScreenProgress progress(state);
  // An expanded log, where there is one, is read instead of the reopened file.
  RecordSource& records = state.expanded_log ? *state.expanded_log : state.callers_file;
  // The program shows no content hash, and compares the log with no other.
  scan_records(records, state.trace, progress, state.tally, ContentHash::skipped);
}

}  // namespace lwt
