#!/usr/bin/env bash
# Whole-process figures of the batch command line beside grep on the same files, each comparison
# measured side by side in one hyperfine run (warm page cache, medians), and peak memory from
# /usr/bin/time (maximum resident set size). Every command's output goes to a pipe: GNU grep
# stops at its first match when its output is /dev/null (hyperfine's default). Commands run
# without a shell, but for the pipeline of zcat and grep, which is measured in hyperfine's shell
# beside the program's run in the same shell (hyperfine takes the shell's own start off both).
# Each line gives the median, its ratio to the last command of its run (grep's), and the rate
# the input was read at (the bytes of the logs, or of the gzipped log, over the median).
# - one 256 MiB log made of a realistic month repeated (generate_callers --seed 1985 --records
#   3000: 29 days, 590 calls, 161 hours of connect time; 1398 copies: 825,000 calls, past 2^24
#   seconds of connect time), with the default -j and with -j 1, beside `grep -c Downloaded`;
#   with -j 1 of an earlier build too when one is given (BEFORE: the path of its logwatchtally);
# - one 32767-record log to JSON, beside `grep -c Downloaded` on the same file;
# - 1000 such logs (different seeds) to JSON with the default -j, beside one `grep -c Downloaded`
#   over the same 1000 files;
# - the 32767-record log gzipped (gzip -6), beside `zcat LOG.gz | grep -c Downloaded`;
# - peak memory of the 1000 logs' run and of the 256 MiB log's, its row tables' too.
# DATA (optional): a folder where the logs are kept between runs (made when missing).
# Usage: bench/batch_run.sh BUILD_DIR [RUNS [BEFORE [DATA]]]
# (needs hyperfine, gzip, /usr/bin/time: bash tools/install_dependencies.sh bench)
set -euo pipefail
build=$(cd "${1:?usage: batch_run.sh BUILD_DIR [RUNS [BEFORE [DATA]]]}" && pwd)
runs=${2:-21}
before=${3:-}
binary="$build/src/logwatchtally"
generator="$build/tools/generate_callers"
work=$(mktemp -d "${TMPDIR:-/tmp}/lwt-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
data=${4:-$work}
mkdir -p "$data"
cd "$data"

# The medians of a hyperfine run, each command's ratio to the last one, the rate of the input.
report() {  # JSON BYTES
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
size = int(sys.argv[2])
last = results[-1]["median"]
for r in results:
    command = r["command"]
    if " logs/0001.log " in command:  # the 1000 logs, as the shell would have them
        command = command.split(" logs/")[0] + " logs/*"
    print(f"  {r['median'] * 1000:9.2f} ms  (x{r['median'] / last:5.2f})"
          f"  {size / r['median'] / 1e9:6.2f} GB/s  {command}")
EOF
}

compare() {  # TITLE BYTES HYPERFINE-OPTION COMMAND... (the last command is the one the others are set against)
  local title=$1 bytes=$2 shell=$3; shift 3
  echo "$title"
  hyperfine --style none "$shell" --output=pipe --warmup 3 --runs "$runs" \
    --export-json "$work/run.json" "$@" >/dev/null 2>&1
  report "$work/run.json" "$bytes"
}

peak() {  # TITLE COMMAND...
  local title=$1; shift
  /usr/bin/time -o "$work/rss" -f %M "$@" >/dev/null
  echo "  peak memory $(cat "$work/rss") KiB: $title"
}

size() { stat -c %s "$@" | awk '{s += $1} END {print s}'; }

echo "logwatchtally: $binary ($(nproc) cores; default -j is the number of cores; load: $(cut -d' ' -f1-3 /proc/loadavg))"
[ -e one.log ] || "$generator" --seed 32767 --records 32767 --distinct-files 500 one.log >/dev/null
[ -e one.log.gz ] || gzip -6 -k one.log
if [ ! -e logs/1000.log ]; then
  mkdir -p logs
  for seed in $(seq 1 1000); do
    "$generator" --seed "$seed" --records 32767 --distinct-files 500 "logs/$(printf '%04d' "$seed").log" >/dev/null
  done
fi
if [ ! -e big.log ]; then
  "$generator" --seed 1985 --records 3000 --distinct-files 500 month.log >/dev/null
  for _ in $(seq 1 1398); do cat month.log; done >big.log
fi

logs=$(echo logs/*)
if [ -n "$before" ]; then
  compare "one 256 MiB log (a month repeated) to JSON: default -j, -j 1, -j 1 of the earlier build" \
    "$(size big.log)" -N "$binary -f json big.log" "$binary -f json -j 1 big.log" \
    "$before -f json -j 1 big.log" "grep -c Downloaded big.log"
else
  compare "one 256 MiB log (a month repeated) to JSON: default -j, -j 1" "$(size big.log)" -N \
    "$binary -f json big.log" "$binary -f json -j 1 big.log" "grep -c Downloaded big.log"
fi
compare "one 32767-record log (2 MiB) to JSON" "$(size one.log)" -N \
  "$binary -f json one.log" "grep -c Downloaded one.log"
# shellcheck disable=SC2086
compare "1000 such logs (2 GiB) to JSON, default -j" "$(size $logs)" -N \
  "$binary -f json $logs" "grep -c Downloaded $logs"
compare "the 32767-record log gzipped (-6) to JSON (in a shell)" "$(size one.log.gz)" --shell=sh \
  "$binary -f json one.log.gz" "zcat one.log.gz | grep -c Downloaded"
peak "1000 logs to JSON, default -j" "$binary" -f json logs/*
peak "256 MiB log to JSON, default -j" "$binary" -f json big.log
peak "256 MiB log to JSON, -j 1" "$binary" -f json -j 1 big.log
# The row tables hold the log's rows until they are written.
for table in calls transfers events; do
  peak "256 MiB log to CSV, --table $table" "$binary" -f csv --table "$table" big.log
done
