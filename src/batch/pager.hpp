#pragma once
// The text report read on a terminal goes through a pager, as git's output does: $PAGER (run by
// the shell, as the user would type it), or `less -FRX` when PAGER is not set (one screen or
// less is written and less ends at once; no alternate screen). An empty PAGER, --no-pager, an
// -o file or a standard output that is not a terminal: no pager. The pager is started when the
// report is complete, after the progress line has been cleared, so the two never mix.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/options.hpp"

namespace lwt {

class SignalWatch;

// The words of the pager's command (the program first), or none when the report is not paged.
// pager_variable is the value of PAGER, nullptr when it is not set.
std::optional<std::vector<std::string>> pager_command(const BatchOptions& options,
                                                      bool output_is_terminal,
                                                      const char* pager_variable);

// Shows the report through the pager and waits for the pager to end; a pager quit before it
// has read the whole report is a normal end. False when the pager cannot be started, or
// $PAGER's shell found no command to run: the report is then the caller's to write. While the pager
// runs, the keyboard's signals are its own; another ending signal ends the pager and the run.
bool show_in_pager(const std::vector<std::string>& command, std::string_view report,
                   SignalWatch& signals);

}  // namespace lwt
