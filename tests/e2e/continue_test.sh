#!/usr/bin/env bash
# Stopped with SIGSTOP and continued: the program sets its terminal modes again and redraws the
# whole screen at once, without waiting for a key, whatever was done to the terminal meanwhile;
# in the pager, and while the hardcopy waits for the reader of a FIFO. At its end the terminal is
# as it was before the program ran.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

"$GENERATOR" --seed 5 --records 500 "$E2E_DIR/CALLERS" >/dev/null
mkfifo "$E2E_DIR/pipe"
printf '"C","CALLERS","pipe"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"

# Waits (at most 2 s) until the screen is the given one again.
wait_for_screen() {
  local expected=$1 tries=0
  until [ "$(screen_text)" = "$expected" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 40 ] && fail "the screen was not redrawn after SIGCONT"
    sleep 0.05
  done
}

# Stops the program, puts the terminal in other modes with other text on it, continues it, and
# expects the screen and the modes of before.
stop_meddle_continue() {
  local pid=$1 tty screen modes
  tty=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_tty}')
  wait_for_quiet
  screen=$(screen_text)
  modes=$(tty_modes)
  kill -s STOP "$pid"
  stty -F "$tty" sane
  printf '\033[H\033[2Jwritten while stopped\r\n' > "$tty"
  wait_for_text "written while stopped"
  kill -s CONT "$pid"
  wait_for_screen "$screen"
  [ "$(tty_modes)" = "$modes" ] || fail "terminal modes not set again after SIGCONT"
}

start_program_held
modes_before=$(tty_modes)
release_program
pid=$(program_pid)
wait_for_text "F1=Page Stats"
stop_meddle_continue "$pid"
# The keys still work.
send_keys F1
wait_for_text "Total system utilization time"
send_keys Escape
wait_for_text "Do you want to output the statistics?"
send_keys Y Enter
wait_for_text "Statistical data being routed to pipe"
stop_meddle_continue "$pid"
cat "$E2E_DIR/pipe" > "$E2E_DIR/.from-pipe"
status=$(wait_for_exit_within 2)
[ "$status" = 0 ] || fail "exit status $status"
check_terminal_restored
[ "$(tty_modes)" = "$modes_before" ] || fail "terminal modes changed at the end"
grep -q "DOWNLOAD FILE STATISTICS" "$E2E_DIR/.from-pipe" || fail "the FIFO's reader got no hardcopy"
echo "PASS continue"
