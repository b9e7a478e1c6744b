#!/usr/bin/env bash
# Builds LOGWATCHTALLY with its tests and benchmarks and runs every test (unit, screen and the
# end-to-end tests in tmux). With --sanitize: a separate build under AddressSanitizer and
# UndefinedBehaviorSanitizer. LWT_WERROR=ON turns warnings into errors.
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
jobs=$(nproc)
cmake -S "$root" -B "$build" "${options[@]}"
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
