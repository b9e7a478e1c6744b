#!/usr/bin/env bash
# The batch command line as a script uses it, with the installed program: --help and --version;
# every option of --help has its section in the installed man page; the format from the name of
# -o, and -f needed for any other name; usage errors (status 2, the message, the usage line,
# nothing on standard output, nothing written); hardcopy refused on a terminal (tmux at 80x25);
# on a terminal, one log and no batch option is the interactive report, anything else a batch
# run; nothing read from standard input unless a LOG is '-'.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate CALLERS 51 2000
generate CALLERS.2 52 1500

# --version: the project's version; --help: the usage line first, status 0, nothing on stderr.
version=$(sed -n 's/^project(logwatchtally VERSION \([0-9.]*\).*/\1/p' "$E2E_SOURCE/CMakeLists.txt")
run_lwt --version
expect_status 0 --version
[ "$(cat "$OUT")" = "logwatchtally $version" ] || fail "--version: $(cat "$OUT")"
run_lwt --help
expect_status 0 --help
[ ! -s "$ERR" ] || fail "--help wrote to standard error"
[ "$(head -1 "$OUT")" = "Usage: logwatchtally [OPTION]... [LOG]..." ] || fail "--help: $(head -1 "$OUT")"
cp "$OUT" help.txt
run_lwt -q --help CALLERS
expect_status 0 "-q --help CALLERS"
[ ! -s "$ERR" ] || fail "-q --help CALLERS wrote to standard error"
cmp -s "$OUT" help.txt || fail "--help among other arguments differs"

