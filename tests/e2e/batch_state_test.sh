#!/usr/bin/env bash
# --state with the installed program: a log cut anywhere (inside a logon pair, inside a record,
# just after an activity line, before the first logon, inside a run of logon pairs with no
# activity line between them, one half record at a time) and grown piece by piece gives, after
# each piece, the same JSON, hardcopy, CSV and text as a run without the state; so does a log
# past 2^24 seconds of connect time; a run reads only what was appended; a log truncated,
# replaced (by a file of the same size too) or rotated is read whole and said; a damaged or
# foreign state file is said, and written anew; two runs at once keep each other's entries;
# the state, its lock, its addends and their temporary files are never read as logs.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

FORMATS=(json hardcopy csv text)

# The records of a log told apart as the backward scan tells them: for each record (from 1) A
# for an activity line, E for an empty record, F and S for a logon pair's halves, H for a logon
# half at record 1 without its first half.
kinds() {
  /usr/bin/python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
n = len(data) // 64
rec = lambda k: data[(k - 1) * 64:k * 64]
out = [''] * (n + 1)
k = n
while k >= 1:
    r = rec(k)
    if r[0:3] == b'   ':
        out[k] = 'A'
    elif r[4:7] == b'\0\0\0':
        out[k] = 'E'
    elif k == 1:
        out[k] = 'H'
    else:
        out[k], out[k - 1] = 'S', 'F'
        k -= 1
    k -= 1
print(''.join(out[1:]))
EOF
}

# Logon pairs made by hand: caller (or denied) lines of two records each.
pairs() {  # count, duration
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import sys
count, duration = int(sys.argv[1]), sys.argv[2]
out = b''
for k in range(count):
    if k % 3 == 2:
        line = ('NIGHT OWL %d LOGON DENIED 01-02-87, 11:%02d PM' % (k, k % 60)).ljust(128)
    else:
        line = ('CALLER %d on at 01-02-87, 11:%02d PM from FAIRFAX, VA, 1200 BAUD, N,8,1'
                % (k % 5, k % 60)).ljust(120) + duration
    out += line.encode('ascii')
sys.stdout.buffer.write(out)
EOF
}

# After each piece: the run with the state (one state file for each format, so each format's
# run goes on from its own) against a run without it.
same_as_whole() {  # log, what
  local format
  for format in "${FORMATS[@]}"; do
    run_lwt -q --no-pager --state "st.$format" -f "$format" "$1"
    expect_status 0 "--state -f $format $2"
    cp "$OUT" with_state
    run_lwt -q --no-pager -f "$format" "$1"
    expect_status 0 "-f $format $2"
    cmp -s with_state "$OUT" || fail "-f $format with --state differs from the run without: $2"
  done
}

fresh_state() { rm -f st.* ; }

