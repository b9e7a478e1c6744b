#!/usr/bin/env bash
# An output that stops taking the report part-way: an -o file past the limit of `ulimit -f`, a
# standard output on a full device. Status 1, the output named with the system's reason, no
# file or temporary file left; a reader of standard output that goes away ends the run quietly
# with the status of SIGPIPE, as a program in a pipeline does; one that stops reading holds the
# run up only until a signal ends it.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate CALLERS 31 3000
mkdir out
# One log many times over: -q keeps its "same content" lines off standard error.
logs=()
for i in $(seq 40); do logs+=(CALLERS); done

set +e
(ulimit -f 8; exec "$LWT" -f json -q -o out/report.json "${logs[@]}") >"$OUT" 2>"$ERR"
status=$?
set -e
expect_status 1 "-o past ulimit -f"
expect_errors "logwatchtally: out/report.json: File too large"
expect_only_files out

set +e
"$LWT" -f text -q "${logs[@]}" >/dev/full 2>"$ERR"
status=$?
set -e
expect_status 1 "standard output on /dev/full"
expect_errors "logwatchtally: standard output: No space left on device"

set +e
"$LWT" -f text -q "${logs[@]}" 2>"$ERR" | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
set -e
expect_status 141 "a reader that goes away"
[ ! -s "$ERR" ] || fail "a reader that went away: $(cat "$ERR")"
# A reader that stops reading: the run waits for it where a signal still ends it.
many=()
for i in $(seq 200); do many+=(CALLERS); done
rm -f status.txt
{ set +e; "$LWT" -f text -q "${many[@]}" 2>"$ERR"; echo $? >status.txt; } | sleep 60 &
reader=$!
pid=""
waiting() {
  pid=$(pgrep -f -n "^$LWT -f text" || true)
  [ -n "$pid" ] && grep -q poll "/proc/$pid/wchan" 2>/dev/null
}
wait_until waiting
kill -TERM "$pid"
wait_until test -s status.txt
[ "$(cat status.txt)" = 143 ] || fail "a stalled reader, then SIGTERM: status $(cat status.txt)"
kill "$reader" 2>/dev/null || true
echo "PASS batch output failure"
