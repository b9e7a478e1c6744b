#!/usr/bin/env bash
# Soak test: generated logs of random mixes (control and high bytes included, 0 to 40000
# records), each run in tmux at 80x25 through a whole session to the hardcopy. Every run must end
# with status 0 (and a complete hardcopy ending in 0x1A) or with status 1 and an error message
# on the terminal; the log must be byte-identical afterwards and the terminal restored.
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

passed=0 ended_with_error=0 total_records=0
RANDOM=4242
for ((i = 1; i <= count; i++)); do
  dir="$work/run$i"
  mkdir -p "$dir"
  socket="lwt-soak-$$-$i"  # a server of its own: the one just killed may still hold its socket
  records=$(( (RANDOM * 32768 + RANDOM) % 40001 ))
  [ $((i % 10)) -eq 1 ] && records=$(( RANDOM % 3 ))   # some tiny logs too
  options=(--seed "$i" --records "$records" --distinct-files $(( RANDOM % 520 + 1 )))
  [ $((RANDOM % 4)) -ne 0 ] && options+=(--random-bytes)
  "$generator" "${options[@]}" "$dir/CALLERS" >/dev/null
  total_records=$((total_records + records))
  checksum=$(sha256sum < "$dir/CALLERS")
  printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$dir/CONFIG.LWT"

  tmux -L "$socket" -f /dev/null new-session -d -s soak -x 80 -y 25 -c "$dir" \
    "env TERM=xterm-256color LANG=C.UTF-8 '$binary'; echo \$? > '$dir/status'; exec sh"
  if wait_for "F1=Page Stats"; then
    for key in F1 PgDn End PgUp F1 Home PgDn; do tmux -L "$socket" send-keys -t soak "$key"; done
    tmux -L "$socket" send-keys -t soak Escape
    wait_for "Do you want to output the statistics?" || true
    tmux -L "$socket" send-keys -t soak Y Enter
  fi
  tries=0
  until [ -s "$dir/status" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 400 ] && { echo "run $i: the program did not end" >&2; screen >&2; exit 1; }
    sleep 0.05
  done
  status=$(cat "$dir/status")
  flags=$(tmux -L "$socket" display-message -p -t soak '#{alternate_on} #{cursor_flag} #{keypad_flag}')
  [ "$flags" = "0 1 0" ] || { echo "run $i: terminal not restored ($flags)" >&2; exit 1; }
  [ "$(sha256sum < "$dir/CALLERS")" = "$checksum" ] || { echo "run $i: the log changed" >&2; exit 1; }
  case "$status" in
    0)
      [ -s "$dir/HARDCOPY.TXT" ] || { echo "run $i: no hardcopy" >&2; exit 1; }
      [ "$(tail -c 1 "$dir/HARDCOPY.TXT" | od -An -tx1 | tr -d ' ')" = "1a" ] ||
        { echo "run $i: hardcopy does not end with 0x1A" >&2; exit 1; }
      grep -q "DOWNLOAD FILE STATISTICS" "$dir/HARDCOPY.TXT" ||
        { echo "run $i: hardcopy incomplete" >&2; exit 1; }
      ;;
    1)
      screen | grep -qE "occured at line|More than 500 different download files found|callers file not found" ||
        { echo "run $i: status 1 without an error message" >&2; screen >&2; exit 1; }
      ended_with_error=$((ended_with_error + 1))
      ;;
    *) echo "run $i: exit status $status" >&2; screen >&2; exit 1 ;;
  esac
  passed=$((passed + 1))
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$dir"
done
echo "soak: $passed of $count logs passed, $total_records records in all; $((passed - ended_with_error)) reports written, $ended_with_error error ends"

