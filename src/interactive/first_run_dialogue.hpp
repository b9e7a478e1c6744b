#pragma once
// The first-run dialogue: asks for the three configuration items and writes CONFIG.LWT.

namespace lwt {

struct ProgramState;

// Returns once CONFIG.LWT has been written (start-up then reads it at step 20), or ends the
// program on an E or e answer.
void first_run_dialogue(ProgramState& state);

}  // namespace lwt
