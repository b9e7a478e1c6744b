#!/usr/bin/env bash
# --follow with the installed program: after each growth of the log the follower's output
# equals a run without it (with --state as well), while a reader reading the output in a loop
# never sees a partial file; a rotation and a log that disappears and comes back; the refusals
# of what cannot be followed; SIGINT, SIGTERM and SIGHUP end it at once with 128 + n, the output
# whole and no temporary file left; nothing on standard error.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate G1 41 4000
generate G2 42 1500

bytes_of() {  # file, offset, count
  dd if="$1" iflag=skip_bytes,count_bytes bs=64K skip="$2" count="$3" status=none
}

FOLLOWER=
stop_follower() {
  if [ -n "$FOLLOWER" ]; then
    kill -TERM "$FOLLOWER" 2>/dev/null || true
    wait "$FOLLOWER" 2>/dev/null || true
    FOLLOWER=
  fi
}
trap 'stop_follower; e2e_cleanup' EXIT

# The output equals the report of a run without the follower over the logs as they are now.
output_is_current() {  # output, format, logs...
  local output=$1 format=$2
  shift 2
  "$LWT" -q -f "$format" "$@" >expected 2>/dev/null
  cmp -s expected "$output"
}

# ---- Growth, with a reader in a loop ----
mkdir -p www
bytes_of G1 0 6400 >LOG
"$LWT" --follow --interval 0.1 --state st -f json -o www/report.json LOG 2>follower.err &
FOLLOWER=$!
wait_until test -s www/report.json
/usr/bin/python3 - www/report.json reader.txt <<'EOF' &
import json, os, sys
path, result = sys.argv[1], sys.argv[2]
reads = bad = 0
while not os.path.exists('stop-reading'):
    try:
        with open(path, 'rb') as f:
            data = f.read()
        json.loads(data)
        reads += 1
    except FileNotFoundError:
        bad += 1
    except ValueError:
        bad += 1
open(result, 'w').write('%d %d\n' % (reads, bad))
EOF
READER=$!
at=6400
for piece in 64 32 32 6400 100 64000 20000 4000; do
  bytes_of G1 "$at" "$piece" >>LOG
  at=$((at + piece))
  wait_until output_is_current www/report.json json LOG
done
# The state file beside it is the one a run with --state goes on from.
"$LWT" -q --state st -f json LOG >with_state
cmp -s with_state www/report.json || fail "the follower's state file"

# Rotated: renamed away, a new one made.
mv LOG LOG.1
bytes_of G2 0 3200 >LOG
wait_until output_is_current www/report.json json LOG
bytes_of G2 3200 6400 >>LOG
wait_until output_is_current www/report.json json LOG

# Gone: the last report stays (no log can be read); back: written again.
cp www/report.json before_gone
rm LOG
sleep 0.5
cmp -s before_gone www/report.json || fail "the report changed while its only log was gone"
kill -0 "$FOLLOWER" || fail "the follower ended when its log went"
bytes_of G2 0 9600 >LOG
wait_until output_is_current www/report.json json LOG

touch stop-reading
wait "$READER"
read -r reads bad <reader.txt
[ "$bad" = 0 ] || fail "the reader saw $bad partial or missing reports in $reads reads"
[ "$reads" -gt 10 ] || fail "the reader read only $reads times"
stop_follower
# Only the failure of the log while it was gone was said.
[ "$(sort -u follower.err)" = "logwatchtally: LOG: No such file or directory" ] ||
  fail "the follower wrote to standard error: $(cat follower.err)"
names=$(cd www && ls -A)
[ "$names" = report.json ] || fail "files left beside the output: $names"

# Two logs, one of them a bulletin's, and an HTML page that reloads itself.
bytes_of G1 0 6400 >A
bytes_of G2 0 6400 >B
"$LWT" --follow --interval 0.2 -o www/page.html A B 2>follower.err &
FOLLOWER=$!
wait_until test -s www/page.html
grep -q '<meta http-equiv="refresh" content="5">' www/page.html || fail "no refresh in the page"
bytes_of G2 6400 6400 >>B
check_page() { "$LWT" -q -f html --refresh 5 A B | cmp -s - www/page.html; }
wait_until check_page
stop_follower

# ---- Signals end it at once, in any phase ----
for signal in INT TERM HUP; do
  bytes_of G1 0 64000 >S
  # A background job of a shell starts with SIGINT ignored: the follower is given its default.
  env --default-signal=INT "$LWT" --follow --interval 0.05 -f bulletin -o www/BULLETIN.ANS S \
    2>follower.err &
  FOLLOWER=$!
  wait_until test -s www/BULLETIN.ANS
  for round in 1 2 3; do
    bytes_of G1 $((64000 * round)) 64000 >>S
    sleep 0.0$((round * 3))
  done
  kill -"$signal" "$FOLLOWER"
  set +e
  timeout 10 tail --pid="$FOLLOWER" -f /dev/null || fail "SIG$signal did not end the follower"
  wait "$FOLLOWER"
  status=$?
  set -e
  FOLLOWER=
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "SIG$signal: status $status, expected $expected"
  names=$(cd www && ls -A | tr '\n' ' ')
  [ "$names" = "BULLETIN.ANS page.html report.json " ] || fail "SIG$signal left: $names"
  # The bulletin is a whole report of the log at some point of its growth.
  whole=0
  mkdir -p at_size
  for size in 64000 128000 192000 256000; do
    bytes_of G1 0 "$size" >at_size/S
    if (cd at_size && "$LWT" -q -f bulletin S) | cmp -s - www/BULLETIN.ANS; then whole=1; fi
  done
  [ "$whole" = 1 ] || fail "SIG$signal: the bulletin is no whole report"
  [ ! -s follower.err ] || fail "SIG$signal: the follower said: $(cat follower.err)"
done

# ---- What cannot be followed ----
mkdir -p folder
cp A folder/CALLERS
gzip -c A >A.gz
run_lwt --follow -o www/r.json folder
expect_status 2 "--follow of a folder"
expect_errors "logwatchtally: folder is a folder: --follow follows plain files"
run_lwt --follow -o www/r.json A.gz
expect_status 2 "--follow of a compressed log"
expect_errors "logwatchtally: A.gz is an archive or a compressed log: --follow follows plain files"
run_lwt --follow -o www/r.json - <A
expect_usage_error "--follow cannot follow standard input" "--follow of standard input"
run_lwt --follow A
expect_usage_error "--follow needs -o FILE (not standard output)" "--follow without -o"
[ ! -e www/r.json ] || fail "a refused follower wrote its output"
echo PASS
