#!/usr/bin/env bash
# The first-run dialogue with names typed in a UTF-8 locale: they are stored as typed, so the
# CALLERS file of that name is read and the hardcopy goes to the file of that name; the echo
# shows code page 437 glyphs, and a stand-in for a character without one. In the C locale a
# character it cannot encode is refused, saying so. An answer longer than CONFIG.LWT takes back
# is asked again.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

callers=$'CALL\xc3\x89RS_\xc3\xbc'  # CALLÉRS_ü
hardcopy=$'\xe2\x82\xac\xc5\x82.TXT'  # €ł.TXT
"$GENERATOR" --seed 9 --records 300 "$E2E_DIR/$callers" >/dev/null
start_program
wait_for_text "Do you want <C>olor or <M>onochrome or <E>xit program?"
send_keys C Enter
wait_for_text "Enter the full name of your callers file?"
send_keys -l "$(printf 'c%.0s' $(seq 254))"
send_keys Enter
wait_for_text "Reply longer than 253 bytes, retry"
send_keys -l "$callers"
send_keys Enter
wait_for_text "Enter file spec for hardcopy output, i.e., file name or device id?"
expect_screen_contains "Enter the full name of your callers file? CALLÉRS_ü"
send_keys -l "$hardcopy"
send_keys Enter
wait_for_text "F1=Page Stats"
expected=$(printf '"C","%s","%s"\r\n\x1a' "$callers" "$hardcopy" | od -An -tx1)
actual=$(od -An -tx1 < "$E2E_DIR/CONFIG.LWT")
[ "$expected" = "$actual" ] || fail "CONFIG.LWT holds$actual"
send_keys Escape
wait_for_text "Do you want to output the statistics?"
send_keys Y Enter
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "exit status $status"
check_terminal_restored
head -c 31 "$E2E_DIR/$hardcopy" | grep -q "^RBBS-PC caller statistics from " ||
  fail "no hardcopy in the file of the typed name: $(ls "$E2E_DIR")"
tmux -L "$E2E_SOCKET" kill-server

# The echo, looked at before Enter: É and ü as their glyphs, € and ł as the stand-in.
mkdir "$E2E_DIR/echo"
E2E_STATUS="$E2E_DIR/echo/.exit-status"
E2E_DIR="$E2E_DIR/echo" start_program
wait_for_text "Do you want <C>olor or <M>onochrome or <E>xit program?"
send_keys C Enter
wait_for_text "Enter the full name of your callers file?"
send_keys -l "$callers $hardcopy"
wait_for_text "Enter the full name of your callers file? CALLÉRS_ü ■■.TXT"
send_keys C-c
tmux -L "$E2E_SOCKET" kill-server

# In the C locale a character that has no encoding there is refused.
mkdir "$E2E_DIR/c-locale"
E2E_STATUS="$E2E_DIR/c-locale/.exit-status"
E2E_LANG=C E2E_DIR="$E2E_DIR/c-locale" start_program
wait_for_text "Do you want <C>olor or <M>onochrome or <E>xit program?"
send_keys C Enter
wait_for_text "Enter the full name of your callers file?"
send_keys -l "$callers"
send_keys Enter
wait_for_text "Reply holds a character the locale cannot encode, retry"
send_keys CALLERS Enter
wait_for_text "Enter file spec for hardcopy output, i.e., file name or device id?"
send_keys HARDCOPY.TXT Enter
status=$(wait_for_exit)  # there is no CALLERS file here
[ "$status" = 1 ] || fail "C locale: exit status $status"
expected=$(printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' | od -An -tx1)
actual=$(od -An -tx1 < "$E2E_DIR/c-locale/CONFIG.LWT")
[ "$expected" = "$actual" ] || fail "C locale: CONFIG.LWT holds$actual"
echo "PASS first run names"
