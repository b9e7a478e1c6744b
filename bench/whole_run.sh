#!/usr/bin/env bash
# Whole-process figures in a real terminal: the program started in tmux at 80x25 on a generated
# log of 1 and of 32767 records.
# - Time: from the program's exec to its first wait for a key in the report (the scan, the sort
#   and the report screen are done by then: an upper bound of "start to the end of the scan"),
#   read from strace timestamps (seccomp-filtered, so only execve and poll are traced).
# - Peak memory: /usr/bin/time's maximum resident set size, in a run without strace.
# Usage: bench/whole_run.sh BUILD_DIR [RUNS]     (needs strace and tmux)
set -euo pipefail
build=${1:?usage: whole_run.sh BUILD_DIR [RUNS]}
runs=${2:-11}
binary=$(cd "$build/src" && pwd)/logwatchtally
generator="$build/tools/generate_callers"
work=$(mktemp -d)
socket="lwt-bench-$$"
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

screen() { tmux -L "$socket" capture-pane -p -t b; }
wait_for() { for _ in $(seq 400); do screen | grep -qF -- "$1" && return 0; sleep 0.025; done; echo "timed out: $1" >&2; exit 1; }

# One session: runs COMMAND... in tmux, ends it with Esc and N once the report is up.
session() {
  local dir=$1; shift
  rm -f "$dir/done"
  socket="lwt-bench-$$-$RANDOM"  # a server of its own: the one just killed may still hold its socket
  tmux -L "$socket" -f /dev/null new-session -d -s b -x 80 -y 25 -c "$dir" \
    "env TERM=xterm-256color LANG=C.UTF-8 $*; touch '$dir/done'"
  wait_for "F1=Page Stats"
  tmux -L "$socket" send-keys -t b Escape
  wait_for "Do you want to output the statistics?"
  tmux -L "$socket" send-keys -t b n Enter
  for _ in $(seq 400); do [ -e "$dir/done" ] && break; sleep 0.025; done
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
}

measure() {
  local records=$1 dir="$work/r$1" i
  mkdir -p "$dir"
  "$generator" --seed 21 --records "$records" "$dir/CALLERS" >/dev/null
  printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$dir/CONFIG.LWT"
  : > "$dir/times"
  for ((i = 0; i < runs; i++)); do
    session "$dir" strace -f --seccomp-bpf -ttt -e trace=execve,poll -o "'$dir/trace'" "'$binary'"
    # exec of the program, then its first poll that waits without a time limit.
    awk '/execve\(/ && /logwatchtally/ && !start {start=$2}
         / poll\(/ && /, -1\)/ && start && !ready {ready=$2}
         END {printf "%.3f\n", (ready - start) * 1000}' "$dir/trace" >> "$dir/times"
  done
  session "$dir" /usr/bin/time -o "'$dir/rss'" -f %M "'$binary'"
  local median
  median=$(sort -n "$dir/times" | awk -v n="$runs" '{t[NR]=$1} END {print t[int((n+1)/2)]}')
  echo "records=$records start_to_report_ms(median of $runs)=$median peak_rss_kib=$(cat "$dir/rss")"
}

measure 1
measure 32767
