#!/usr/bin/env bash
# The board bulletin as a caller sees it: a hand-made log to -o BULLETIN.ANS (the format by the
# name's extension, in any case) and to -f bulletin --ascii, the bytes decoded from code page 437
# (ESC, CR and LF kept; the final 0x1A, where a board stops showing the file, taken off) and shown
# by tmux at 80x24, the screen's text and colours compared with their golden files. A caller named
# with escape sequences and a file name with ESC show dots, René keeps his É.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
: "$GENERATOR"
GOLDEN="$(cd "$(dirname "$0")/../golden" && pwd)"
COLOURS="$(cd "$(dirname "$0")" && pwd)/screen_colours.py"
cd "$E2E_DIR"
export LC_ALL=C  # printf pads by bytes

ESC=$'\e'
record() { printf '%-64s' "$1"; }
logon() { printf '%-120s%s' "$1" "${2:-00:10:00}"; }
# A caller's call on a date at a time and the files downloaded in it.
call() {
  local date=$1 time=$2 name=$3 file
  shift 3
  logon "$name on at $date, $time from FAIRFAX, VA, 1200 BAUD, NO PARITY, 8 DATA BITS, 1 STOP BIT"
  for file in "$@"; do record "     C:$file Downloaded at $time using X"; done
}
EVIL="EVIL$ESC[2J$ESC[31mHAX"
BAD="$ESC[5mBAD.ZIP"
RENE=$'REN\x90 DUBOIS'
{
  call 01-06-86 "12:05 AM" "JOHN SMITH" TREK.COM
  call 01-06-86 "08:30 AM" "MARY JONES" PKZ110.EXE TREK.COM
  call 01-06-86 "12:30 PM" "$RENE" QMODEM.ZIP
  record "     C:GAMES.ZIP >> uploaded << at 12:40 PM using X"
  call 01-06-86 "07:45 PM" "$EVIL" "$BAD"
  call 01-06-86 "09:10 PM" "JOHN SMITH" TREK.COM CHESS.ARC
  call 01-07-86 "09:40 PM" "BOB WHITE" GIF.LBR
  call 01-07-86 "09:55 PM" "MARY JONES" TREK.COM
  logon "SYSOP on at 01-07-86, 10:20 PM from REMOTE, 1200 BAUD, NO PARITY, 8 DATA BITS, 1 STOP BIT"
  call 01-08-86 "08:05 PM" "ALICE BROWN" DOOM.ZIP TREK.COM
  call 01-08-86 "09:00 PM" "JOHN SMITH" PKZ110.EXE
  call 01-08-86 "11:59 PM" "$EVIL" QMODEM.ZIP "$BAD"
  call 01-09-86 "09:30 PM" "JOHN SMITH" TREK.COM
  call 01-09-86 "10:15 PM" "MARY JONES" CHESS.ARC
  call 01-09-86 "11:00 PM" "$RENE"
} >CALLERS
[ $(($(wc -c <CALLERS) % 64)) = 0 ] || fail "the hand-made log is not whole records"

"$BINARY" -q -o BULLETIN.ANS CALLERS || fail "-o BULLETIN.ANS: exit status $?"
"$BINARY" -q -f bulletin CALLERS >stdout.ans || fail "-f bulletin: exit status $?"
cmp -s BULLETIN.ANS stdout.ans || fail "the bulletin on standard output differs from -o's"
"$BINARY" -q -f bulletin --ascii -o ascii.out CALLERS || fail "--ascii: exit status $?"

# The bytes of a bulletin: 23 lines ended by CR LF and one 0x1A, the last byte.
check_bytes() {
  local file=$1
  [ "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' ')" = 1a ] || fail "$file does not end with 0x1A"
  [ "$(tr -cd '\032' <"$file" | wc -c)" = 1 ] || fail "$file holds more than one 0x1A"
  [ "$(tr -cd '\n' <"$file" | wc -c)" = 23 ] || fail "$file is not 23 lines"
  [ "$(tr -cd '\r' <"$file" | wc -c)" = 23 ] || fail "$file has a line end that is not CR LF"
}
check_bytes BULLETIN.ANS
check_bytes ascii.out

