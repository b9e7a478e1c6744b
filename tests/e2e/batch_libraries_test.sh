#!/usr/bin/env bash
# The libraries a batch run loads, with the installed program: a run over plain logs (and
# --version) loads neither zlib, libarchive nor SQLite's library (the dynamic loader's account,
# LD_DEBUG=files); -f sqlite loads SQLite's library and a gzipped log zlib, and they give what
# they give without it. On a machine without one (a dlopen that refuses it, preloaded from
# tests/e2e/refuse_dlopen.cpp): -f sqlite says so, ends with status 1 and leaves no file; a
# gzipped log is reported as unreadable and the plain logs of the run are read; a run that
# needs neither is what it is.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

REFUSE=${LWT_REFUSE_DLOPEN:-}
[ -f "$REFUSE" ] || fail "no refuse_dlopen module (LWT_REFUSE_DLOPEN='$REFUSE')"

generate CALLERS 41 3000 --distinct-files 90
gzip -c CALLERS >CALLERS.gz

# Runs the program as run_lwt does; $libraries: the libraries the dynamic loader opened, one
# soname a line, sorted (its account goes to files of its own, not to standard error).
run_loading() {  # arguments of the run
  rm -f loader.*
  set +e
  LD_DEBUG=files LD_DEBUG_OUTPUT="$E2E_DIR/loader" timeout 60 "$LWT" "$@" >"$OUT" 2>"$ERR"
  status=$?
  set -e
  libraries=$(cat loader.* | sed -n 's/^ *[0-9]*:[[:space:]]*file=\([^ ]*\) .*/\1/p' | sort -u)
}

expect_loaded() {  # what, soname, libraries loaded
  grep -qx "$2" <<<"$3" || fail "$1 did not load $2; loaded: $(tr '\n' ' ' <<<"$3")"
}
expect_not_loaded() {  # what, libraries loaded
  local found
  found=$(grep -E '^lib(z|archive|sqlite3)\.so' <<<"$2" || true)
  [ -z "$found" ] || fail "$1 loaded $(tr '\n' ' ' <<<"$found")"
}

# The runs that need neither. The check sees the libraries the loader opens: the C library is
# among them in every run, so an empty account is a failure too.
for run in "--version" "-f json CALLERS" "-f text CALLERS" "-f csv CALLERS" "-f html CALLERS"; do
  # shellcheck disable=SC2086  # the words of the run
  run_loading $run
  expect_status 0 "$run"
  expect_loaded "$run" libc.so.6 "$libraries"
  expect_not_loaded "$run" "$libraries"
done
run_lwt -f json CALLERS
cp "$OUT" plain.json

# A gzipped log: zlib loaded (libarchive with it), the report that of the plain log.
run_loading -f json CALLERS.gz
expect_status 0 "-f json CALLERS.gz"
expect_loaded "-f json CALLERS.gz" libz.so.1 "$libraries"
check same plain.json "$OUT" CALLERS.gz

# -f sqlite: SQLite's library loaded, the database written.
run_loading -q -o board.db CALLERS
expect_status 0 "-o board.db CALLERS"
expect_loaded "-o board.db CALLERS" libsqlite3.so.0 "$libraries"
[ "$(sqlite3 -batch board.db 'SELECT name FROM logs')" = CALLERS ] || fail "board.db lacks CALLERS"
rm board.db

# Without the libraries. The sanitizers' run time must come first of the libraries loaded at
# start; the module preloaded before it needs none of it.
without() {  # sonames refused (colons between), then the run's arguments
  local refused=$1
  shift
  set +e
  LD_PRELOAD="$REFUSE" LWT_REFUSED_LIBRARIES="$refused" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    timeout 60 "$LWT" "$@" >"$OUT" 2>"$ERR"
  status=$?
  set -e
}

mkdir db
without libsqlite3.so.0 -q -o db/board.db CALLERS
expect_status 1 "-o db/board.db CALLERS without SQLite"
expect_errors "logwatchtally: db/board.db: cannot load SQLite's library libsqlite3.so.0"
[ ! -s "$OUT" ] || fail "-o db/board.db CALLERS without SQLite wrote to standard output"
expect_only_files db

without libz.so.1 -q -f json CALLERS.gz CALLERS
expect_status 1 "-f json CALLERS.gz CALLERS without zlib"
expect_errors "logwatchtally: CALLERS.gz: cannot load libz.so.1"
/usr/bin/python3 - "$OUT" plain.json <<'EOF' || fail "-f json CALLERS.gz CALLERS without zlib"
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
plain = json.load(open(sys.argv[2]))["logs"][0]
assert [(log["name"], log.get("error")) for log in logs] == [
    ("CALLERS.gz", "cannot load libz.so.1"), ("CALLERS", None)], logs
assert logs[1] == plain, logs[1]
EOF

# A run that needs none of them is the same without them.
without libsqlite3.so.0:libz.so.1:libarchive.so.13 -f json CALLERS
expect_status 0 "-f json CALLERS without the libraries"
cmp -s "$OUT" plain.json || fail "-f json CALLERS without the libraries: another report"

echo "PASS batch_libraries"
