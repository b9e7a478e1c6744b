#pragma once
// The traps: start_up_trap (until step 160) and error_report (from step 160 to the end).

namespace lwt {

struct ProgramState;

// Clears the screen, writes the message that names the case, closes all files and ends the
// program with exit status 1. An error raised while it works is not trapped again: the program
// ends at once with a message of its own.
[[noreturn]] void error_report(ProgramState& state);

}  // namespace lwt
