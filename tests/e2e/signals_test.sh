#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP while the pager waits: the terminal is restored and the status
# tells the signal. A terminal made too small shows a notice, and the report is back intact
# when it is made large enough again.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

"$GENERATOR" --seed 3 --records 400 "$E2E_DIR/CALLERS" >/dev/null
printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"

start_program
wait_for_text "F1=Page Stats"
wait_for_quiet
report=$(screen_text)
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 60 -y 20
wait_for_text "80x25"
tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 25
wait_for_text "F1=Page Stats"
wait_for_quiet
[ "$(screen_text)" = "$report" ] || fail "the report changed across the resize"
send_keys C-c
status=$(wait_for_exit)
[ "$status" = 130 ] || fail "exit status $status after Ctrl-C, expected 130"
check_terminal_restored
tmux -L "$E2E_SOCKET" kill-server

for signal in TERM HUP; do
  rm -f "$E2E_STATUS"
  start_program
  wait_for_text "F1=Page Stats"
  shell_pid=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_pid}')
  pid=$(pgrep -P "$shell_pid" || true)
  [ -n "$pid" ] || fail "no process found"
  kill -s "$signal" "$pid"
  status=$(wait_for_exit)
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "exit status $status after SIG$signal, expected $expected"
  check_terminal_restored
  tmux -L "$E2E_SOCKET" kill-server
done
echo "PASS signals"
