#!/usr/bin/env bash
# Builds LOGWATCHTALLY and starts it on the bundled sample log. The program runs in a scratch
# copy of examples/ (build/sample-run), so the clone's files stay as they are.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/tools/install_dependencies.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target logwatchtally >/dev/null
scratch="$root/build/sample-run"
mkdir -p "$scratch"
cp "$root/examples/CALLERS" "$root/examples/CONFIG.LWT" "$scratch/"
cd "$scratch"
exec "$root/build/src/logwatchtally" "$@"
