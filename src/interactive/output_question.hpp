#pragma once
// The output question at the end of the pager, and on a yes the hardcopy of the report and of
// the download list on the destination the configuration names.

namespace lwt {

struct ProgramState;

void output_statistics(ProgramState& state);

}  // namespace lwt
