#!/usr/bin/env bash
# The same session in terminals of 256, 8 and no colours, in UTF-8 and in the C locale; and a
# log whose records hold escape sequences and control bytes: they are shown as glyphs in the
# error message, never obeyed by the terminal. The first report page of vt100 and of the C
# locale is compared with its golden files, text and looks (tests/e2e/screen_colours.py --cells).
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
GOLDEN="$(cd "$(dirname "$0")/../golden" && pwd)"
COLOURS="$(cd "$(dirname "$0")" && pwd)/screen_colours.py"

# vt100 has no colours: the monochrome look, a coloured background in reverse and bright as bold.
# The C locale has no UTF-8: the lines are drawn in the terminal's alternate character set,
# which tmux's capture shows as the DEC letters (q ─, x │, w ┬, v ┴), each cell marked +acs in
# the looks. vt100 in the C locale has both; its text is the C locale's.
declare -A text_golden=([vt100:C.UTF-8]=terminal_vt100_screen.txt
  [xterm-256color:C]=terminal_c_locale_screen.txt [vt100:C]=terminal_c_locale_screen.txt)
declare -A looks_golden=([vt100:C.UTF-8]=terminal_vt100_looks.txt
  [xterm-256color:C]=terminal_c_locale_colours.txt)
expect_golden() {  # golden name, actual file
  diff -u "$GOLDEN/$1" "$2" >"$E2E_DIR/golden.diff" ||
    fail "$1 differs in $combination: $(cat "$E2E_DIR/golden.diff")"
}

"$GENERATOR" --seed 8 --records 300 "$E2E_DIR/CALLERS" >/dev/null
printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
for combination in xterm-256color:C.UTF-8 xterm:C.UTF-8 vt100:C.UTF-8 xterm-256color:C vt100:C; do
  rm -f "$E2E_STATUS"
  E2E_TERM=${combination%%:*} E2E_LANG=${combination##*:}
  start_program
  wait_for_text "F1=Page Stats  Esc=END/Print  Home=Top  End=Bottom  PgUp=Prev Pg  PgDn=Next Pg"
  expect_screen_contains "Communications Statistics:"
  if [ -n "${text_golden[$combination]:-}" ]; then
    wait_for_quiet
    screen_text >"$E2E_DIR/screen.txt"
    expect_golden "${text_golden[$combination]}" "$E2E_DIR/screen.txt"
  fi
  if [ -n "${looks_golden[$combination]:-}" ]; then
    tmux -L "$E2E_SOCKET" capture-pane -p -e -N -t e2e |
      /usr/bin/python3 "$COLOURS" --cells >"$E2E_DIR/looks.txt" ||
      fail "$combination: the looks: $(cat "$E2E_DIR/looks.txt")"
    expect_golden "${looks_golden[$combination]}" "$E2E_DIR/looks.txt"
  fi
  send_keys F1
  wait_for_text "System Control Statistics:"
  send_keys Escape
  wait_for_text "Do you want to output the statistics?"
  send_keys N Enter
  status=$(wait_for_exit)
  [ "$status" = 0 ] || fail "$combination: exit status $status"
  check_terminal_restored
  tmux -L "$E2E_SOCKET" kill-server
done

# The oldest logon line carries ESC [2J (clear screen), ESC ]0; (window title), BEL and CR;
# the most recent one a month of 14, so the program ends with error 4 and prints the oldest
# pair in its REC= line.
E2E_TERM=xterm-256color E2E_LANG=C.UTF-8
rm -f "$E2E_STATUS"
python3 - "$E2E_DIR/CALLERS" <<'PY'
import sys
def pair(text):
    return text.ljust(120).encode('latin-1')[:120] + b'00:05:00'
oldest = 'EVIL\x1b[2J\x1b]0;pwned\x07\r USER on at 01-02-86, 10:00 AM from SOMEWHERE, TX, 1200 BAUD, N,8,1'
newest = 'JOE USER on at 14-02-86, 11:00 AM from SPRINGFIELD, IL, 1200 BAUD, N,8,1'
open(sys.argv[1], 'wb').write(pair(oldest) + pair(newest))
PY
start_program
status=$(wait_for_exit)
[ "$status" = 1 ] || fail "hostile log: exit status $status"
wait_for_text "Error  4  occured at line  2700"
expect_screen_contains "REC=EVIL←[2J←]0;pwned•♪ USER on at 01-02-86"
check_terminal_restored
title=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_title}')
[ "$title" != "pwned" ] || fail "the log set the window title"
echo "PASS terminals"
