#!/usr/bin/env bash
# Whole-process figures of the batch command line beside grep on the same files, each comparison
# measured side by side in one hyperfine run (warm page cache, medians), and peak memory from
# /usr/bin/time (maximum resident set size). Every command's output goes to a pipe: GNU grep
# stops at its first match when its output is /dev/null (hyperfine's default). Commands run
# without a shell, but for the pipeline of zcat and grep, which is measured in hyperfine's shell
# beside the program's run in the same shell (hyperfine takes the shell's own start off both).
# - one 32767-record log to JSON, beside `grep -c Downloaded` on the same file;
# - 1000 such logs (different seeds) to JSON with the default -j, beside one `grep -c Downloaded`
#   over the same 1000 files; peak memory;
# - the 32767-record log gzipped, beside `zcat LOG.gz | grep -c Downloaded`;
# - one 256 MiB log with the default -j, beside `grep -c Downloaded`; with -j 1, beside -j 1 of an
#   earlier build when one is given (BEFORE: the path of its logwatchtally); peak memory.
# Usage: bench/batch_run.sh BUILD_DIR [RUNS [BEFORE]]   (needs hyperfine, gzip, /usr/bin/time)
set -euo pipefail
build=$(cd "${1:?usage: batch_run.sh BUILD_DIR [RUNS [BEFORE]]}" && pwd)
runs=${2:-21}
before=${3:-}
binary="$build/src/logwatchtally"
generator="$build/tools/generate_callers"
work=$(mktemp -d "${TMPDIR:-/tmp}/lwt-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The medians of a hyperfine run, and each command's ratio to the last one.
report() {
  /usr/bin/python3 - "$1" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
last = results[-1]["median"]
for r in results:
    command = r["command"]
    if " logs/0001.log " in command:  # the 1000 logs, as the shell would have them
        command = command.split(" logs/")[0] + " logs/*"
    print(f"  {r['median'] * 1000:9.2f} ms  (x{r['median'] / last:5.2f})  {command}")
EOF
}

compare() {  # TITLE HYPERFINE-OPTION COMMAND... (the last command is the one the others are set against)
  local title=$1 shell=$2; shift 2
  echo "$title"
  hyperfine --style none "$shell" --output=pipe --warmup 3 --runs "$runs" \
    --export-json "$work/run.json" "$@" >/dev/null 2>&1
  report "$work/run.json"
}

peak() {  # TITLE COMMAND...
  local title=$1; shift
  /usr/bin/time -o "$work/rss" -f %M "$@" >/dev/null
  echo "  peak memory $(cat "$work/rss") KiB: $title"
}

echo "logwatchtally: $binary ($(nproc) cores; default -j is the number of cores)"
"$generator" --seed 32767 --records 32767 --distinct-files 500 one.log >/dev/null
gzip -9 -k one.log
mkdir logs
for seed in $(seq 1 1000); do
  "$generator" --seed "$seed" --records 32767 --distinct-files 500 "logs/$(printf '%04d' "$seed").log" >/dev/null
done
"$generator" --seed 256 --records 4194304 --distinct-files 500 big.log >/dev/null

logs=$(echo logs/*)
compare "one 32767-record log (2 MiB) to JSON" -N \
  "$binary -f json one.log" "grep -c Downloaded one.log"
compare "1000 such logs (2 GiB) to JSON, default -j" -N \
  "$binary -f json $logs" "grep -c Downloaded $logs"
peak "1000 logs to JSON, default -j" "$binary" -f json logs/*
compare "the 32767-record log gzipped to JSON (in a shell)" --shell=sh \
  "$binary -f json one.log.gz" "zcat one.log.gz | grep -c Downloaded"
compare "one 256 MiB log (4194304 records) to JSON, default -j" -N \
  "$binary -f json big.log" "grep -c Downloaded big.log"
peak "256 MiB log to JSON, default -j" "$binary" -f json big.log
if [ -n "$before" ]; then
  compare "the 256 MiB log with -j 1, beside -j 1 of the earlier build" -N \
    "$binary -f json -j 1 big.log" "$before -f json -j 1 big.log"
else
  compare "the 256 MiB log with -j 1" -N "$binary -f json -j 1 big.log"
fi
