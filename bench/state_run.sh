#!/usr/bin/env bash
# --state as whole processes, side by side in one hyperfine run (warm page cache, medians): 64
# records appended to a 256 MiB log and a run with the state going on from the run before the
# append, beside a run without the state and `grep -c Downloaded` over the whole log; and the
# size of the state file for the 32767-record sample and for the 256 MiB log. Before each run of
# the state's command the log is cut back to its old length, the 64 records appended again and
# the old state file and its addends put back (hyperfine's --prepare, not timed). Every output
# goes to a pipe.
# Usage: bench/state_run.sh BUILD_DIR [RUNS]   (needs hyperfine)
set -euo pipefail
build=$(cd "${1:?usage: state_run.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-21}
binary="$build/src/logwatchtally"
generator="$build/tools/generate_callers"
work=$(mktemp -d "${TMPDIR:-/tmp}/lwt-state-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "logwatchtally: $binary ($(nproc) cores; default -j is the number of cores)"
"$generator" --seed 32767 --records 32767 --distinct-files 500 one.log >/dev/null
"$generator" --seed 256 --records 4194304 --distinct-files 500 big.log >/dev/null
"$generator" --seed 64 --records 64 --distinct-files 10 add.log >/dev/null
old_size=$(stat -c %s big.log)

"$binary" -q --state one.state -f json one.log >/dev/null
"$binary" -q --state big.state -f json big.log >/dev/null
for log in one big; do
  echo "state: $(stat -c %s $log.state) bytes and $(stat -c %s $log.state.addends) bytes of" \
    "addends for $log.log ($(stat -c %s $log.log) bytes)"
done
cp big.state big.state.before
cp big.state.addends big.state.addends.before
cat add.log >>big.log

again="truncate -s $old_size big.log && cat add.log >>big.log && cp big.state.before big.state && cp big.state.addends.before big.state.addends"
hyperfine --style none -N --output=pipe --warmup 3 --runs "$runs" --export-json run.json \
  --prepare "sh -c '$again'" "$binary -q --state big.state -f json big.log" \
  --prepare "true" "$binary -q -f json big.log" \
  --prepare "true" "grep -c Downloaded big.log" >/dev/null 2>&1
/usr/bin/python3 - run.json <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
last = results[-1]["median"]
print("64 records appended to the 256 MiB log, to JSON (medians of %d runs):" % len(results[0]["times"]))
for r in results:
    print(f"  {r['median'] * 1000:9.2f} ms  (x{r['median'] / last:5.2f})  "
          f"min {r['min'] * 1000:8.2f} ms  {r['command']}")
EOF
# The report with the state is the report without it.
"$binary" -q -f json big.log >whole.json
sh -c "$again"
"$binary" -q --state big.state -f json big.log >with_state.json
cmp -s whole.json with_state.json && echo "the reports with and without the state are the same"
