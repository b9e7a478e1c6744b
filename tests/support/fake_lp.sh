#!/bin/sh
# A stand-in for the print spooler "lp" for the tests; put first on PATH under the name lp.
# It records how it was started in files named from FAKE_LP_RECORD:
#   .args   the number of arguments, then one argument a line
#   .state  where its standard output and error lead, its blocked and ignored signals, and
#           whether the descriptor FAKE_LP_PROBE_FD was handed down to it
#   .input  every byte it read from its standard input
# FAKE_LP_EXIT gives its exit status (0 when unset); with FAKE_LP_QUIT set it ends at once
# without reading anything.
# The tests leave nothing but the fake on PATH.
PATH=/usr/bin:/bin
record=${FAKE_LP_RECORD:?FAKE_LP_RECORD must name the record files}
if [ -n "${FAKE_LP_QUIT:-}" ]; then exit 0; fi

# Looked at before any redirection of this shell's own descriptors.
stdout_target=$(readlink /proc/$$/fd/1)
stderr_target=$(readlink /proc/$$/fd/2)
signals=$(grep -E '^Sig(Blk|Ign):' /proc/$$/status)
probe=closed
if [ -n "${FAKE_LP_PROBE_FD:-}" ] && [ -e "/proc/$$/fd/${FAKE_LP_PROBE_FD}" ]; then probe=open; fi

{
  echo "$#"
  for argument in "$@"; do printf '%s\n' "$argument"; done
} >"$record.args"
{
  echo "stdout $stdout_target"
  echo "stderr $stderr_target"
  echo "$signals"
  echo "probe $probe"
} >"$record.state"

# What a real spooler says; it must not reach the screen.
echo "request id is fake-1 (1 file(s))"
echo "fake lp: noise on standard error" >&2

cat >"$record.input"
exit "${FAKE_LP_EXIT:-0}"
