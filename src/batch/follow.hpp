#pragma once
// --follow: the report written to -o FILE, then written again whenever one of the logs named has
// grown, been truncated or been replaced, each time going on from what the last write read (as
// --state does, in memory; with --state as well, the state file is replaced after each write).
//
// - Every write replaces FILE whole; at most one write an interval (--interval), the first
//   within one interval of a change that inotify tells, within two where only the polling finds
//   it (the logs are looked at every interval in any case: a network share sends no events).
// - Only plain files named on the command line are followed: a folder, an archive or a
//   compressed log is refused (status 2) before anything is written.
// - A log that disappears (a rotation: renamed, then made anew) is waited for one interval; then
//   it is a failed log in the next write, and when no log can be read FILE stays as it was. It
//   is read again when it comes back.
// - An ending signal ends it at once (128 + n), without another write: FILE holds the last
//   report whole and no temporary file is left. Nothing goes to standard error but failures.

#include <cstdio>

#include "batch/options.hpp"

namespace lwt {

class SignalWatch;

// Follows until an ending signal (EndingSignal); returns only for a refused log (2) or a
// failure of the watching itself (1).
int run_follow(const BatchOptions& options, SignalWatch& signals, std::FILE* err);

}  // namespace lwt
