#!/usr/bin/env bash
# The text report of a batch run on a terminal goes through a pager, in tmux at 80x25 with the
# installed program: $PAGER (a script here, which notes what it was given), started once the
# report is complete and the progress line gone; less -FRX when PAGER is not set, where q ends
# the run at once with status 0 and no message; a pager that quits without reading is a normal
# end too. An empty PAGER, --no-pager, a PAGER the shell cannot run and a standard output that
# is not a terminal write the report directly. The hardcopy format is refused on the terminal named as a device.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate CALLERS 91 3000
logs=()
# Thirty logs of their own bytes (copies of one would each be named on standard error).
for i in $(seq 30); do
  generate "CALLERS.$i" $((100 + i)) 3000
  logs+=("CALLERS.$i")
done
run_lwt -q -f text "${logs[@]}"
cp "$OUT" report.txt
[ "$(wc -l <report.txt)" -gt 100 ] || fail "the report is too short to need a pager"

# The fake pager keeps its arguments, what it read and the rows of the terminal above it as it
# found them (the progress line must be gone), and says it ran.
cat >fake-pager <<EOF
#!/bin/sh
echo "\$*" >"$E2E_DIR/pager-args"
cat >"$E2E_DIR/paged.txt"
tmux capture-pane -p >"$E2E_DIR/screen-at-pager.txt"
echo "THE PAGER RAN"
EOF
chmod +x fake-pager

# Runs the program in tmux with the words of env and the shell words given; its
# standard error goes to run.err, its status to $E2E_STATUS.
in_terminal() {  # words of env (may be empty), shell words of the program's arguments
  rm -f "$E2E_STATUS" paged.txt pager-args screen-at-pager.txt
  start_session "env $1 TERM=xterm-256color LANG=C.UTF-8 '$LWT' $2 2>run.err; echo \$? >'$E2E_STATUS'; exec sh"
}
logs_words="${logs[*]}"

in_terminal "PAGER='$E2E_DIR/fake-pager --first'" "$logs_words"
[ "$(wait_for_exit_within 20)" = 0 ] || fail "through the fake pager: status $(cat "$E2E_STATUS")"
[ -s paged.txt ] || fail "the pager was not started"
cmp -s paged.txt report.txt || fail "the pager was given another report"
[ "$(cat pager-args)" = "--first" ] || fail "PAGER's words: $(cat pager-args)"
grep -q "MiB read" screen-at-pager.txt && fail "the progress line stood beside the pager: $(cat screen-at-pager.txt)"
expect_screen_contains "THE PAGER RAN"
[ ! -s run.err ] || fail "through the fake pager: $(cat run.err)"

# Written directly: an empty PAGER, --no-pager, and a standard output that is not a terminal.
for way in "PAGER=|" "PAGER='$E2E_DIR/fake-pager'|--no-pager" "PAGER='$E2E_DIR/fake-pager'|-f text -o - >direct.txt"; do
  in_terminal "${way%%|*}" "${way#*|} -q $logs_words"
  [ "$(wait_for_exit_within 20)" = 0 ] || fail "$way: status $(cat "$E2E_STATUS")"
  [ ! -e paged.txt ] || fail "$way: the pager was started"
  [ ! -s run.err ] || fail "$way: $(cat run.err)"
  # On the terminal, the report's last lines stand on the screen as it was written.
  [[ $way == *direct.txt ]] || expect_screen_contains "$(grep -v '^ *$' report.txt | tail -1 | cut -c1-40)"
done
cmp -s direct.txt report.txt || fail "standard output to a file: another report"

# less -FRX, PAGER not set: the first page of the report, then q; status 0, no message.
in_terminal "-u PAGER" "$logs_words"
wait_for_text "$(head -1 report.txt | cut -c1-40)"
# Ctrl-C is the pager's (less drops the keys typed before it): the run goes on to q.
send_keys C-c
wait_for_quiet
sleep 0.3
send_keys q
[ "$(wait_for_exit_within 10)" = 0 ] || fail "q in less: status $(cat "$E2E_STATUS")"
[ ! -s run.err ] || fail "q in less: $(cat run.err)"

# A pager that ends without reading the report (more than a pipe holds): a normal end.
in_terminal "PAGER=true" "-q $logs_words"
[ "$(wait_for_exit_within 20)" = 0 ] || fail "PAGER=true: status $(cat "$E2E_STATUS")"
[ ! -s run.err ] || fail "PAGER=true: $(cat run.err)"
# A PAGER that names no program the shell can run: the shell says so, and the report is
# written directly, status 0.
for missing in "$E2E_DIR/no-such-pager" "$E2E_DIR/report.txt"; do
  in_terminal "PAGER='$missing'" "-q $logs_words"
  [ "$(wait_for_exit_within 20)" = 0 ] || fail "PAGER=$missing: status $(cat "$E2E_STATUS")"
  grep -qF "$missing" run.err || fail "PAGER=$missing: the shell's message: $(cat run.err)"
  expect_screen_contains "$(grep -v '^ *$' report.txt | tail -1 | cut -c1-40)"
done
# The terminal named as a device takes no hardcopy either: the log's bytes would reach it raw.
in_terminal "" "-q -f hardcopy -o /dev/tty CALLERS"
[ "$(wait_for_exit_within 10)" = 2 ] || fail "-f hardcopy -o /dev/tty: status $(cat "$E2E_STATUS")"
grep -qF "logwatchtally: the hardcopy format holds the log's bytes as they are" run.err ||
  fail "-f hardcopy -o /dev/tty: $(cat run.err)"
echo "PASS batch pager"
