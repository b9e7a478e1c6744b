#pragma once
// The program driver: the phases from start-up to the end, and the two error traps.

#include <optional>
#include <string>
#include <vector>

#include "terminal/terminal.hpp"

namespace lwt {

struct ProgramState;

struct ProgramResult {
  int exit_status = 0;  // 0 normal end, 1 error end
  // The lines error_report wrote on the screen, as code page 437 bytes, so that they can be
  // written again to standard error once the terminal has been restored.
  std::vector<std::string> error_lines;
};

// The interactive report on one log named on the command line: CONFIG.LWT is read when the
// working folder has one (its screen mode and hardcopy destination), without the first-run
// dialogue when it has none; the command line's settings win over the file's.
struct LogOnCommandLine {
  std::string callers_file_name;
  std::optional<std::string> hardcopy_spec;  // --hardcopy
  bool monochrome = false;                   // --mono
};

class SignalWatch;

// Runs the whole program against a terminal, in the current directory; with a log named on the
// command line, the report on that log. The signals of the watch wake the hardcopy destination's
// waits; an ending signal leaves as EndingSignal.
ProgramResult run_program(Terminal& terminal, SignalWatch* signals = nullptr,
                          const LogOnCommandLine* log = nullptr);

// Closes all files, sets colours 7 on 0 with border 0, clears the screen and ends the program.
[[noreturn]] void finish_program(ProgramState& state);
// Closes all files and ends the program with the given exit status.
[[noreturn]] void end_program(ProgramState& state, int exit_status);
void close_all_files(ProgramState& state);

// The start-up phases, one by one (run_program runs them in this order).
void open_callers_file(ProgramState& state);

}  // namespace lwt
