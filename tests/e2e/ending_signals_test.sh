#!/usr/bin/env bash
# Every asynchronous signal whose default would end the program ends it within 2 seconds with
# status 128 + n and the terminal as it was before the program ran: in the pager, in the
# first-run dialogue (no CONFIG.LWT or temporary file of it left) and during the scan. SIGPIPE is
# ignored (a spooler that went away shows as a failed write), and so is SIGXFSZ: the first-run
# dialogue under `ulimit -f 0` ends with its error message and leaves nothing behind.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

"$GENERATOR" --seed 11 --records 300 "$E2E_DIR/CALLERS" >/dev/null
printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"

# ---- in the pager ----
for signal in HUP INT QUIT TERM USR1 USR2 ALRM VTALRM PROF XCPU IO PWR STKFLT RTMIN RTMAX; do
  start_program_held
  modes_before=$(tty_modes)
  release_program
  pid=$(program_pid)
  wait_for_text "F1=Page Stats"
  kill -s "$signal" "$pid"
  expect_ended_by "$signal" "$modes_before"
  [ ! -e "$E2E_DIR/HARDCOPY.TXT" ] || fail "a hardcopy was written"
  tmux -L "$E2E_SOCKET" kill-server
done

# SIGPIPE does not end it: the report goes on and ends as usual.
start_program_held
modes_before=$(tty_modes)
release_program
pid=$(program_pid)
wait_for_text "F1=Page Stats"
kill -s PIPE "$pid"
send_keys Escape
wait_for_text "Do you want to output the statistics?"
send_keys N Enter
status=$(wait_for_exit_within 2)
[ "$status" = 0 ] || fail "exit status $status after SIGPIPE, expected 0"
[ "$(tty_modes)" = "$modes_before" ] || fail "terminal modes changed after SIGPIPE"
tmux -L "$E2E_SOCKET" kill-server

# ---- in the first-run dialogue ----
rm "$E2E_DIR/CONFIG.LWT"
for signal in USR1 TERM; do
  start_program_held
  modes_before=$(tty_modes)
  release_program
  pid=$(program_pid)
  wait_for_text "Do you want <C>olor or <M>onochrome or <E>xit program"
  send_keys C Enter
  wait_for_text "Enter the full name of your callers file"
  kill -s "$signal" "$pid"
  expect_ended_by "$signal" "$modes_before"
  leftovers=$(cd "$E2E_DIR" && ls -d CONFIG.LWT* 2>/dev/null || true)
  [ -z "$leftovers" ] || fail "left behind after SIG$signal: $leftovers"
  tmux -L "$E2E_SOCKET" kill-server
done

# A file size limit of 0: writing CONFIG.LWT fails as on a full disk, at its step.
E2E_BEFORE="ulimit -f 0" start_program_held
modes_before=$(tty_modes)
release_program
wait_for_text "Do you want <C>olor or <M>onochrome or <E>xit program"
send_keys C Enter
wait_for_text "Enter the full name of your callers file"
send_keys CALLERS Enter
wait_for_text "Enter file spec for hardcopy output"
send_keys HARDCOPY.TXT Enter
status=$(wait_for_exit_within 2)
[ "$status" = 1 ] || fail "exit status $status under ulimit -f 0, expected 1"
wait_for_text "Error  61  occured at line  115"
check_terminal_restored
[ "$(tty_modes)" = "$modes_before" ] || fail "terminal modes changed under ulimit -f 0"
leftovers=$(cd "$E2E_DIR" && ls -d CONFIG.LWT* 2>/dev/null || true)
[ -z "$leftovers" ] || fail "left behind under ulimit -f 0: $leftovers"
tmux -L "$E2E_SOCKET" kill-server

# ---- during the scan ----
# A log whose scan lasts: a hole of empty records in front of the generated ones.
truncate -s 2G "$E2E_DIR/BIG"
cat "$E2E_DIR/CALLERS" >> "$E2E_DIR/BIG"
printf '"C","BIG","HARDCOPY.TXT"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
for signal in ALRM USR2; do
  start_program_held
  modes_before=$(tty_modes)
  release_program
  pid=$(program_pid)
  wait_for_text "Reading CALLERS file backwards, current record #"
  screen_text | grep -qF "F1=Page Stats" && fail "the scan was over before SIG$signal"
  kill -s "$signal" "$pid"
  expect_ended_by "$signal" "$modes_before"
  tmux -L "$E2E_SOCKET" kill-server
done
echo "PASS ending signals"
