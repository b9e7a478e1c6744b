#!/usr/bin/env bash
# Whole-process timing in a real terminal: the program started in tmux at 80x25 on a generated
# log, with Esc, N and Enter typed ahead, so that it runs start-up, the whole backward scan, the
# report screen and the end without waiting. Wall time and peak memory come from /usr/bin/time.
# The figure is an upper bound of "start to the end of the scan".
# Usage: bench/whole_run.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: whole_run.sh BUILD_DIR [RUNS]}
runs=${2:-11}
binary="$build/src/logwatchtally"
generator="$build/tools/generate_callers"
work=$(mktemp -d)
socket="lwt-bench-$$"
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

measure() {  # records -> prints "median_ms max_rss_kib" over the runs
  local records=$1 dir="$work/r$1" i
  mkdir -p "$dir"
  "$generator" --seed 21 --records "$records" "$dir/CALLERS" >/dev/null
  printf '"C","CALLERS","HARDCOPY.TXT"\r\n\x1a' > "$dir/CONFIG.LWT"
  : > "$dir/times"
  for ((i = 0; i < runs; i++)); do
    rm -f "$dir/done"
    tmux -L "$socket" -f /dev/null new-session -d -s b -x 80 -y 25 -c "$dir" \
      "sleep 0.3; s=\$(date +%s%N); /usr/bin/time -o '$dir/rss' -f '%M' env TERM=xterm-256color LANG=C.UTF-8 '$binary'; e=\$(date +%s%N); echo \$(( (e - s) / 1000 )) \$(cat '$dir/rss') > '$dir/one'; touch '$dir/done'"
    tmux -L "$socket" send-keys -t b Escape n Enter
    for _ in $(seq 100); do [ -e "$dir/done" ] && break; sleep 0.05; done
    [ -e "$dir/done" ] || { echo "run did not finish" >&2; exit 1; }
    cat "$dir/one" >> "$dir/times"
    tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  done
  sort -n "$dir/times" | awk -v n="$runs" '{t[NR]=$1; if ($2>m) m=$2} END {printf "%.1f %d\n", t[int((n+1)/2)]/1000, m}'
}

for records in 1 32767; do
  read -r ms rss < <(measure "$records")
  echo "records=$records median_wall_ms=$ms peak_rss_kib=$rss (over $runs runs)"
done
