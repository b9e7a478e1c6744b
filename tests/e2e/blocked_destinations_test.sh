#!/usr/bin/env bash
# SIGINT (Ctrl-C), SIGTERM and SIGHUP end the program within 2 seconds, with status 128 + n, the
# terminal as it was before the program ran and nothing half-written left, while it waits on
# something that does not move: a FIFO as hardcopy destination that nobody reads, a terminal
# whose output Ctrl-S has suspended in the middle of the scan, a print spooler that never reads
# or never ends (it is ended too, and has printed nothing), and a serial port held back by flow
# control (a pane of its own stands in for the port, named by LOGWATCHTALLY_COM1).
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

"$GENERATOR" --seed 7 --records 400 "$E2E_DIR/CALLERS" >/dev/null

# Sends the signal: Ctrl-C typed for INT, kill for the others.
send_signal() {
  local signal=$1 pid=$2
  if [ "$signal" = INT ]; then send_keys C-c; else kill -s "$signal" "$pid"; fi
}

# The files of the test folder, hidden ones aside, with their kinds.
folder_listing() { (cd "$E2E_DIR" && find . -mindepth 1 -maxdepth 1 ! -name '.*' -printf '%f %y\n' | sort); }

# Runs the program, with the given environment, up to the yes to the hardcopy question. The
# command in before_release, when set, runs once the terminal is there.
run_to_hardcopy() {
  start_program_held "$@"
  ${before_release:-}
  modes_before=$(tty_modes)
  release_program
  pid=$(program_pid)
  wait_for_text "F1=Page Stats"
  send_keys Escape
  wait_for_text "Do you want to output the statistics?"
  send_keys Y Enter
}

# ---- a FIFO that nobody reads: the program waits for a reader ----
mkfifo "$E2E_DIR/pipe"
printf '"C","CALLERS","pipe"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
listing=$(folder_listing)
for signal in INT TERM HUP; do
  run_to_hardcopy
  wait_for_text "Statistical data being routed to pipe"
  wait_for_quiet
  [ ! -s "$E2E_STATUS" ] || fail "the program ended before SIG$signal: $(cat "$E2E_STATUS")"
  send_signal "$signal" "$pid"
  expect_ended_by "$signal" "$modes_before"
  [ "$(folder_listing)" = "$listing" ] || fail "files changed after SIG$signal: $(folder_listing)"
  tmux -L "$E2E_SOCKET" kill-server
done

# A reader that comes later gets the whole hardcopy.
run_to_hardcopy
wait_for_text "Statistical data being routed to pipe"
wait_for_quiet
cat "$E2E_DIR/pipe" > "$E2E_DIR/.from-pipe"
status=$(wait_for_exit_within 2)
[ "$status" = 0 ] || fail "exit status $status after the FIFO was read"
grep -q "DOWNLOAD FILE STATISTICS" "$E2E_DIR/.from-pipe" || fail "the FIFO's reader got no hardcopy"
[ "$(tail -c 1 "$E2E_DIR/.from-pipe" | od -An -tx1 | tr -d ' ')" = 1a ] || fail "no end-of-file byte"
tmux -L "$E2E_SOCKET" kill-server
rm "$E2E_DIR/pipe"

# ---- output suspended by Ctrl-S during the scan ----
# A log whose scan lasts: a hole of empty records in front of the generated ones.
truncate -s 2G "$E2E_DIR/BIG"
cat "$E2E_DIR/CALLERS" >> "$E2E_DIR/BIG"
printf '"C","BIG","HARDCOPY.TXT"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
for signal in INT TERM HUP; do
  start_program_held
  modes_before=$(tty_modes)
  release_program
  pid=$(program_pid)
  wait_for_text "Reading CALLERS file backwards, current record #"
  send_keys C-s
  wait_for_quiet
  screen_text | grep -qF "F1=Page Stats" && fail "the scan was over before Ctrl-S"
  [ ! -s "$E2E_STATUS" ] || fail "the program ended before SIG$signal: $(cat "$E2E_STATUS")"
  # From outside: a typed Ctrl-C would resume the output itself.
  kill -s "$signal" "$pid"
  expect_ended_by "$signal" "$modes_before"
  [ ! -e "$E2E_DIR/HARDCOPY.TXT" ] || fail "a hardcopy was written"
  tmux -L "$E2E_SOCKET" kill-server
