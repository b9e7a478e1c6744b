#!/usr/bin/env bash
# An error end: CONFIG.LWT names a CALLERS file that is not there. The two lines stay readable
# in the terminal after the program has left it, and the exit status is 1.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

printf '"C","MISSING.LOG","HARDCOPY.TXT"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
start_program
status=$(wait_for_exit)
[ "$status" = 1 ] || fail "exit status $status, expected 1"
wait_for_text "Delete CONFIG.LWT file and rerun the LOGWATCHTALLY"
expect_screen_contains "Configuration named callers file not found, file name=MISSING.LOG"
check_terminal_restored
[ ! -e "$E2E_DIR/HARDCOPY.TXT" ] || fail "a hardcopy was written"
echo "PASS error end"
