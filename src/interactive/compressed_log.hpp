#pragma once
// A CALLERS file that is compressed or an archive (last month's CALLERS.07.gz, a year's zip),
// read as a batch run reads it: a compressed file is its content, an archive gives its one
// member whose base name matches the default member glob.

#include "interactive/program_state.hpp"

namespace lwt {

// Step 300, once the CALLERS file is open again: when its first bytes are those of a compressed
// stream or an archive, its log is expanded while row 25 says so ("Expanding the compressed
// CALLERS file, N MiB so far", where the status label and the record number stand, in their
// colours), and the status label is shown again for the scan, which reads the expanded records.
// An archive with no matching member or with several ends the program with status 2, the
// message naming them for standard error; a log that cannot be read (a damaged stream, an
// archive bomb), with status 1 and its reason.
void expand_compressed_log(ProgramState& state);

}  // namespace lwt
