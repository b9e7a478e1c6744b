#!/bin/sh
# A stand-in for the print spooler "lp" for the tests; put first on PATH under the name lp.
# It records how it was started in files named from FAKE_LP_RECORD:
#   .args   the number of arguments, then one argument a line
#   .state  where its standard output and error lead, its blocked and ignored signals, and
#           whether the descriptor FAKE_LP_PROBE_FD was handed down to it
#   .input  every byte it read from its standard input
#   .pid    its process id (it keeps it to its end)
#   .done   written when it has read all its input and ends, so that the job would print
# FAKE_LP_EXIT gives its exit status (0 when unset); with FAKE_LP_QUIT set it ends at once, with
# that status, without reading anything. FAKE_LP_STALL=reading makes it wait for ever without
# reading its input; FAKE_LP_STALL=ending makes it read all of it and then wait for ever instead of ending.
# The tests leave nothing but the fake on PATH.
PATH=/usr/bin:/bin
record=${FAKE_LP_RECORD:?FAKE_LP_RECORD must name the record files}
if [ -n "${FAKE_LP_QUIT:-}" ]; then exit "${FAKE_LP_EXIT:-0}"; fi
echo $$ >"$record.pid"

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

if [ "${FAKE_LP_STALL:-}" = reading ]; then exec sleep 1000000; fi
cat >"$record.input"
if [ "${FAKE_LP_STALL:-}" = ending ]; then exec sleep 1000000; fi
: >"$record.done"
exit "${FAKE_LP_EXIT:-0}"
