# Helpers for the end-to-end tests: the real binary in tmux at 80x25, on a socket of its own,
# with bounded waits; the session is always killed on the way out.
# The test script sets BINARY and GENERATOR from its arguments and sources this file.

set -euo pipefail

E2E_SOCKET="lwt-e2e-$$-$RANDOM"
E2E_SOCKETS=()
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lwt-e2e.XXXXXX")
E2E_STATUS="$E2E_DIR/.exit-status"

e2e_cleanup() {
  local socket
  for socket in "${E2E_SOCKETS[@]}"; do tmux -L "$socket" kill-server >/dev/null 2>&1 || true; done
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen_text >&2 || true
  exit 1
}

# Starts the program in the test folder. The shell around it notes the exit status and stays, so
# that what the program leaves in the terminal can be read afterwards.
# Extra arguments are environment assignments, e.g. NO_COLOR=1; E2E_ARGS, when set, are the
# program's own arguments (words of a shell command line).
start_program() {
  local environment=("$@")
  start_session "env TERM=${E2E_TERM:-xterm-256color} LANG=${E2E_LANG:-C.UTF-8} ${environment[*]:-} '$BINARY' ${E2E_ARGS:-}; \
     echo \$? > '$E2E_STATUS'; exec sh"
}

# An 80x25 tmux session in the test folder running the shell command given.
start_session() {
  # A server of its own for every start: a server just killed may still hold its socket.
  E2E_SOCKET="lwt-e2e-$$-$RANDOM-${#E2E_SOCKETS[@]}"
  E2E_SOCKETS+=("$E2E_SOCKET")
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s e2e -x 80 -y 25 -c "$E2E_DIR" "$1"
  tmux -L "$E2E_SOCKET" set-option -t e2e status off >/dev/null
  tmux -L "$E2E_SOCKET" resize-window -t e2e -x 80 -y 25 >/dev/null 2>&1 || true
}

# As start_program, but the program starts only when release_program is called, so that the
# terminal's modes can be read before the program sets its own (tty_modes). E2E_BEFORE, when set,
# is run by the shell that then becomes the program, e.g. "ulimit -f 0".
start_program_held() {
  local environment=("$@")
  rm -f "$E2E_DIR/.go" "$E2E_STATUS"
  start_session "until [ -e '$E2E_DIR/.go' ]; do sleep 0.02; done; \
     (${E2E_BEFORE:+$E2E_BEFORE; }exec env TERM=${E2E_TERM:-xterm-256color} LANG=${E2E_LANG:-C.UTF-8} \
     ${environment[*]:-} '$BINARY'); echo \$? > '$E2E_STATUS'; exec sh"
}
release_program() { touch "$E2E_DIR/.go"; }

# The modes of the terminal the program runs in, as stty -a shows them.
tty_modes() { stty -a -F "$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_tty}')"; }

# The process id of the program (at most 10 s after it was started or released).
program_pid() {
  local shell_pid pid tries=0
  shell_pid=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_pid}')
  until pid=$(pgrep -P "$shell_pid" -x "$(basename "$BINARY")"); do
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && fail "no program process found"
    sleep 0.05
  done
  echo "$pid"
}

# Waits at most the given number of seconds for the program to end and prints its exit status.
wait_for_exit_within() {
  local tries=0 limit=$(($1 * 20))
  until [ -s "$E2E_STATUS" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt "$limit" ] && fail "the program did not end within $1 s"
    sleep 0.05
  done
  cat "$E2E_STATUS"
}

# The program has ended within 2 seconds with status 128 + the signal's number, and left the
# terminal as it found it (the modes given, as tty_modes printed them before the program ran).
expect_ended_by() {
  local signal=$1 modes_before=$2 status expected
  status=$(wait_for_exit_within 2)
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || fail "exit status $status after SIG$signal, expected $expected"
  check_terminal_restored
  [ "$(tty_modes)" = "$modes_before" ] ||
    fail "terminal modes changed after SIG$signal: $(diff <(echo "$modes_before") <(tty_modes) | tr '\n' ' ')"
}

screen_text() { tmux -L "$E2E_SOCKET" capture-pane -p -t e2e; }
screen_with_colours() { tmux -L "$E2E_SOCKET" capture-pane -p -e -t e2e; }
# One row of the screen (1-based).
screen_row() { screen_text | sed -n "${1}p"; }

send_keys() { tmux -L "$E2E_SOCKET" send-keys -t e2e "$@"; }

# Waits (at most 10 s) until the screen shows the text.
wait_for_text() {
  local text=$1 tries=0
  until screen_text | grep -qF -- "$text"; do
    tries=$((tries + 1))
    [ "$tries" -gt 200 ] && fail "timed out waiting for: $text"
    sleep 0.05
  done
}

# Waits (at most 10 s) until the screen no longer changes for a moment.
wait_for_quiet() {
  local before after tries=0
  before=$(screen_text)
  while :; do
    sleep 0.15
    after=$(screen_text)
    [ "$before" = "$after" ] && return 0
    before=$after
    tries=$((tries + 1))
    [ "$tries" -gt 60 ] && fail "the screen did not settle"
  done
}

# Waits (at most 10 s) for the program to end and prints its exit status.
wait_for_exit() { wait_for_exit_within 10; }

# After the program: the terminal is back as it was (main screen, cursor shown, normal keys).
check_terminal_restored() {
  local flags
  flags=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}')
  [ "$flags" = "0 1 0 0" ] || fail "terminal not restored (alternate cursor keypad keypad-cursor: $flags)"
}

expect_row() {
  local row=$1 expected=$2 actual
  actual=$(screen_row "$row")
  [ "$actual" = "$expected" ] || fail "row $row: expected [$expected], got [$actual]"
}

expect_screen_contains() {
  screen_text | grep -qF -- "$1" || fail "screen lacks: $1"
}

# A gzip stream of MIB mebibytes of NUL bytes, made in a moment (1 MiB deflated once and repeated,
# each copy after a full flush, so no copy looks back into another): zeros_gz MIB FILE. Its
# trailer is right unless a third argument says "no-check" (a stream never read to its end).
zeros_gz() {
  /usr/bin/python3 - "$@" <<'EOF'
import struct, sys, zlib
mib, path = int(sys.argv[1]), sys.argv[2]
zeros = bytes(1 << 20)
deflate = zlib.compressobj(1, zlib.DEFLATED, -15)
piece = deflate.compress(zeros) + deflate.flush(zlib.Z_FULL_FLUSH)
crc = 0
if len(sys.argv) < 4:
    for _ in range(mib):
        crc = zlib.crc32(zeros, crc)
with open(path, "wb") as out:
    out.write(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03")
    for _ in range(mib):
        out.write(piece)
    out.write(deflate.flush(zlib.Z_FINISH))
    out.write(struct.pack("<II", crc, (mib << 20) & 0xFFFFFFFF))
EOF
}
