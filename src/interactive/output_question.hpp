#pragma once
// The output question and the hardcopy: the report text and the paged download list.

namespace lwt {

struct ProgramState;

void output_statistics(ProgramState& state);
void write_download_pages(ProgramState& state);

}  // namespace lwt
