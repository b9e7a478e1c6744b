#!/usr/bin/env bash
# The system failing a batch run, with the installed program: every failure is a message and
# status 1, never an abort, and no temporary file is left. A temporary folder that does not
# exist for the HTML page's spool; -j far beyond the cores (capped) and threads that the system
# will not start (fewer jobs, the same report); a member that needs more memory than the process
# may have fails alone as "not enough memory" while the run goes on.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate CALLERS 81 3000
generate CALLERS.2 82 500
mkdir out

# An HTML page of 400 logs passes the 4 MiB that it holds in memory and is spooled in $TMPDIR.
logs=()
for i in $(seq 400); do logs+=(CALLERS); done
set +e
TMPDIR=/nonexistent timeout 120 "$LWT" -q -o out/report.html "${logs[@]}" >"$OUT" 2>"$ERR"
status=$?
set -e
expect_status 1 "TMPDIR=/nonexistent, an HTML page of 400 logs"
expect_errors "logwatchtally: temporary folder /nonexistent: No such file or directory"
expect_only_files out

# Jobs: the same report for -j 1, -j far beyond the cores (at most 4 a core are started), and
# jobs the system will not start (at most 4 tasks for the user, under an unprivileged user:
# root's tasks are not counted).
many=()
for i in $(seq 60); do many+=(CALLERS CALLERS.2); done
run_lwt -q -j 1 -f json "${many[@]}"
cp "$OUT" one-job.json
run_lwt -q -j 4294967295 -f json "${many[@]}"
expect_status 0 "-j 4294967295"
cmp -s "$OUT" one-job.json || fail "-j 4294967295 reported otherwise than -j 1"
# On one core, -j 100 starts 4 jobs beside the thread that hands the logs out (counted while
# the run waits for a FIFO's writer).
mkfifo later
set +e
taskset -c 0 timeout 60 "$LWT" -q -j 100 -f json CALLERS CALLERS.2 CALLERS later >"$OUT" 2>"$ERR" &
runner=$!
set -e
exec 3>later
threads=$(awk '/^Threads:/ { print $2 }' "/proc/$(pgrep -n -P "$runner" || echo "$runner")/status")
cat CALLERS.2 >&3
exec 3>&-
set +e
wait "$runner"
status=$?
set -e
expect_status 0 "-j 100 on one core"
[ "$threads" = 5 ] || fail "-j 100 on one core: $threads threads, expected 5"
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$E2E_DIR"
  set +e
  setpriv --reuid=65534 --regid=65534 --clear-groups bash -c 'ulimit -u 4 && exec "$@"' sh \
    "$LWT" -q -j 60 -f json "${many[@]}" >"$OUT" 2>"$ERR"
  status=$?
  set -e
  expect_status 0 "-j 60 where at most 4 tasks may run"
  [ ! -s "$ERR" ] || fail "-j 60 where at most 4 tasks may run: $(cat "$ERR")"
  cmp -s "$OUT" one-job.json || fail "-j 60 where at most 4 tasks may run reported otherwise"
else
  echo "SKIP threads that cannot be started: the limit of tasks needs another user (root)" >&2
fi

# A zip whose middle member expands to 200 MiB, in a process of at most 100 MB: that member
# fails, the members around it are reported. AddressSanitizer reserves terabytes of address
# space, so the limit cannot be tried under it.
if grep -qa __asan_init "$LWT"; then
  echo "SKIP a member beyond the memory limit: not under AddressSanitizer" >&2
else
  /usr/bin/python3 - CALLERS big.zip <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.write(sys.argv[1], "CALLERS.A")
    with archive.open("CALLERS.BIG", "w", force_zip64=True) as member:
        for _ in range(200):
            member.write(bytes(1 << 20))
    archive.write(sys.argv[1], "CALLERS.B")
EOF
  set +e
  (ulimit -v 100000 && exec timeout 60 "$LWT" -q -j 1 -o out/report.json big.zip) >"$OUT" 2>"$ERR"
  status=$?
  set -e
  expect_status 1 "a member beyond the memory limit"
  expect_errors "logwatchtally: big.zip!CALLERS.BIG: not enough memory"
  expect_only_files out report.json
  run_lwt -f json CALLERS
  /usr/bin/python3 - out/report.json "$OUT" <<'EOF' || fail "the members around the one too large"
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
plain = json.load(open(sys.argv[2]))["logs"][0]
assert [log["name"] for log in logs] == ["big.zip!CALLERS.A", "big.zip!CALLERS.BIG",
                                         "big.zip!CALLERS.B"], logs
assert logs[1] == {"name": "big.zip!CALLERS.BIG", "error": "not enough memory"}, logs[1]
assert logs[0]["counters"] == plain["counters"] == logs[2]["counters"]
EOF
fi
echo "PASS batch system failures"
