#!/usr/bin/env bash
# The interactive report on a compressed log or an archive, in a terminal at 80x25: read as a
# batch run reads it (a gzipped log, a zip with one CALLERS member, a CONFIG.LWT naming a gzipped
# log give the report of the plain log); an archive with several matching members is a usage
# error naming them; a large member shows "Expanding the compressed CALLERS file" on row 25
# while it expands.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

"$GENERATOR" --seed 8 --records 500 "$E2E_DIR/CALLERS" >/dev/null
(cd "$E2E_DIR" && echo "not a log" >README && gzip -k CALLERS && zip -q logs.zip README CALLERS &&
  cp CALLERS CALLERS.2 && zip -q two.zip CALLERS CALLERS.2)

# The first report page of a run (Esc then ends it; a run with CONFIG.LWT answers N).
report_page() {
  rm -f "$E2E_STATUS"
  start_program
  wait_for_text "F1=Page Stats"
  wait_for_quiet
  screen_text
  send_keys Escape
  if [ -e "$E2E_DIR/CONFIG.LWT" ]; then
    wait_for_text "Do you want to output the statistics?"
    send_keys N Enter
  fi
  [ "$(wait_for_exit)" = 0 ] || fail "the report on ${E2E_ARGS:-CONFIG.LWT} did not end normally"
  tmux -L "$E2E_SOCKET" kill-server
}

plain=$(E2E_ARGS=CALLERS report_page)
grep -q "Total calls during period" <<<"$plain" || fail "no report on the plain log: $plain"
for log in CALLERS.gz logs.zip; do
  page=$(E2E_ARGS=$log report_page)
  [ "$page" = "$plain" ] || fail "$log: $(diff <(echo "$plain") <(echo "$page") | head -5 | tr '\n' '|')"
done
printf '"C","CALLERS.gz","LPT1:"\r\n\x1a' >"$E2E_DIR/CONFIG.LWT"
page=$(E2E_ARGS= report_page)
[ "$page" = "$plain" ] || fail "CONFIG.LWT naming CALLERS.gz: $(diff <(echo "$plain") <(echo "$page") | head -5 | tr '\n' '|')"
rm "$E2E_DIR/CONFIG.LWT"

# Two members match: a usage error, status 2, naming them.
rm -f "$E2E_STATUS"
E2E_ARGS=two.zip start_program
[ "$(wait_for_exit)" = 2 ] || fail "two.zip: status $(cat "$E2E_STATUS")"
check_terminal_restored
expect_screen_contains "logwatchtally: two.zip: 2 members match [Cc][Aa][Ll][Ll][Ee][Rr][Ss]*, and the r"
expect_screen_contains "eport reads one: two.zip!CALLERS, two.zip!CALLERS.2"
expect_screen_contains "Usage: logwatchtally [OPTION]... [LOG]..."
tmux -L "$E2E_SOCKET" kill-server

# A member of 1 GiB: past 256 MiB it goes on in an unlinked temporary file, so when the program
# holds one it is expanding, and stopped there it shows the notice on row 25.
zeros_gz 1024 "$E2E_DIR/BIG.gz"
rm -f "$E2E_STATUS"
E2E_ARGS=BIG.gz start_program "TMPDIR='$E2E_DIR'"
pid=$(program_pid)
expanding() { ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$E2E_DIR/.*(deleted)"; }
tries=0
until expanding; do
  tries=$((tries + 1))
  [ "$tries" -gt 500 ] && fail "the member was never expanding in a temporary file"
  sleep 0.01
done
kill -STOP "$pid"
wait_for_text "Expanding the compressed CALLERS file, "
row=$(screen_row 25)
[[ "$row" =~ ^\ {12}Expanding\ the\ compressed\ CALLERS\ file,\ [0-9]+\ MiB\ so\ far\ *$ ]] ||
  { kill -CONT "$pid"; fail "row 25 while expanding: [$row]"; }
kill -CONT "$pid"
wait_for_text "F1=Page Stats"
send_keys Escape
[ "$(wait_for_exit)" = 0 ] || fail "the report on BIG.gz did not end normally"
echo "PASS interactive report on a compressed log"
