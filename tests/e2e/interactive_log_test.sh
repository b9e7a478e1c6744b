#!/usr/bin/env bash
# The interactive report on a log named on the command line, in a terminal: the report on that
# log without CONFIG.LWT and without the first-run dialogue, Esc ending it at once when there is
# no hardcopy destination; --hardcopy asks the question and writes there; a log that cannot be
# opened is named on standard error before the screen is touched.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

"$GENERATOR" --seed 8 --records 500 "$E2E_DIR/board.log" >/dev/null

E2E_ARGS="board.log" start_program
wait_for_text "F1=Page Stats"
expect_screen_contains "Total calls during period"
send_keys Escape
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "Esc without a destination: status $status"
check_terminal_restored
[ "$(ls -A "$E2E_DIR" | grep -v '^\.exit-status$')" = "board.log" ] ||
  fail "files were left: $(ls -A "$E2E_DIR")"
tmux -L "$E2E_SOCKET" kill-server

rm -f "$E2E_STATUS"
E2E_ARGS="--mono --hardcopy report.txt board.log" start_program
wait_for_text "F1=Page Stats"
if screen_with_colours | grep -qE $'\e\\[[0-9;]*44m'; then fail "--mono: the report is blue"; fi
send_keys Escape
wait_for_text "Do you want to output the statistics?"
send_keys Y Enter
[ "$(wait_for_exit)" = 0 ] || fail "the hardcopy session did not end normally"
grep -q "DOWNLOAD FILE STATISTICS" "$E2E_DIR/report.txt" || fail "no hardcopy in report.txt"
tmux -L "$E2E_SOCKET" kill-server

rm -f "$E2E_STATUS"
E2E_ARGS="no-such.log" start_program
status=$(wait_for_exit)
[ "$status" = 1 ] || fail "a missing log: status $status"
expect_screen_contains "logwatchtally: no-such.log: No such file or directory"
check_terminal_restored
echo "PASS interactive report on a named log"
