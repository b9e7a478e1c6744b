#!/usr/bin/env bash
# Soak test: generated logs of random mixes (control and high bytes included, 0 to 40000
# records), each run in tmux at 80x25 through a whole session to the hardcopy. A well-formed log
# must end as the generator's own account of it says: with status 0 and a complete hardcopy
# ending in 0x1A, or, where it holds more than 500 different download names, with status 1 and
# that message. Only a log with random bytes may end either way (status 0 as above, or 1 and an
# error message on the terminal). Every wait is bounded and a wait that times out fails; the log
# must be byte-identical afterwards and the terminal restored.
# Usage: tools/soak.sh [COUNT] [BUILD_DIR]     (default 100 logs, build/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
count=${1:-100}
build=$(cd "${2:-$root/build}" && pwd)
binary="$build/src/logwatchtally"
generator="$build/tools/generate_callers"
work=$(mktemp -d)
socket="lwt-soak-$$"
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

screen() { tmux -L "$socket" capture-pane -p -t soak; }
wait_for() {  # text, at most 20 s; returns 1 when the program ended instead
  local tries=0
  until screen | grep -qF -- "$1"; do
    [ -s "$dir/status" ] && return 1
    tries=$((tries + 1))
    [ "$tries" -gt 400 ] && { echo "run $i: timed out waiting for '$1'" >&2; screen >&2; exit 1; }
    sleep 0.05
  done
}

fail() { echo "run $i: $*" >&2; screen >&2; exit 1; }

passed=0 ended_with_error=0 total_records=0 well_formed=0
RANDOM=4242
for ((i = 1; i <= count; i++)); do
  dir="$work/run$i"
  mkdir -p "$dir"
  socket="lwt-soak-$$-$i"  # a server of its own: the one just killed may still hold its socket
  records=$(( (RANDOM * 32768 + RANDOM) % 40001 ))
  [ $((i % 10)) -eq 1 ] && records=$(( RANDOM % 3 ))   # some tiny logs too
  options=(--seed "$i" --records "$records" --distinct-files $(( RANDOM % 520 + 1 )))
  # Three logs in four with random bytes; every fourth well-formed, so that a short soak has some.
  random_bytes=1
  [ $((i % 4)) -eq 2 ] && random_bytes=0
  [ "$random_bytes" = 1 ] && options+=(--random-bytes)
  # The end a well-formed log must have: normal, or the download table's overflow.
  "$generator" "${options[@]}" --expect "$dir/CALLERS" >"$dir/expected"
  overflow=$(sed -n 's/^download_overflow=//p' "$dir/expected")
  [ "$overflow" = 0 ] || [ "$overflow" = 1 ] || { echo "run $i: no download_overflow in the generator's account" >&2; exit 1; }
  if [ "$random_bytes" = 1 ]; then
    expected=either
  elif [ "$overflow" = 1 ]; then
    expected=overflow
  else
    expected=report
    well_formed=$((well_formed + 1))
  fi
  total_records=$((total_records + records))
  checksum=$(sha256sum < "$dir/CALLERS")
  printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$dir/CONFIG.LWT"

  tmux -L "$socket" -f /dev/null new-session -d -s soak -x 80 -y 25 -c "$dir" \
    "env TERM=xterm-256color LANG=C.UTF-8 '$binary'; echo \$? > '$dir/status'; exec sh"
  # A well-formed log without an overflow must come to the report and to the output question.
  if wait_for "F1=Page Stats"; then
    for key in F1 PgDn End PgUp F1 Home PgDn; do tmux -L "$socket" send-keys -t soak "$key"; done
    tmux -L "$socket" send-keys -t soak Escape
    if wait_for "Do you want to output the statistics?"; then
      tmux -L "$socket" send-keys -t soak Y Enter
    elif [ "$expected" = report ]; then
      fail "a well-formed log ended before the output question (status $(cat "$dir/status"))"
    fi
  elif [ "$expected" = report ]; then
    fail "a well-formed log ended before its report (status $(cat "$dir/status"))"
  fi
  tries=0
  until [ -s "$dir/status" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 400 ] && fail "the program did not end"
    sleep 0.05
  done
  status=$(cat "$dir/status")
  flags=$(tmux -L "$socket" display-message -p -t soak '#{alternate_on} #{cursor_flag} #{keypad_flag}')
  [ "$flags" = "0 1 0" ] || fail "terminal not restored ($flags)"
  [ "$(sha256sum < "$dir/CALLERS")" = "$checksum" ] || fail "the log changed"
  case "$expected:$status" in
    report:0 | either:0)
      [ -s "$dir/HARDCOPY.TXT" ] || fail "no hardcopy"
      [ "$(tail -c 1 "$dir/HARDCOPY.TXT" | od -An -tx1 | tr -d ' ')" = "1a" ] ||
        fail "hardcopy does not end with 0x1A"
      grep -q "DOWNLOAD FILE STATISTICS" "$dir/HARDCOPY.TXT" || fail "hardcopy incomplete"
      ;;
    overflow:1)
      screen | grep -qF "More than 500 different download files found" ||
        fail "status 1 without the overflow message"
      screen | grep -qF "This version of LOGWATCHTALLY can't handle a callers file as large as this." ||
        fail "the overflow message without its second line"
      [ ! -e "$dir/HARDCOPY.TXT" ] || fail "a hardcopy written after the overflow"
      ended_with_error=$((ended_with_error + 1))
      ;;
    either:1)
      screen | grep -qE "occured at line|More than 500 different download files found|callers file not found" ||
        fail "status 1 without an error message"
      ended_with_error=$((ended_with_error + 1))
      ;;
    *) fail "exit status $status where the log ($expected) must end otherwise" ;;
  esac
  passed=$((passed + 1))
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$dir"
done
echo "soak: $passed of $count logs passed, $total_records records in all; $((passed - ended_with_error)) reports written ($well_formed of them of well-formed logs), $ended_with_error error ends"

