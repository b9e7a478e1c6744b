#!/usr/bin/env bash
# Signals during a batch run, with the installed program: SIGINT, SIGTERM and SIGHUP end a run
# that is reading its logs (waiting on a FIFO or on standard input, other logs being tallied)
# with 128 + the signal's number, leaving no -o file and no temporary file; a run started with
# SIGHUP ignored (nohup) goes on to its complete report.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate CALLERS 71 2000
logs=()
for copy in $(seq 1 20); do
  ln -s CALLERS "CALLERS.$copy"
  logs+=("CALLERS.$copy")
done
mkfifo feed

# Starts the run in the background with job control on, so that the shell does not start it
# with SIGINT ignored as it does background jobs without; $runner is its process id.
start_run() {
  set -m
  "$@" &
  runner=$!
  set +m
}

# Waits (at most 10 s) for the run to end; its exit status in $status.
wait_run() {
  local tries=0
  while kill -0 "$runner" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
      kill -KILL "$runner"
      fail "the run did not end within 10 s"
    fi
    sleep 0.05
  done
  set +e
  wait "$runner"
  status=$?
  set -e
}

output_files() { ls -A | grep -c '^report\.json' || true; }
# The run's temporary output file: named report.json.XXXXXX, or unnamed (O_TMPFILE) and seen
# only among the run's open files, as the folder's "#INODE (deleted)".
temporary_outputs() {
  { ls -A | grep '^report\.json' || true; ls -l "/proc/$runner/fd" 2>/dev/null | grep -F " $E2E_DIR/#" || true; } | wc -l
}
one_output_file() { [ "$(temporary_outputs)" = 1 ]; }

# A run left by a failing test is ended with the test.
runner=
trap '[ -z "$runner" ] || kill -KILL "$runner" 2>/dev/null || true; e2e_cleanup' EXIT

# Each signal while the run waits for the FIFO's writer to write, the logs before it in hand.
for case in "INT 130 1" "TERM 143 1" "HUP 129 1" "INT 130 4" "TERM 143 4"; do
  read -r signal expected jobs <<<"$case"
  start_run "$LWT" -o report.json -j "$jobs" "${logs[@]}" feed
  # The writer's open returns once the run has opened the FIFO, after the logs before it.
  exec 3>feed
  [ "$(temporary_outputs)" = 1 ] || fail "no temporary file of the output while the run goes on"
  kill -s "$signal" "$runner"
  wait_run
  exec 3>&-
  [ "$status" = "$expected" ] || fail "SIG$signal (-j $jobs): exit status $status, expected $expected"
  [ "$(output_files)" = 0 ] || fail "SIG$signal (-j $jobs) left: $(ls -A | grep '^report')"
done

# Waiting on standard input ('-', from a FIFO whose writer stays silent).
start_run sh -c 'exec "$0" -o report.json "$@" - <feed' "$LWT" "${logs[@]}"
exec 3>feed
wait_until one_output_file
kill -s TERM "$runner"
wait_run
exec 3>&-
[ "$status" = 143 ] || fail "SIGTERM waiting on standard input: exit status $status"
[ "$(output_files)" = 0 ] || fail "SIGTERM waiting on standard input left: $(ls -A | grep '^report')"

# Under nohup, SIGHUP is not the end of the run: it reports every log.
start_run nohup "$LWT" -o report.json "${logs[@]}" feed
exec 3>feed
kill -s HUP "$runner"
# A run ended by the signal takes no more (the write then fails): its status tells.
cat CALLERS >&3 2>/dev/null || true
exec 3>&-
wait_run
[ "$status" = 0 ] || fail "under nohup after SIGHUP: exit status $status"
run_lwt -f json CALLERS
/usr/bin/python3 - report.json "$OUT" <<'EOF' || fail "the report of the run under nohup"
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
plain = json.load(open(sys.argv[2]))["logs"][0]
assert [log["name"] for log in logs] == ["CALLERS.%d" % n for n in range(1, 21)] + ["feed"]
assert all(log["counters"] == plain["counters"] for log in logs)
EOF
echo "PASS batch signals"
