#!/usr/bin/env bash
# A log big enough for counts of 100,000 and more: on the screen such a figure, too wide for its
# "##,###" field, is shown whole and ends in column 52, left of the separator in column 54; the
# hardcopy keeps the line as the template makes it.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"

"$GENERATOR" --seed 7 --records 600000 "$E2E_DIR/CALLERS" >/dev/null
printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$E2E_DIR/CONFIG.LWT"
start_program
wait_for_text "F1=Page Stats"
wait_for_quiet
figure='%1[0-9][0-9],[0-9]{3}'
for row in 10 11; do
  screen_row "$row" | grep -qE "^Total (user )?calls during period +$figure │ " ||
    fail "row $row: [$(screen_row "$row")]"
  line=$(screen_row "$row")
  left=${line%% │*}  # columns 1 to 52, all ASCII
  [ "${#left}" = 52 ] || fail "row $row: the figure does not end in column 52: [$line]"
done
send_keys Escape
wait_for_text "Do you want to output the statistics?"
send_keys Y Enter
status=$(wait_for_exit)
[ "$status" = 0 ] || fail "exit status $status"
check_terminal_restored
grep -aqE "^Total user calls during period {16}$figure"$'\r$' "$E2E_DIR/HARDCOPY.TXT" ||
  fail "the hardcopy line changed: $(grep -a 'Total user calls during period' "$E2E_DIR/HARDCOPY.TXT")"
echo "PASS wide figures"
