#pragma once
// The backward scan of the CALLERS file.

namespace lwt {

struct ProgramState;

// Reads every record once, last to first, shows each record number at row 25, column 62, and
// hands activity lines and logon pairs to their classification.
void scan_callers_file(ProgramState& state);

}  // namespace lwt
