#include "interactive/program.hpp"

#include <string>

#include "base/cp437.hpp"
#include "interactive/compressed_log.hpp"
#include "interactive/configuration.hpp"
#include "interactive/error_report.hpp"
#include "interactive/first_run_dialogue.hpp"
#include "interactive/pager.hpp"
#include "interactive/program_state.hpp"
#include "interactive/stats_pages.hpp"
#include "interactive/title_screen.hpp"
#include "io/sequential_input.hpp"
#include "tally/download_order.hpp"
#include "tally/totals.hpp"
#include "terminal/console.hpp"

namespace lwt {
namespace {

void note_error(ProgramState& state, const ProgramError& error) {
  state.error_number = error.number();
  state.error_step = step_number(state.trace.step);
}

// The report on a log named on the command line: CONFIG.LWT's settings where the folder has the
// file, read as always; none and no dialogue where it has not.
void start_up_with_log(ProgramState& state, const LogOnCommandLine& log) {
  try {
    read_configuration(state);
  } catch (const ProgramError& error) {
    note_error(state, error);
    const bool configuration_missing = error.number() == error_code::file_not_found &&
                                       state.trace.step == Step::read_configuration;
    if (!configuration_missing) error_report(state);
    state.config = ConfigRecord{};
    state.error_number = 0;
    state.error_step = 0;
  }
  state.config.callers_file_name = log.callers_file_name;
  if (log.hardcopy_spec) state.config.hardcopy_spec = *log.hardcopy_spec;
  if (log.monochrome) state.config.screen_mode.assign(1, 'M');
  state.hardcopy_wanted = !state.config.hardcopy_spec.empty();
  try {
    choose_colour_scheme(state);
  } catch (const ProgramError& error) {
    note_error(state, error);
    error_report(state);
  }
}

// Steps 0 to 150, under start_up_trap: a missing CONFIG.LWT (error 53) runs the first-run
// dialogue, which comes back to step 20; every other error goes on to error_report.
void start_up(ProgramState& state, const LogOnCommandLine* log) {
  state.set_step(Step::open_console);
  state.report_channel.open("SCRN:");
  if (log != nullptr) {
    start_up_with_log(state, *log);
    return;
  }
  bool run_dialogue = false;
  for (;;) {
    try {
      if (run_dialogue) {
        run_dialogue = false;
        first_run_dialogue(state);
      }
      read_configuration(state);
      choose_colour_scheme(state);
      return;
    } catch (const ProgramError& error) {
      note_error(state, error);
      // A missing file at step 20 is CONFIG.LWT. The dialogue's own failures, writing the new
      // file at step 115 included, end the program with their message.
      const bool configuration_missing = error.number() == error_code::file_not_found &&
                                         state.trace.step == Step::read_configuration;
      if (!configuration_missing) error_report(state);
      state.set_step(Step::start_up_trap);
      run_dialogue = true;
    }
  }
}

void set_starting_values(ProgramState& state) {
  state.set_step(Step::install_error_report);
  state.console.set_soft_key(1, "");
  state.console.set_soft_key(2, "");
  state.tally.statistics.last_logon_date.assign(1, ' ');
  state.pager.summary_pending = true;
}

// Step 1100: the report phase, then the pager until Esc.
void run_report(ProgramState& state) {
  state.set_step(Step::report_totals);
  sort_download_table(state.tally.downloads);
  Console& console = state.console;
  const ColourScheme& colours = state.colours;
  console.set_colours(colours.report_text_colour, colours.report_background,
                      colours.report_background);
  console.clear_screen();
  console.hide_key_line();
  state.totals = compute_totals(state.tally.statistics, state.trace);
  write_report_header(state);
  write_stats_page_1(state);
  run_pager(state);
}

// Step 160 to the end, under error_report.
void run_phases(ProgramState& state) {
  try {
    set_starting_values(state);
    open_callers_file(state);
    draw_title_screen(state);
    write_status_label(state);
    expand_compressed_log(state);
    scan_callers_file(state);
    run_report(state);
    finish_program(state);
  } catch (const ProgramError& error) {
    note_error(state, error);
    error_report(state);
  } catch (const DownloadTableOverflow&) {
    error_report(state);
  }
}

}  // namespace

// Step 200: the existence test, then the random open with its record buffer.
void open_callers_file(ProgramState& state) {
  state.set_step(Step::open_callers_file);
  SequentialInput::open(state.config.callers_file_name).close();
  state.callers_file.open(state.config.callers_file_name);
}

void close_all_files(ProgramState& state) {
  state.callers_file.close();
  state.expanded_log.reset();
  if (state.report_channel.is_open()) state.report_channel.close();
}

void end_program(ProgramState& state, int exit_status) {
  close_all_files(state);
  state.console.present();
  throw ProgramEnd(exit_status);
}

void finish_program(ProgramState& state) {
  state.set_step(Step::key_loop);
  close_all_files(state);
  state.console.set_colours(7, 0, 0);
  state.console.clear_screen();
  state.console.present();
  throw ProgramEnd(0);
}

ProgramResult run_program(Terminal& terminal, SignalWatch* signals, const LogOnCommandLine* log) {
  Console console(terminal);
  ProgramState state(console);
  state.report_channel.watch_signals(signals);
  state.signals = signals;
  ProgramResult result;
  try {
    start_up(state, log);
    run_phases(state);
  } catch (const ProgramEnd& end) {
    result.exit_status = end.status();
  }
  result.error_lines = std::move(state.error_lines);
  return result;
}

}  // namespace lwt
