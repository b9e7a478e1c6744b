#!/usr/bin/env bash
# The formats of a batch run, from the installed program, on generated logs: -f hardcopy is byte
# for byte the hardcopy the interactive program writes for the same log (run in tmux at 80x25);
# JSON (valid against doc/report.schema.json), CSV and text hold the figures of that hardcopy and
# of the generator's own account of the log; the bytes of every format are the same with -j 1
# and -j 8, also for a log read in parts; a log holding ESC and other control bytes puts none on standard output in the text
# format; an empty log and one without logon lines are valid reports with zero counts; a log on
# which the interactive program ends with its message is still reported by json, csv and text
# (the message in its notes) and is a failed log in hardcopy.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

# The hardcopy the interactive program writes for a log: CONFIG.LWT names the log and
# HARDCOPY.TXT; Esc, Y and Enter as a user ends the session.
interactive_hardcopy() {
  printf '"C","%s","HARDCOPY.TXT"\r\n\x1a' "$1" >CONFIG.LWT
  rm -f HARDCOPY.TXT "$E2E_STATUS"
  start_program
  wait_for_text "F1=Page Stats"
  send_keys Escape
  wait_for_text "Do you want to output the statistics?"
  send_keys Y
  wait_for_text "Do you want to output the statistics? Y"
  send_keys Enter
  [ "$(wait_for_exit)" = 0 ] || fail "the interactive session on $1 did not end normally"
  tmux -L "$E2E_SOCKET" kill-server
  rm -f CONFIG.LWT
  [ -s HARDCOPY.TXT ] || fail "the interactive session on $1 wrote no hardcopy"
}

# The screen the interactive program ends with on a log, as text.
interactive_error_screen() {  # log, text to wait for
  printf '"C","%s","HARDCOPY.TXT"\r\n\x1a' "$1" >CONFIG.LWT
  rm -f "$E2E_STATUS"
  start_program
  wait_for_text "$2"
  [ "$(wait_for_exit)" = 1 ] || fail "the interactive program on $1 did not end with its error"
  screen_text >"$1.screen"
  tmux -L "$E2E_SOCKET" kill-server
  rm -f CONFIG.LWT
}

generate CALLERS 4242 3000 --distinct-files 80
"$GENERATOR" --seed 4242 --records 3000 --distinct-files 80 --expect /dev/null >CALLERS.expect
generate GARBLED 77 3000 --random-bytes
grep -q $'\e' GARBLED || fail "the generated log holds no ESC"

# The interactive hardcopy and -f hardcopy: the same bytes, to standard output and to -o.
interactive_hardcopy CALLERS
run_lwt -f hardcopy CALLERS
expect_status 0 "-f hardcopy CALLERS"
cmp -s "$OUT" HARDCOPY.TXT || fail "-f hardcopy differs from the interactive hardcopy"
run_lwt -f hardcopy -o paper.prn CALLERS
expect_status 0 "-f hardcopy -o paper.prn"
cmp -s paper.prn HARDCOPY.TXT || fail "-f hardcopy -o differs from the interactive hardcopy"
mv HARDCOPY.TXT CALLERS.hardcopy
interactive_hardcopy GARBLED
run_lwt -f hardcopy GARBLED
cmp -s "$OUT" HARDCOPY.TXT || fail "-f hardcopy of a log with control bytes differs"
mv HARDCOPY.TXT GARBLED.hardcopy

# JSON, CSV and text hold the hardcopy's figures, and the generator's account.
logs=(CALLERS GARBLED)
run_lwt -f json "${logs[@]}"
expect_status 0 "-f json"
cp "$OUT" report.json
check schema "$SCHEMA" report.json
check expect report.json 0 CALLERS.expect
cat CALLERS.hardcopy GARBLED.hardcopy >both.hardcopy
check paper both.hardcopy report.json
run_lwt -f csv "${logs[@]}"
expect_status 0 "-f csv"
cp "$OUT" summary.csv
run_lwt -f csv --table downloads "${logs[@]}"
expect_status 0 "-f csv --table downloads"
cp "$OUT" downloads.csv
check csv summary.csv downloads.csv report.json
run_lwt -f text CALLERS GARBLED
expect_status 0 "-f text"
check text "$OUT" both.hardcopy
# Not a byte of a log's control codes in the text: no ESC, no C0 but LF, no DEL.
if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$OUT"; then
  fail "the text report holds a control byte"
fi
# The control bytes of the log's names stand in the JSON strings as \u00XX (Python's reader
# refuses a raw one), and none is raw anywhere in the document.
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' report.json && fail "the JSON report holds a raw control byte"
grep -qE '\\u00[01][0-9a-f]' report.json || fail "no control byte of the log escaped in the JSON"