# Two logs and the combined: three screens one after another, one 0x1A; the options reach them.
"$BINARY" -q -f bulletin --no-names --top 3 --until 1986-01-07 --combined CALLERS CALLERS \
  >several.ans || fail "several logs: exit status $?"
[ "$(tr -cd '\n' <several.ans | wc -c)" = 69 ] || fail "several logs are not three screens"
[ "$(tr -cd '\032' <several.ans | wc -c)" = 1 ] || fail "several logs hold more than one 0x1A"
sed $'s/\e\\[[0-9;]*m//g' several.ans >several.txt  # the colours taken out
[ "$(grep -c "Caller statistics .* CALLERS " several.txt)" = 2 ] || fail "not two screens of CALLERS"
grep -q "Caller statistics .* All logs together " several.txt || fail "no combined screen"
[ "$(grep -c "Sessions logged to 1986-01-07 only" several.txt)" = 3 ] || fail "the dates not shown"
! grep -q -e "JOHN SMITH" -e "Top callers" several.txt || fail "--no-names shows a caller"
[ "$(grep -c "^  3\. " several.txt)" = 3 ] || fail "--top 3 does not show three files"
! grep -q "^  4\. " several.txt || fail "--top 3 shows a fourth file"
if LC_ALL=C grep -q $'[\x80-\xff\e]' ascii.out; then fail "--ascii holds ESC or a byte from 0x80"; fi

# Shows a bulletin's bytes in a fresh tmux at 80x24, decoded from code page 437.
show_bulletin() {
  head -c -1 "$1" | iconv -f CP437 -t UTF-8 >shown.txt || fail "$1 does not decode as CP437"
  E2E_SOCKET="lwt-e2e-$$-$RANDOM-${#E2E_SOCKETS[@]}"
  E2E_SOCKETS+=("$E2E_SOCKET")
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s e2e -x 80 -y 24 -c "$E2E_DIR" \
    "env LANG=C.UTF-8 cat shown.txt; exec sleep 300"
  tmux -L "$E2E_SOCKET" set-option -t e2e status off >/dev/null
  tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 24 >/dev/null 2>&1 || true
  wait_for_text "Top files"
  wait_for_quiet
  [ "$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_width}x#{pane_height}')" = 80x24 ] ||
    fail "the pane is not 80x24"
}

# The screen against its golden file; on a difference, the difference.
expect_golden() {
  local name=$1 actual=$2
  diff -u "$GOLDEN/$name" "$actual" >golden.diff || fail "$name differs: $(cat golden.diff)"
}

show_bulletin BULLETIN.ANS
# What the terminal ran into, apart from what it shows: CR LF only, nothing scrolled away.
[ "$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{history_size}')" = 0 ] ||
  fail "the bulletin scrolled the 80x24 screen"
screen_text >screen.txt
expect_golden bulletin_screen.txt screen.txt
screen_with_colours | /usr/bin/python3 "$COLOURS" >colours.txt || fail "colours: $(cat colours.txt)"
expect_golden bulletin_screen_colours.txt colours.txt
tmux -L "$E2E_SOCKET" kill-server

show_bulletin ascii.out
[ "$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{history_size}')" = 0 ] ||
  fail "the ASCII bulletin scrolled the 80x24 screen"
screen_text >ascii-screen.txt
expect_golden bulletin_ascii_screen.txt ascii-screen.txt
# No colour anywhere: every run white on black.
screen_with_colours | /usr/bin/python3 "$COLOURS" >ascii-colours.txt || fail "ASCII colours"
if grep -vE '^row [0-9]+:( [0-9]+-[0-9]+ 7/0,?)*$' ascii-colours.txt; then
  fail "the ASCII bulletin shows colour"
fi
echo "PASS bulletin screen"
