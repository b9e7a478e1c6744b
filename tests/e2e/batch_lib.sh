# Helpers for the end-to-end tests of batch runs: the program installed with cmake --install
# under a prefix of the test's own and run from there as a plain process, its outputs read back
# by Debian's python3 (tests/e2e/batch_check.py). The test script sets BINARY and GENERATOR
# from its arguments and sources this file (which sources lib.sh, for tmux where a test needs
# the interactive program too).

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
SCHEMA="$E2E_SOURCE/doc/report.schema.json"

# A failure shows the screen only where a test has started the interactive program.
fail() {
  echo "FAIL: $*" >&2
  if [ "${#E2E_SOCKETS[@]}" -gt 0 ]; then
    echo "--- screen ---" >&2
    screen_text >&2 || true
  fi
  exit 1
}

cmake --install "$(cd "$(dirname "$BINARY")/.." && pwd)" --prefix "$E2E_DIR/prefix" >/dev/null
LWT="$E2E_DIR/prefix/bin/logwatchtally"
[ -x "$LWT" ] || fail "no bin/logwatchtally under the prefix"
# The interactive program of lib.sh's start_program is the installed one too.
BINARY=$LWT

OUT="$E2E_DIR/.out"
ERR="$E2E_DIR/.err"

# Runs the installed program (at most 60 s): standard output in $OUT, standard error in $ERR,
# the exit status in $status. Standard input is the caller's (give </dev/null or a log). The
# words of RUN_AS, when set, run it (setpriv as another user).
RUN_AS=()
run_lwt() {
  set +e
  timeout 60 "${RUN_AS[@]}" "$LWT" "$@" >"$OUT" 2>"$ERR"
  status=$?
  set -e
  [ "$status" != 124 ] || fail "logwatchtally $* did not end within 60 s"
}

# The checks of batch_check.py, failing the test with what differs.
check() {
  /usr/bin/python3 "$E2E_SOURCE/tests/e2e/batch_check.py" "$@" || fail "check $*"
}

expect_status() {  # expected status, what was run
  [ "$status" = "$1" ] || fail "$2: exit status $status, expected $1; stderr: $(cat "$ERR")"
}

# Standard error is exactly these lines, in this order.
expect_errors() {
  local expected
  expected=$(printf '%s\n' "$@")
  [ "$(cat "$ERR")" = "$expected" ] ||
    fail "standard error: $(diff <(echo "$expected") "$ERR" | tr '\n' '|')"
}

# A usage error: status 2, nothing on standard output, the message, then the usage line.
expect_usage_error() {  # message, what was run
  expect_status 2 "$2"
  [ ! -s "$OUT" ] || fail "$2: a usage error wrote to standard output"
  expect_errors "logwatchtally: $1" "Usage: logwatchtally [OPTION]... [LOG]..." \
    "Try 'logwatchtally --help' for more information."
}

# Nothing but the files named is left in the folder (no temporary file of an output).
expect_only_files() {  # folder, names...
  local folder=$1 left
  shift
  left=$(cd "$folder" && ls -A | sort | tr '\n' ' ')
  [ "$left" = "$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')" ] ||
    fail "files in $folder: $left, expected: $*"
}

# Logs made by the project's generator, in the test folder: generate NAME SEED RECORDS [options].
generate() {
  local name=$1 seed=$2 records=$3
  shift 3
  "$GENERATOR" --seed "$seed" --records "$records" "$@" "$E2E_DIR/$name" >/dev/null
}

# Waits (at most 10 s) until the command succeeds.
wait_until() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && fail "timed out waiting for: $*"
    sleep 0.05
  done
}
