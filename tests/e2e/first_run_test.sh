#!/usr/bin/env bash
# The first start in a folder without CONFIG.LWT: the dialogue writes it from the answers, and
# start-up goes on with it (monochrome asked for); then an E answer in another empty folder
# ends the program with status 0 and nothing written.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

"$GENERATOR" --seed 9 --records 300 "$E2E_DIR/BOARD.LOG" >/dev/null
start_program
wait_for_text "LOGWATCHTALLY configuration file not found, one will be created"
wait_for_text "Do you want <C>olor or <M>onochrome or <E>xit program?"
send_keys "Color" Enter
wait_for_text "Reply M,C or E."
send_keys m Enter
wait_for_text "Enter the full name of your callers file?"
send_keys "BOARD.LOG" Enter
wait_for_text "Enter file spec for hardcopy output, i.e., file name or device id?"
send_keys x Enter
wait_for_text "Invalid reply, retry"
send_keys "REPORT.TXT" Enter
wait_for_text "F1=Page Stats"

expected=$(printf '"m","BOARD.LOG","REPORT.TXT"\r\n\x1a' | od -An -tx1)
actual=$(od -An -tx1 < "$E2E_DIR/CONFIG.LWT")
[ "$expected" = "$actual" ] || fail "CONFIG.LWT holds$actual"
# Monochrome: the report screen has no coloured background anywhere.
if screen_with_colours | grep -qE $'\e\\[[0-9;]*4[1-7]m'; then
  fail "the monochrome report shows a coloured background"
fi
send_keys Escape
wait_for_text "Do you want to output the statistics?"
send_keys Enter
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "exit status $status after the dialogue's session"
check_terminal_restored
tmux -L "$E2E_SOCKET" kill-server

# E ends the program at once; nothing is written.
mkdir "$E2E_DIR/empty"
E2E_DIR="$E2E_DIR/empty"
E2E_STATUS="$E2E_DIR/.exit-status"
start_program
wait_for_text "Do you want <C>olor or <M>onochrome or <E>xit program?"
send_keys E Enter
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "exit status $status after E"
check_terminal_restored
[ ! -e "$E2E_DIR/CONFIG.LWT" ] || fail "CONFIG.LWT written after E"
[ "$(ls -A "$E2E_DIR" | grep -v '^.exit-status$' || true)" = "" ] || fail "files left after E"
E2E_DIR=$(dirname "$E2E_DIR")  # the whole scratch folder goes on the way out
echo "PASS first run"
