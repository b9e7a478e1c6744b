#!/usr/bin/env bash
# cmake --install puts the program and its man page under the prefix, and the installed
# program runs.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
build=$(cd "$(dirname "$BINARY")/.." && pwd)
cmake --install "$build" --prefix "$E2E_DIR/prefix" >/dev/null
[ -x "$E2E_DIR/prefix/bin/logwatchtally" ] || fail "no bin/logwatchtally under the prefix"
[ -s "$E2E_DIR/prefix/share/man/man1/logwatchtally.1" ] || fail "no man page under the prefix"
grep -q '^\.TH LOGWATCHTALLY 1' "$E2E_DIR/prefix/share/man/man1/logwatchtally.1" || fail "man page header"
[ "$("$E2E_DIR/prefix/bin/logwatchtally" --version)" = "logwatchtally 1.0.0" ] || fail "--version"
echo "PASS install"
