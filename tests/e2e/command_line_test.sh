#!/usr/bin/env bash
# The command line: --help and --version on standard output with status 0 (1 with a message
# when it cannot be written), any other argument a usage line on standard error with status 2,
# no terminal a one-line message with status 1 and nothing touched; NO_COLOR gives the
# monochrome screen whatever CONFIG.LWT asks.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
cd "$E2E_DIR"

out=$("$BINARY" --help) || fail "--help exit status $?"
grep -q "^Usage: logwatchtally" <<<"$out" || fail "--help: $out"
"$BINARY" --help >help.txt
cmp help.txt "$(dirname "$0")/../golden/help.txt" || fail "--help differs from tests/golden/help.txt"
rm -f help.txt
out=$("$BINARY" --version) || fail "--version exit status $?"
[ "$out" = "logwatchtally 1.0.0" ] || fail "--version: $out"

# Output that cannot be written is an error: status 1 and a message on standard error.
for option in --help --version; do
  set +e
  "$BINARY" "$option" >/dev/full 2>err.txt; status=$?
  set -e
  [ "$status" = 1 ] || fail "$option >/dev/full: status $status"
  grep -q "^logwatchtally: cannot write to standard output" err.txt ||
    fail "$option >/dev/full: $(cat err.txt)"
done
rm -f err.txt

set +e
"$BINARY" --colour >out.txt 2>err.txt; status=$?
set -e
[ "$status" = 2 ] || fail "a wrong argument: status $status"
[ ! -s out.txt ] || fail "a wrong argument wrote to standard output"
grep -q "^Usage: logwatchtally" err.txt || fail "no usage line: $(cat err.txt)"
rm -f out.txt err.txt

# Without a terminal (as under cron): one line, status 1, no CONFIG.LWT asked for or written.
set +e
message=$("$BINARY" </dev/null 2>&1 >/dev/null); status=$?
set -e
[ "$status" = 1 ] || fail "without a terminal: status $status"
[ "$(wc -l <<<"$message")" = 1 ] || fail "without a terminal: $message"
[ -z "$(ls -A "$E2E_DIR")" ] || fail "files were left: $(ls -A "$E2E_DIR")"

# NO_COLOR: a colour CONFIG.LWT, yet no coloured background anywhere on the report.
"$GENERATOR" --seed 2 --records 200 CALLERS >/dev/null
printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > CONFIG.LWT
start_program NO_COLOR=1
wait_for_text "F1=Page Stats"
wait_for_quiet
if screen_with_colours | grep -qE $'\e\\[[0-9;]*4[1-7]m'; then
  fail "NO_COLOR: the report shows a coloured background"
fi
send_keys Escape
wait_for_text "Do you want to output the statistics?"
send_keys Enter
[ "$(wait_for_exit)" = 0 ] || fail "NO_COLOR session did not end normally"
tmux -L "$E2E_SOCKET" kill-server
# And without NO_COLOR the same configuration is blue.
rm -f "$E2E_STATUS"
start_program
wait_for_text "F1=Page Stats"
wait_for_quiet
screen_with_colours | grep -qE $'\e\\[[0-9;]*44m' || fail "the colour report shows no blue"
echo "PASS command line"
