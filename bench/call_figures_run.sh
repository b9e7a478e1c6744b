#!/usr/bin/env bash
# Whole-process figures of the cost of the figures of the calls: `logwatchtally -q -j 1 -f json`
# on the 32767-record log of call_figures_bench (generate_callers --seed 32767 --records 32767
# --distinct-files 2000 --random-bytes), by
#   - the program as built in BUILD_DIR (every figure of the calls gathered and written);
#   - the same sources built once more in a temporary folder with the one change that the batch
#     scan gathers no figure of the calls (its JSON holds their keys, empty): the JSON without;
#   - optionally the program of an earlier commit (REVISION, e.g. the batch command line's), built
#     the same way from `git archive`.
# The three are run in turns (RUNS turns, default 200, after 10 to warm up); medians.
# Usage: bench/call_figures_run.sh BUILD_DIR [REVISION] [RUNS]
set -euo pipefail
build=${1:?usage: call_figures_run.sh BUILD_DIR [REVISION] [RUNS]}
revision=${2:-}
runs=${3:-200}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
binary=$(cd "$build/src" && pwd)/logwatchtally
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tools/generate_callers" --seed 32767 --records 32767 --distinct-files 2000 \
  --random-bytes "$work/CALLERS" >/dev/null

# The program of a tree in $1, built in $1/build.
build_tree() {
  cmake -S "$1" -B "$1/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLWT_TESTS=OFF -DLWT_BENCH=OFF \
    >/dev/null
  cmake --build "$1/build" -j"$(nproc)" --target logwatchtally >/dev/null
}

# The same sources, the figures of the calls not gathered.
mkdir "$work/without"
(cd "$root" && git ls-files -z | xargs -0 tar -cf - 2>/dev/null) | tar -xf - -C "$work/without"
sed -i 's/SessionTally sessions(settings.dates, report.tally, &report.tally.calls);/SessionTally sessions(settings.dates, report.tally, nullptr);/' \
  "$work/without/src/batch/tally_log.cpp"
grep -q 'report.tally, nullptr);' "$work/without/src/batch/tally_log.cpp" ||
  { echo "the scan's call in src/batch/tally_log.cpp has changed; update this script" >&2; exit 1; }
build_tree "$work/without"

commands=("$binary -q -j 1 -f json $work/CALLERS"
          "$work/without/build/src/logwatchtally -q -j 1 -f json $work/CALLERS")
if [ -n "$revision" ]; then
  mkdir "$work/revision"
  git -C "$root" archive "$revision" | tar -xf - -C "$work/revision"
  build_tree "$work/revision"
  commands+=("$work/revision/build/src/logwatchtally -q -j 1 -f json $work/CALLERS")
fi

# The outputs differ only where they should: the same report but for the figures.
"$binary" -q -j 1 -f json "$work/CALLERS" >"$work/with.json"
"$work/without/build/src/logwatchtally" -q -j 1 -f json "$work/CALLERS" >"$work/without.json"
/usr/bin/python3 - "$work/with.json" "$work/without.json" <<'EOF'
import json, sys
with_figures, without = (json.load(open(p))["logs"][0] for p in sys.argv[1:3])
assert with_figures["calls"]["user"] > 0 and without["calls"]["user"] == 0
for key in ("counters", "downloads", "session_seconds", "first_logon", "last_logon"):
    assert with_figures[key] == without[key], key
print("calls in the log:", with_figures["calls"])
EOF

# The commands in turns, so that a change of the machine's load falls on all of them alike; each
# run's wall time and its processor time (user and system, from wait4), medians of the turns.
/usr/bin/python3 - "$runs" "${commands[@]}" <<'EOF'
import os, subprocess, sys, time
runs, commands = int(sys.argv[1]), [c.split() for c in sys.argv[2:]]
names = ["with the figures", "without the figures", "the revision"]
wall, cpu = [[] for _ in commands], [[] for _ in commands]
for turn in range(runs + 10):
    for k, command in enumerate(commands):
        start = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
        assert status == 0, command
        if turn >= 10:  # the first turns warm the caches up
            wall[k].append(elapsed)
            cpu[k].append(usage.ru_utime + usage.ru_stime)
median = lambda values: sorted(values)[len(values) // 2]
for k in range(len(commands)):
    print("%-20s wall %6.2f ms, processor %6.2f ms; / without: wall %.2f, processor %.2f"
          % (names[k], median(wall[k]) * 1e3, median(cpu[k]) * 1e3,
             median(wall[k]) / median(wall[1]), median(cpu[k]) / median(cpu[1])))
EOF
