#!/usr/bin/env bash
# A session answered N at the output question: nothing is written, the log is unchanged, the
# program ends normally with the terminal restored.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

"$GENERATOR" --seed 5 --records 800 "$E2E_DIR/CALLERS" >/dev/null
before=$(sha256sum < "$E2E_DIR/CALLERS")
printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
start_program
wait_for_text "F1=Page Stats"
send_keys Escape
wait_for_text "Do you want to output the statistics?"
send_keys n Enter
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "exit status $status, expected 0"
check_terminal_restored
[ ! -e "$E2E_DIR/HARDCOPY.TXT" ] || fail "a hardcopy was written after N"
[ "$(sha256sum < "$E2E_DIR/CALLERS")" = "$before" ] || fail "the log changed"
echo "PASS answer no"
