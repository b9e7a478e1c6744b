#!/usr/bin/env bash
# A whole session on a generated log: F1, F1, PgDn, End, Home, PgUp, Esc, Y and Enter. The
# screen after each key is compared with tests/golden/e2e_session_screens.txt and the hardcopy
# byte for byte with tests/golden/e2e_session_hardcopy.txt. A difference leaves the actual files
# in the build folder's golden-actual/ for review.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
golden="$(cd "$(dirname "$0")/../golden" && pwd)"
actual_dir="$(dirname "$BINARY")/../golden-actual"

"$GENERATOR" --seed 1234 --records 2500 --distinct-files 60 "$E2E_DIR/CALLERS" >/dev/null
printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
screens="$E2E_DIR/.screens"

snapshot() {  # a heading line, then the 25 rows as the terminal shows them
  wait_for_quiet
  { echo "=== after $1"; screen_text; } >> "$screens"
}

start_program
wait_for_text "F1=Page Stats"
snapshot "start"
for key in F1 F1 PgDn End Home PgUp; do
  send_keys "$key"
  snapshot "$key"
done
send_keys Escape
wait_for_text "Do you want to output the statistics?"
snapshot "Esc"
send_keys Y
snapshot "Y"
send_keys Enter
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "exit status $status"
check_terminal_restored

compare() {  # golden name, actual file
  if ! cmp -s "$golden/$1" "$2"; then
    mkdir -p "$actual_dir"
    cp "$2" "$actual_dir/$1"
    diff <(od -c "$golden/$1" 2>/dev/null) <(od -c "$2") | head -20 >&2 || true
    fail "$1 differs (actual in $actual_dir/$1)"
  fi
}
compare e2e_session_screens.txt "$screens"
compare e2e_session_hardcopy.txt "$E2E_DIR/HARDCOPY.TXT"
echo "PASS whole session"