# Bytes of a file from an offset: count of them, or all to its end.
bytes_of() {  # file, offset[, count]
  if [ $# -ge 3 ]; then
    dd if="$1" iflag=skip_bytes,count_bytes bs=64K skip="$2" count="$3" status=none
  else
    dd if="$1" iflag=skip_bytes bs=64K skip="$2" status=none
  fi
}

# ---- A log cut at many points, then made whole ----
generate G1 31 1500
generate G2 32 600
# A night of logon pairs with no activity line between them, inside the log.
{ cat G1; pairs 9 00:03:00; cat G2; } >FULL
K=$(kinds FULL)
index_of() {  # the first record (from 1) of the pattern, at or after the record given
  /usr/bin/python3 -c "import sys; k=sys.argv[1]; i=k.find(sys.argv[2], int(sys.argv[3])-1); print(i+1 if i>=0 else 0)" "$K" "$1" "${2:-1}"
}
first_logon=$(index_of F)
after_activity=$(index_of A 100)
inside_pair=$(index_of F 200)
run_start=$((1500 + 1))
[ "$after_activity" -gt 0 ] && [ "$inside_pair" -gt 0 ] || fail "no activity line or logon pair found"
cuts=(
  0
  $(((first_logon - 1) * 64))    # before the first logon
  $((after_activity * 64))       # just after an activity line
  $((inside_pair * 64))          # inside a logon pair, between its halves
  $((inside_pair * 64 + 17))     # inside a record
  $(((run_start + 4) * 64))      # inside a run of logon pairs, between two halves
  $(((run_start + 7) * 64 + 40)) # inside that run, inside a record
)
size=$(stat -c %s FULL)
for cut in "${cuts[@]}"; do
  fresh_state
  bytes_of FULL 0 "$cut" >LOG
  same_as_whole LOG "cut at byte $cut"
  # Grown by one half record, then by another, then made whole.
  bytes_of FULL "$cut" 32 >>LOG
  same_as_whole LOG "cut at byte $cut, grown by half a record"
  bytes_of FULL $((cut + 32)) 32 >>LOG
  same_as_whole LOG "cut at byte $cut, grown by a record"
  bytes_of FULL $((cut + 64)) >>LOG
  cmp -s LOG FULL || fail "the log was not made whole"
  same_as_whole LOG "cut at byte $cut, made whole"
done

# Grown piece by piece, each run going on from the one before it.
fresh_state
: >LOG
at=0
for piece in 32 64 100 1000 4096 64 7 9000 33333 2 64 20000; do
  bytes_of FULL "$at" "$piece" >>LOG
  at=$((at + piece))
  same_as_whole LOG "grown to byte $at"
done
bytes_of FULL "$at" >>LOG
same_as_whole LOG "grown to its end"

# ---- Past 2^24 seconds of connect time, grown by a few records ----
fresh_state
pairs 120 "99:59:59" >LONG
same_as_whole LONG "a log past 2^24 seconds"
for grow in 1 2 3; do
  pairs 1 "12:34:5$grow" >>LONG
  bytes_of G2 0 64 >>LONG
  same_as_whole LONG "a log past 2^24 seconds grown by $grow records"
done

# ---- Only what was appended is read ----
generate BIG 33 65536
fresh_state
run_lwt -q --state st.big -f json BIG
expect_status 0 "the first run over BIG"
bytes_of G2 0 4096 >>BIG
bytes_read() {  # the bytes read by a run of the arguments
  strace -f -qq -e trace=read,pread64 -o trace.txt "$LWT" "$@" >/dev/null 2>&1
  /usr/bin/python3 -c "
import re, sys
total = 0
for line in open('trace.txt'):
    m = re.search(r'= (\d+)\s*$', line)
    # A thread's call may be cut in two lines: its result comes with '<... pread64 resumed>'.
    if m and re.search(r'\\b(p?read(64)?)\\b', line): total += int(m.group(1))
print(total)"
}
state_bytes=$(stat -c %s st.big)
read_with_state=$(bytes_read -q --state st.big -f json BIG)
read_whole=$(bytes_read -q -f json BIG)
[ "$read_whole" -gt $((4 * 1024 * 1024)) ] || fail "a run without the state read only $read_whole bytes"
[ "$read_with_state" -lt $((state_bytes * 2 + 256 * 1024)) ] ||
  fail "a run with the state read $read_with_state bytes (state $state_bytes bytes)"

# ---- Truncated, replaced, rotated: read whole, and said ----
note() { echo "logwatchtally: $1: read whole: $2"; }
fresh_state
cp FULL LOG
run_lwt --no-pager --state st.x -f json LOG
expect_errors
truncate -s 50000 LOG
run_lwt --no-pager --state st.x -f json LOG
expect_status 0 "a truncated log"
expect_errors "$(note LOG "it is shorter than when last read")"
cp "$OUT" with_state
run_lwt -q -f json LOG
cmp -s with_state "$OUT" || fail "the truncated log's report"
# Replaced by another file of the same size, in place (the same inode) and by a rename.
generate OTHER 34 1000
bytes_of OTHER 0 50000 >OTHER.cut
cp OTHER.cut LOG
run_lwt --no-pager --state st.x -f json LOG
expect_errors "$(note LOG "its first bytes are not those last read")"
cp "$OUT" with_state
run_lwt -q -f json LOG
cmp -s with_state "$OUT" || fail "the replaced log's report"
# The same bytes at the start, other ones before the end read.
{ bytes_of OTHER 0 40000; bytes_of G2 0 10000; } >LOG
run_lwt --no-pager --state st.x -f json LOG
expect_errors "$(note LOG "its bytes before the end last read are not those last read")"
{ bytes_of OTHER 0 40000; bytes_of G2 0 10000; } >NEW
mv NEW LOG
run_lwt --no-pager --state st.x -f json LOG
expect_errors "$(note LOG "it is another file than the one last read")"
# Rotated: renamed away and made anew; the old one read under its new name is a new log.
mv LOG LOG.1
bytes_of G2 0 3000 >LOG
run_lwt --no-pager --state st.x -f json LOG LOG.1
expect_status 0 "a rotated log"
expect_errors "$(note LOG "it is another file than the one last read")"
cp "$OUT" with_state
run_lwt -q -f json LOG LOG.1
cmp -s with_state "$OUT" || fail "the rotated logs' report"
# Other dates: read whole with them.
run_lwt --no-pager --state st.x --since 1987-01-01 -f json LOG
expect_errors "$(note LOG "it was last read with other --since or --until dates")"
# -q: no note.
truncate -s 640 LOG
run_lwt -q --no-pager --state st.x -f json LOG
expect_errors

# ---- A damaged and a foreign state file ----
fresh_state
cp FULL LOG
run_lwt -q --state st.x -f json LOG
for kind in damaged foreign; do
  if [ "$kind" = damaged ]; then
    printf '\xff' | dd of=st.x bs=1 seek=100 conv=notrunc 2>/dev/null
    reason=damaged
  else
    echo "some other program's file" >st.x
    reason="not a state file of this program"
  fi
  run_lwt -q --no-pager --state st.x -f json LOG
  expect_status 0 "a $kind state file"
  expect_errors "logwatchtally: st.x: $reason: every log is read whole and the state written anew"
  cp "$OUT" with_state
  run_lwt -q -f json LOG
  cmp -s with_state "$OUT" || fail "the report with a $kind state file"
  run_lwt -q --no-pager --state st.x -f json LOG
  expect_errors
done
# The kept addends damaged, cut or gone: that log is read whole, and said.
bytes_of G2 0 640 >>LOG
cp LOG LOG.grown
for kind in damaged cut gone; do
  truncate -s 50000 LOG
  run_lwt -q --state st.x -f json LOG
  cat LOG.grown >LOG
  case $kind in
    damaged)
      printf '\x05' | dd of=st.x.addends bs=1 seek=$(($(stat -c %s st.x.addends) - 5)) \
        conv=notrunc 2>/dev/null
      ;;
    cut) truncate -s $(($(stat -c %s st.x.addends) - 3)) st.x.addends ;;
    gone) rm st.x.addends ;;
  esac
  run_lwt --no-pager --state st.x -f json LOG
  expect_status 0 "$kind addends"
  expect_errors "$(note LOG "its entry in the state file is damaged")"
  cp "$OUT" with_state
  run_lwt -q -f json LOG
  cmp -s with_state "$OUT" || fail "the report with $kind addends"
