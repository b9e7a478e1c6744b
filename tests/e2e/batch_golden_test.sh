#!/usr/bin/env bash
# Every batch format, byte for byte as kept in tests/golden/batch/: the cases of cases.txt run on
# the sample log, a generated one and a small one of control bytes, standard output and the exit
# status compared with the files written by the program before its renderers were rearranged.
# With UPDATE=1 the files are written instead (to be read before they are committed).
set -euo pipefail
BINARY=$1 GENERATOR=$2
GOLDEN=$(cd "$(dirname "$0")/../golden/batch" && pwd)
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/lwt-golden.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
cp "$SOURCE/examples/CALLERS" CALLERS
cp "$GOLDEN/SMALL.log" SMALL
"$GENERATOR" --seed 1986 --records 4000 --random-bytes GEN >/dev/null

failures=0
while read -r name expected arguments; do
  case $name in '' | '#'*) continue ;; esac
  read -ra words <<<"$arguments"
  set +e
  LC_ALL=C.UTF-8 NO_COLOR=1 timeout 60 "$BINARY" -q "${words[@]}" </dev/null >"$name.out" 2>/dev/null
  status=$?
  set -e
  if [ "${UPDATE:-0}" = 1 ]; then
    cp "$name.out" "$GOLDEN/$name.out"
    [ "$status" = "$expected" ] || echo "note: $name ended with $status" >&2
    continue
  fi
  if [ "$status" != "$expected" ]; then
    echo "FAIL: $name: exit status $status, not $expected" >&2
    failures=$((failures + 1))
  fi
  if ! cmp -s "$name.out" "$GOLDEN/$name.out"; then
    echo "FAIL: $name: the output differs from $name.out:" >&2
    diff <(od -An -c "$GOLDEN/$name.out") <(od -An -c "$name.out") | head -20 >&2 || true
    failures=$((failures + 1))
  fi
done <"$GOLDEN/cases.txt"
[ "$failures" = 0 ] || exit 1
echo "every batch report as kept"