# The same bytes in every format whatever the number of jobs, with archives, a failure and the
# combined report among the logs.
gzip -c CALLERS >CALLERS.gz
zip -q logs.zip CALLERS GARBLED
tar czf logs.tar.gz GARBLED CALLERS
many=(CALLERS logs.zip missing GARBLED CALLERS.gz logs.tar.gz CALLERS)
for format in json csv "csv --table downloads" text hardcopy; do
  for jobs in 1 8; do
    # shellcheck disable=SC2086
    run_lwt -f $format -j "$jobs" --combined "${many[@]}"
    expect_status 1 "-f $format -j $jobs with a missing log"
    cp "$OUT" "jobs-$jobs.${format// /-}"
  done
  cmp -s "jobs-1.${format// /-}" "jobs-8.${format// /-}" || fail "-f $format: -j 1 and -j 8 differ"
  [ -s "jobs-1.${format// /-}" ] || fail "-f $format: no output"
done
check paper jobs-1.hardcopy jobs-8.json
check combined jobs-8.json

# A log large enough to be read in parts by every job, its connect time past 2^24 seconds (where
# single precision rounds the sum): the same bytes with -j 1 (one scan) and -j 8 (parts joined).
generate MONTH 1985 3000
for _ in $(seq 1 30); do cat MONTH; done >LARGE
for format in json text; do
  for jobs in 1 8; do
    run_lwt -f $format -j "$jobs" LARGE
    expect_status 0 "-f $format -j $jobs of the large log"
    cp "$OUT" "large-$jobs.$format"
  done
  cmp -s "large-1.$format" "large-8.$format" || fail "-f $format: the large log differs with -j 8"
done

# An empty log and one without a logon line (empty records only): valid reports with zero counts;
# the one that is not empty holds no CALLERS line, and standard error says so (unless -q).
: >EMPTY
head -c 6400 /dev/zero >BLANKS
run_lwt -f json EMPTY BLANKS
expect_status 0 "-f json EMPTY BLANKS"
cp "$OUT" zero.json
check schema "$SCHEMA" zero.json
check zero zero.json
for format in text csv hardcopy; do
  run_lwt -f "$format" EMPTY BLANKS
  expect_status 0 "-f $format EMPTY BLANKS"
  expect_errors "logwatchtally: BLANKS: no record looks like a CALLERS line"
  run_lwt -q -f "$format" EMPTY BLANKS
  [ ! -s "$ERR" ] || fail "-q -f $format EMPTY BLANKS: $(cat "$ERR")"
done
interactive_hardcopy BLANKS
run_lwt -f hardcopy BLANKS
cmp -s "$OUT" HARDCOPY.TXT || fail "-f hardcopy of a log without logon differs from the interactive"

# A date the calendar cannot compute with (month 14): json, csv and text report the log with the
# figures that could not be computed as null and the interactive program's message in the notes;
# hardcopy, which the interactive program does not write, counts it as a failed log.
/usr/bin/python3 - <<'EOF'
log = open("CALLERS", "rb").read()
at = log.rindex(b" on at ") + len(b" on at ")  # the month of the last logon
open("MONTH14", "wb").write(log[:at] + b"14" + log[at + 2:])
EOF
interactive_error_screen MONTH14 "occured at line"
message=$(grep -o 'Error .* occured at line .*[0-9]' MONTH14.screen | head -1)
[ -n "$message" ] || fail "no error message on the interactive screen: $(cat MONTH14.screen)"
run_lwt -f json MONTH14 CALLERS
expect_status 0 "-f json MONTH14"
cp "$OUT" month14.json
check schema "$SCHEMA" month14.json
/usr/bin/python3 - month14.json "$message" <<'EOF' || fail "MONTH14 in JSON"
import json, sys
log = json.load(open(sys.argv[1]))["logs"][0]
assert log["utilisation_text"] is None and log["elapsed_minutes"] is None, log
assert any(note.startswith(sys.argv[2]) for note in log["notes"]), (sys.argv[2], log["notes"])
EOF
for format in text csv; do
  run_lwt -f "$format" MONTH14
  expect_status 0 "-f $format MONTH14"
done
run_lwt -f hardcopy MONTH14 CALLERS
expect_status 1 "-f hardcopy MONTH14 CALLERS"
cmp -s "$OUT" CALLERS.hardcopy || fail "-f hardcopy MONTH14 CALLERS: not just the hardcopy of CALLERS"
grep -qF "logwatchtally: MONTH14: $message" "$ERR" || fail "-f hardcopy MONTH14: $(cat "$ERR")"

# More than 500 different names: the interactive program ends with its message, hardcopy fails
# the log with it, JSON lists every name and says so in a note.
generate MANY 5 4000 --overflow
interactive_error_screen MANY "More than 500 different download files found"
run_lwt -f hardcopy MANY CALLERS
expect_status 1 "-f hardcopy MANY"
cmp -s "$OUT" CALLERS.hardcopy || fail "-f hardcopy MANY CALLERS: not just the hardcopy of CALLERS"
expect_errors "logwatchtally: MANY: More than 500 different download files found"
run_lwt -f json MANY
expect_status 0 "-f json MANY"
/usr/bin/python3 - "$OUT" <<'EOF' || fail "MANY in JSON"
import json, sys
log = json.load(open(sys.argv[1]))["logs"][0]
assert log["counters"]["distinct_files"] == len(log["downloads"]) > 500, log["counters"]
assert any("more than the 500" in note for note in log["notes"]), log["notes"]
EOF
echo "PASS batch formats"