done
rm "$E2E_DIR/BIG"

# ---- a print spooler that never reads, or never ends ----
mkdir "$E2E_DIR/bin"
cp "$(dirname "$0")/../support/fake_lp.sh" "$E2E_DIR/bin/lp"
chmod +x "$E2E_DIR/bin/lp"
printf '"C","CALLERS","LPT1:"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
for stall in reading ending; do
  for signal in INT TERM HUP; do
    rm -f "$E2E_DIR"/lp.*
    run_to_hardcopy "PATH='$E2E_DIR/bin'" "FAKE_LP_RECORD='$E2E_DIR/lp'" "FAKE_LP_STALL=$stall"
    wait_for_text "Statistical data being routed to LPT1:"
    # The spooler has read what it will read and waits.
    tries=0
    until [ -s "$E2E_DIR/lp.pid" ] && [ "$(cat "/proc/$(cat "$E2E_DIR/lp.pid")/comm" 2>/dev/null)" = sleep ]; do
      tries=$((tries + 1))
      [ "$tries" -gt 200 ] && fail "the spooler did not start"
      sleep 0.05
    done
    spooler=$(cat "$E2E_DIR/lp.pid")
    wait_for_quiet
    [ ! -s "$E2E_STATUS" ] || fail "the program ended before SIG$signal ($stall): $(cat "$E2E_STATUS")"
    send_signal "$signal" "$pid"
    expect_ended_by "$signal" "$modes_before"
    ! kill -0 "$spooler" 2>/dev/null || fail "the spooler still runs after SIG$signal ($stall)"
    [ ! -e "$E2E_DIR/lp.done" ] || fail "the spooler finished its job after SIG$signal ($stall)"
    if [ "$stall" = ending ]; then
      grep -q "DOWNLOAD FILE STATISTICS" "$E2E_DIR/lp.input" || fail "the spooler read no hardcopy"
    fi
    tmux -L "$E2E_SOCKET" kill-server
  done
done

# ---- a serial port under flow control ----
printf '"C","CALLERS","COM1:"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
port_pane() { tmux -L "$E2E_SOCKET" "$1" -t port "${@:2}"; }
open_port() {
  tmux -L "$E2E_SOCKET" new-session -d -s port -x 80 -y 25 "exec sleep 1000000"
  port_pane display-message -p '#{pane_tty}' > "$E2E_DIR/.port"
  # Ctrl-S on the port's own terminal: its output is held back as flow control holds a port.
  [ "$signal" = none ] || port_pane send-keys C-s
}
before_release=open_port
for signal in none INT TERM HUP; do
  run_to_hardcopy "LOGWATCHTALLY_COM1=\$(cat '$E2E_DIR/.port')"
  if [ "$signal" = none ]; then
    status=$(wait_for_exit_within 2)
    [ "$status" = 0 ] || fail "exit status $status after the hardcopy to the port"
    port_pane capture-pane -p -S - | grep -q "DOWNLOAD FILE STATISTICS" || fail "nothing came out of the port"
  else
    wait_for_text "Statistical data being routed to COM1:"
    wait_for_quiet
    [ ! -s "$E2E_STATUS" ] || fail "the program ended before SIG$signal: $(cat "$E2E_STATUS")"
    send_signal "$signal" "$pid"
    expect_ended_by "$signal" "$modes_before"
  fi
  tmux -L "$E2E_SOCKET" kill-server
done
echo "PASS blocked destinations"
