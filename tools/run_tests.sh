#!/usr/bin/env bash
# Builds LOGWATCHTALLY with its tests and benchmarks and runs every test (unit, screen and the
# end-to-end tests in tmux). With --sanitize: a separate build under AddressSanitizer and
# UndefinedBehaviorSanitizer. LWT_WERROR=ON turns warnings into errors. It ends with the tests
# skipped, each with its reason, and the line "N passed, N failed" (tools/test_summary.py).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/tools/install_dependencies.sh" test

build="$root/build"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLWT_WERROR="${LWT_WERROR:-OFF}")
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-sanitize"
  options+=(-DLWT_SANITIZE=ON -DLWT_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
jobs=${LWT_JOBS:-$(nproc)}  # LWT_JOBS: fewer on a machine shared with other builds
# ctest's results, read for the list of skipped tests: never those of an earlier run.
junit="$build/ctest-junit.xml"
rm -f "$junit"
cmake -S "$root" -B "$build" "${options[@]}"
cmake --build "$build" -j"$jobs"
status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" --output-junit "$junit" \
  --test-output-size-passed 1048576 || status=$?
/usr/bin/python3 "$root/tools/test_summary.py" --ctest "$(basename "$build")" "$junit" "$status"
