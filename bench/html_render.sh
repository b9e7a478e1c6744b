#!/usr/bin/env bash
# The HTML report in headless Chromium: the size of the page and the time the browser takes to
# its first contentful paint and to the first frame after the page's load, medians of 5 loads,
# for one generated log and for a thousand (ten generated logs of 3000 records, about a month
# each, under a hundred names each). Needs the build (the program and the generator) and
# chromium-headless-shell or chromium.
# Usage: bash bench/html_render.sh [BUILD]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
program="$build/src/logwatchtally"
generator="$build/tools/generate_callers"
work=$(mktemp -d "${TMPDIR:-/tmp}/lwt-html-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir thousand
for seed in 1 2 3 4 5 6 7 8 9 10; do
  "$generator" --seed "$seed" --records 3000 "thousand/CALLERS.$seed" >/dev/null
  for copy in $(seq 1 99); do ln "thousand/CALLERS.$seed" "thousand/CALLERS.$seed.$copy"; done
done
"$program" -q -o one.html thousand/CALLERS.1
start=$(date +%s.%N)
"$program" -q -o thousand.html thousand
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "thousand.html written in %.2f s\n", e - s }'
for page in one.html thousand.html; do
  /usr/bin/python3 "$root/tests/e2e/html_browser.py" --time 5 "$page"
done
