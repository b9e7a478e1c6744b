#include "interactive/error_report.hpp"

#include <string>
#include <string_view>

#include "base/number_format.hpp"
#include "interactive/program.hpp"
#include "interactive/program_state.hpp"

namespace lwt {
namespace {

// One message line on the console, kept for standard error too.
void console_line(ProgramState& state, std::string_view first, std::string_view second = {}) {
  state.console.print_text(first);
  if (!second.empty()) state.console.print_text(second);
  state.console.print_line_end();
  state.error_lines.push_back(std::string(first).append(second));
}

void write_message(ProgramState& state) {
  state.set_step(Step::error_report_screen);
  state.console.clear_screen();

  if (state.error_number == error_code::file_not_found &&
      state.error_step == step_number(Step::open_callers_file)) {
    console_line(state, "Configuration named callers file not found, file name=",
                 state.config.callers_file_name);
    console_line(state, "Delete CONFIG.LWT file and rerun the LOGWATCHTALLY");
    return;
  }

  // The download table's limit is its own condition, not an error number: the scan ends with the
  // table's overflow flag set.
  if (state.tally.downloads.download_overflow) {
    console_line(state, "More than 500 different download files found");
    const std::string_view second =
        "This version of LOGWATCHTALLY can't handle a callers file as large as this.";
    if (state.report_channel.on_screen()) {
      state.report_channel.print_text(second);
      state.report_channel.print_line_end();
    } else {
      state.console.print_text(second);
      state.console.print_line_end();
    }
    state.error_lines.emplace_back(second);
    return;
  }

  // "Error  62  occured at line  20 ": each number as a printed item, sign position and a blank.
  Console& console = state.console;
  console.print_text("Error ");
  console.print_number(static_cast<float>(state.error_number));
  console.print_text(" occured at line ");
  console.print_number(static_cast<float>(state.error_step));
  console.print_line_end();
  state.error_lines.push_back("Error " + number_text(static_cast<float>(state.error_number)) +
                              "  occured at line " +
                              number_text(static_cast<float>(state.error_step)) + " ");
  console_line(state, "REC=", state.trace.current_line);
}

}  // namespace

void error_report(ProgramState& state) {
  try {
    write_message(state);
    state.set_step(Step::error_report_close);
    // An error end never puts a part of a hardcopy in place of the old file, and a destination
    // that failed is not written to again (its failure is the one reported).
    state.report_channel.abandon();
    close_all_files(state);
    state.console.present();
  } catch (const ProgramError& again) {
    // Not trapped a second time: say what happened and end.
    state.error_lines.push_back("LOGWATCHTALLY: error " + std::to_string(again.number()) +
                                " while reporting error " + std::to_string(state.error_number) +
                                " at step " + std::to_string(state.error_step));
  }
  throw ProgramEnd(1);
}

}  // namespace lwt
