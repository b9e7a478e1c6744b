#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan and UBSan on) and runs each for a given time.
# Usage: tools/run_fuzzers.sh [SECONDS_EACH]   (default 60)
# Corpora are kept in build-fuzz/corpus/<target>; crashes are written to build-fuzz/crashes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
bash "$root/tools/install_dependencies.sh" fuzz

build="$root/build-fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLWT_FUZZ=ON \
  -DLWT_TESTS=OFF -DLWT_BENCH=OFF -DLWT_WERROR="${LWT_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"${LWT_JOBS:-$(nproc)}"  # LWT_JOBS: fewer on a shared machine
mkdir -p "$build/crashes"

# Seeds: small logs from the project's own generator, and the sample configuration.
seeds="$build/seeds"
mkdir -p "$seeds/fuzz_callers_log" "$seeds/fuzz_config_reader" "$seeds/fuzz_line_input" \
  "$seeds/fuzz_batch_report" "$seeds/fuzz_compressed_log"
for records in 0 1 2 7 40; do
  "$build/tools/generate_callers" --seed "$records" --records "$records" \
    "$seeds/fuzz_callers_log/log$records" >/dev/null 2>&1 || true
done
# A batch log's first two bytes choose its dates and its periods; the rest is the log.
for records in 3 40 200; do
  log="$seeds/fuzz_batch_report/log$records.plain"
  "$build/tools/generate_callers" --seed "$records" --records "$records" "$log" >/dev/null 2>&1 &&
    { printf '\003\001'; cat "$log"; } > "$seeds/fuzz_batch_report/log$records" &&
    { printf '\027\001'; cat "$log"; } > "$seeds/fuzz_batch_report/log$records.weeks" &&
    { printf '\035\001'; cat "$log"; } > "$seeds/fuzz_batch_report/log$records.years"
  rm -f "$log"
done
# Compressed logs and archives of small generated logs, made by the real tools.
compressed="$seeds/fuzz_compressed_log"
"$build/tools/generate_callers" --seed 9 --records 60 "$compressed/CALLERS" >/dev/null 2>&1 &&
  (cd "$compressed" && cp CALLERS CALLERS.2 && gzip -c CALLERS >log.gz &&
    { gzip -c CALLERS; gzip -c CALLERS.2; } >members.gz && tar czf logs.tar.gz CALLERS CALLERS.2 &&
    tar cf logs.tar CALLERS && bzip2 -c CALLERS >log.bz2 && xz -c CALLERS >log.xz &&
    { zip -q logs.zip CALLERS CALLERS.2 || true; } && rm -f CALLERS CALLERS.2) || true
# A state file of a small log, and the kept tally within it (after its entry's length) after
# its addends (the addends file's bytes, after their length in two bytes).
mkdir -p "$seeds/fuzz_state_file"
"$build/tools/generate_callers" --seed 9 --records 300 "$seeds/state.log" >/dev/null 2>&1 &&
  "$build/src/logwatchtally" -q --state "$seeds/fuzz_state_file/state" -f json "$seeds/state.log" \
    >/dev/null 2>&1 || true
rm -f "$seeds/state.log" "$seeds/fuzz_state_file/state.lock"
if [ -f "$seeds/fuzz_state_file/state" ] && [ -f "$seeds/fuzz_state_file/state.addends" ]; then
  /usr/bin/python3 -c '
import sys
d = open(sys.argv[1], "rb").read()
addends = open(sys.argv[2], "rb").read()
at = d.find(b"LWTP")
if at >= 8 and len(addends) < 65536:
    tally = d[at:at + int.from_bytes(d[at - 8:at], "little")]
    open(sys.argv[3], "wb").write(len(addends).to_bytes(2, "little") + addends + tally)
' "$seeds/fuzz_state_file/state" "$seeds/fuzz_state_file/state.addends" \
    "$seeds/fuzz_state_file/tally"
fi
rm -f "$seeds/fuzz_state_file/state.addends"
cp "$root/examples/CONFIG.LWT" "$seeds/fuzz_config_reader/"
printf ' "M" ' > "$seeds/fuzz_line_input/quoted"
printf 'LPT1:' > "$seeds/fuzz_line_input/plain"

# The whole-program target writes and syncs a hardcopy file every run: in memory, where a sync
# costs nothing, when the machine has such a folder.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

status=0
for target in fuzz_callers_log fuzz_config_reader fuzz_line_input fuzz_batch_report \
  fuzz_compressed_log fuzz_state_file; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  if ! "$build/fuzz/$target" "$corpus" "$seeds/$target" -max_total_time="$seconds" \
       -max_len=70000 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
       -close_fd_mask=3 2> "$build/$target.log"; then
    status=1
    tail -n 40 "$build/$target.log"
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|ERROR' "$build/$target.log" || true
done
exit "$status"