# Each option that --help lists has its own section in the man page that cmake installed.
options_of() { grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' | sed 's/^ *//' | sort -u; }
options_of <help.txt >help-options.txt
[ "$(wc -l <help-options.txt)" -ge 15 ] || fail "--help lists only $(wc -l <help-options.txt) options"
MANWIDTH=200 man -l "$E2E_DIR/prefix/share/man/man1/logwatchtally.1" 2>/dev/null | options_of >man-options.txt
diff help-options.txt man-options.txt >/dev/null ||
  fail "options of --help and of the man page differ: $(diff help-options.txt man-options.txt | tr '\n' ' ')"

# The format from the name of -o, in any case; another name needs -f.
run_lwt -f text CALLERS
expect_status 0 "-f text CALLERS"
cp "$OUT" expected.txt
run_lwt -f json CALLERS
expect_status 0 "-f json CALLERS"
cp "$OUT" expected.json
run_lwt -f csv CALLERS
expect_status 0 "-f csv CALLERS"
cp "$OUT" expected.csv
for name in report.txt REPORT.TXT report.json Report.Json report.csv R.CSV; do
  run_lwt -o "$name" CALLERS
  expect_status 0 "-o $name"
  [ ! -s "$OUT" ] && [ ! -s "$ERR" ] || fail "-o $name wrote to standard output or error"
  extension=$(tr '[:upper:]' '[:lower:]' <<<"${name##*.}")
  cmp -s "$name" "expected.$extension" || fail "-o $name is not the $extension report"
  rm "$name"
done
for name in report.pdf report noextension.json.bak; do
  run_lwt -o "$name" CALLERS
  expect_usage_error "cannot tell the format from the name '$name' (.txt, .json, .csv, .html, .htm, .ans, .jsonl, .ndjson, .db, .sqlite or .sqlite3); give -f FORMAT" \
    "-o $name"
  [ ! -e "$name" ] || fail "-o $name without -f wrote the file"
done
run_lwt -f json -o report.pdf CALLERS
expect_status 0 "-f json -o report.pdf"
cmp -s report.pdf expected.json || fail "-f json -o report.pdf is not the JSON report"
rm report.pdf
expect_only_files . CALLERS CALLERS.2 expected.csv expected.json expected.txt help-options.txt \
  help.txt man-options.txt prefix .out .err

# Usage errors: status 2, the message, the usage line; nothing read, nothing written.
while IFS='|' read -r message arguments; do
  # shellcheck disable=SC2086
  run_lwt $arguments </dev/null
  expect_usage_error "$message" "$arguments"
done <<'EOF'
standard input ('-') given twice|- CALLERS -
standard input ('-') given twice|-f json - -
unrecognized option '--colour'|--colour CALLERS
invalid option -- 'x'|-x CALLERS
option '--output' requires an argument|CALLERS --output
option requires an argument -- 'o'|CALLERS -o
option '--com' is ambiguous|--com CALLERS
invalid format 'pdf' (text, hardcopy, json, csv, html, bulletin, jsonl or sqlite)|-f pdf CALLERS
invalid number of jobs '0' (1 or more)|-j 0 CALLERS
invalid number of jobs 'many' (1 or more)|-j many CALLERS
invalid date '2024-02-30' for --since (YYYY-MM-DD, a calendar date)|--since 2024-02-30 CALLERS
invalid date '1986-1-05' for --until (YYYY-MM-DD, a calendar date)|--until 1986-1-05 CALLERS
--since is after --until|--since 1986-02-02 --until 1986-02-01 CALLERS
--table is for -f csv and -f jsonl only|-f json --table downloads CALLERS
option '--quiet' doesn't allow an argument|--quiet=1 CALLERS
no LOG given|-f json
EOF
expect_only_files . CALLERS CALLERS.2 expected.csv expected.json expected.txt help-options.txt \
  help.txt man-options.txt prefix .out .err

# '--' ends the options: a log may be named like one.
cp CALLERS ./-j
run_lwt -f json -- -j
expect_status 0 "-- -j"
check same expected.json "$OUT" -j
rm ./-j

# Nothing is read from standard input unless a LOG is '-': what a script pipes on is still
# there for the next command.
left=$( (timeout 20 "$LWT" -f json CALLERS >/dev/null; echo "status $?"; cat) <<<"KEEP THIS")
[ "$left" = $'status 0\nKEEP THIS' ] || fail "standard input was read without '-': [$left]"
left=$( (timeout 20 "$LWT" -f json CALLERS CALLERS.2 -j 4 >/dev/null; echo "status $?"; cat) \
  < <(printf 'KEEP'))
[ "$left" = $'status 0\nKEEP' ] || fail "standard input was read without '-' (-j 4): [$left]"

# On a terminal (tmux at 80x25): the program started with these arguments; its screen is read
# with screen_text once it has ended.
in_terminal() {
  printf '#!/bin/sh\ncd "%s" && exec "%s"' "$E2E_DIR" "$LWT" >"$E2E_DIR/with-arguments"
  printf ' "%s"' "$@" >>"$E2E_DIR/with-arguments"
  printf '\n' >>"$E2E_DIR/with-arguments"
  chmod +x "$E2E_DIR/with-arguments"
  rm -f "$E2E_STATUS"
  BINARY="$E2E_DIR/with-arguments" start_program
}
ended_in_terminal() {  # expected status, what
  local status
  status=$(wait_for_exit)
  [ "$status" = "$1" ] || fail "$2 in a terminal: exit status $status, expected $1"
  check_terminal_restored
}

# Hardcopy holds the log's bytes raw: refused on a terminal, written to -o or a pipe.
in_terminal -f hardcopy CALLERS
ended_in_terminal 2 "-f hardcopy"
wait_for_text "Usage: logwatchtally"
expect_screen_contains "logwatchtally: the hardcopy format holds the log's bytes as they are and is not"
expect_screen_contains "use -f text to read the report, or -o FILE"
in_terminal -f hardcopy -o paper.prn CALLERS
ended_in_terminal 0 "-f hardcopy -o paper.prn"
run_lwt -f hardcopy CALLERS
expect_status 0 "-f hardcopy CALLERS to a pipe"
cmp -s "$OUT" paper.prn || fail "-f hardcopy -o on a terminal differs from -f hardcopy to a pipe"

# A batch option on a terminal: the text report, no screen of the interactive program (written
# directly: batch_pager_test.sh shows it through the pager).
run_lwt -f text CALLERS.2
expect_status 0 "-f text CALLERS.2"
last_line=$(sed '/^$/d' "$OUT" | tail -1)
in_terminal -q --no-pager CALLERS.2
ended_in_terminal 0 "-q --no-pager CALLERS.2"
wait_for_text "$last_line"
screen_text | grep -qF "F1=Page Stats" && fail "-q CALLERS.2 in a terminal showed the interactive report"
# Two logs: batch too (a log that cannot be opened makes the status 1).
in_terminal --no-pager CALLERS.2 MISSING
ended_in_terminal 1 "CALLERS.2 MISSING"
wait_for_text "$last_line"
screen_text | grep -qF "F1=Page Stats" && fail "two logs in a terminal showed the interactive report"
# One log and no batch option: the interactive report on it (no CONFIG.LWT, so no output
# question at the end).
in_terminal CALLERS
wait_for_text "F1=Page Stats"
send_keys Escape
ended_in_terminal 0 "the interactive report on CALLERS"
# ... which refuses a log it cannot open before the screen is touched.
in_terminal MISSING
ended_in_terminal 1 "the interactive report on MISSING"
wait_for_text "logwatchtally: MISSING: No such file or directory"
echo "PASS batch command line"
