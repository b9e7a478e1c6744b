#pragma once
// A batch run: every log the command line names, tallied side by side, reported in the order
// of the command line in one format, on standard output or in one file written whole.

#include <cstdio>

#include "batch/options.hpp"
#include "batch/tally_log.hpp"
#include "io/log_inputs.hpp"
#include "render/report.hpp"
#include "tally/filter.hpp"

namespace lwt {

class SignalWatch;
class StateRun;

// Runs the batch report and gives the exit status: 0 when every log was reported, 1 when some
// could not be (the others still are), 128 + n after an ending signal n. Diagnostics go to
// err, the report to standard output or to --output.
int run_batch(const BatchOptions& options, SignalWatch& signals, std::FILE* err = stderr);

// One batch run whose logs go on from the entries of `state` and leave theirs there (the
// follower's, kept from one write to the next); none: the state of --state, if given.
int run_batch_with(const BatchOptions& options, SignalWatch& signals, std::FILE* err,
                   StateRun* state);

}  // namespace lwt