done

# ---- A run ended by a signal leaves the old state, and no temporary file ----
fresh_state
cp FULL LOG
run_lwt -q --state st.x -f json LOG
bytes_of G2 0 640 >>LOG
cp st.x st.before
cp st.x.addends st.addends.before
mkfifo fifo
# The run reads LOG, then waits for the FIFO's writer: the signal comes in that wait, or before.
env --default-signal=INT "$LWT" -q --state st.x -f json LOG fifo >/dev/null 2>&1 &
pid=$!
sleep 0.3
kill -INT "$pid"
set +e
wait "$pid"
status=$?
set -e
[ "$status" = 130 ] || fail "a --state run ended by SIGINT: status $status"
cmp -s st.x st.before || fail "a run ended by a signal changed the state"
cmp -s st.x.addends st.addends.before || fail "a run ended by a signal changed the addends"
leftover=$(ls -A | grep '^st\.x\.' | grep -v '^st\.x\.lock$' | grep -v '^st\.x\.addends$' || true)
[ -z "$leftover" ] || fail "a run ended by a signal left $leftover"
rm -f fifo

# ---- A run that exits 1 keeps the entries of the logs it read ----
fresh_state
run_lwt -q --state st.x -f json LOG MISSING
expect_status 1 "a run with a missing log"
grep -aq LOG st.x || fail "the entry of the log read was not kept"
bytes_of G2 0 640 >>LOG
same_as_whole LOG "after a run that exited 1"

# ---- Two runs at once keep each other's entries ----
fresh_state
for k in 1 2 3 4 5 6; do cp G2 "L$k"; done
for round in 1 2 3; do
  pids=()
  for k in 1 2 3 4 5 6; do
    "$LWT" -q --state st.x -f json "L$k" >/dev/null 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail "a run at once with others failed"; done
done
for k in 1 2 3 4 5 6; do
  grep -aq "L$k" st.x || fail "the entry of L$k was lost"
done
# Each goes on from its entry (its addends kept whole), and its report is the whole log's.
for k in 1 2 3 4 5 6; do
  bytes_of G1 0 640 >>"L$k"
  run_lwt --no-pager --state st.x -f json "L$k"
  expect_errors
  cp "$OUT" with_state
  run_lwt -q -f json "L$k"
  cmp -s with_state "$OUT" || fail "L$k after runs at once"
done
[ ! -e st.x.lock ] || [ -f st.x.lock ] || fail "the lock is not a file"

# ---- The state is never the output nor a log ----
run_lwt -q --state out.json -o out.json LOG
expect_usage_error "--state and --output name the same file" "--state naming the output"
run_lwt -q --state LOG -f json LOG
expect_status 2 "--state naming the log"
mkdir -p walk
cp G2 walk/CALLERS
# A state the folder's walk would read as a log is refused, as such an output is.
run_lwt -q --state walk/CALLERS.state -f json walk
expect_status 2 "a state in a folder read"
expect_errors "logwatchtally: walk/CALLERS.state is one of the logs read: walk"
for round in 1 2; do
  bytes_of G1 0 $((round * 6400)) >>walk/CALLERS
  run_lwt -q --state walk/lwt.state -f json walk
  expect_status 0 "a state in a folder read, run $round"
done
names=$(/usr/bin/python3 -c "
import json, sys
print(' '.join(r['name'] for r in json.load(open(sys.argv[1]))['logs']))" "$OUT")
[ "$names" = walk/CALLERS ] || fail "the folder's walk read: $names"
echo PASS
