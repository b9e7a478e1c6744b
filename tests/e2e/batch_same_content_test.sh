#!/usr/bin/env bash
# Logs of the same bytes in one run, with the installed program: said ("same content as") and
# noted in the combined report whatever reads them: one core or several, two arguments, a folder
# or an archive that holds both, a large log read in parts, a log that goes on from its entry of
# the state file (a run of that log alone wrote it) beside a copy read whole; logs of one size
# with a byte apart are not; a log alone is compared with nothing.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate LOG 61 3000 --distinct-files 90
printf 'tail' >>LOG
cp LOG COPY
mkdir folder && cp LOG folder/CALLERS.1 && cp LOG folder/CALLERS.2
mkdir inner && cp LOG inner/CALLERS && cp LOG inner/CALLERS.X
(cd inner && zip -q ../both.zip CALLERS CALLERS.X)
# The same size, one byte apart.
/usr/bin/python3 -c '
data = bytearray(open("LOG", "rb").read()); data[64 * 1500 + 30] ^= 1
open("OTHER", "wb").write(data)'
mkdir apart && cp LOG apart/CALLERS.1 && cp OTHER apart/CALLERS.2
mkdir inner.apart && cp LOG inner.apart/CALLERS && cp OTHER inner.apart/CALLERS.X
(cd inner.apart && zip -q ../apart.zip CALLERS CALLERS.X)
# Past the size from which a log is read in parts by several cores.
generate BIG 62 70000 --distinct-files 400
cp BIG BIG.COPY

same_content() {  # what, the second log's name, the first's, then -- and the run's arguments
  local what=$1 second=$2 first=$3
  shift 4
  run_lwt -f json --combined "$@"
  expect_status 0 "$what"
  expect_errors "logwatchtally: $second: same content as $first"
  grep -qF "\"$second: same content as $first\"" "$OUT" ||
    fail "$what: the combined report does not note the log of the same content"
}

not_same() {  # what, then -- and the run's arguments
  local what=$1
  shift 2
  run_lwt -f json --combined "$@"
  expect_status 0 "$what"
  [ ! -s "$ERR" ] || fail "$what: $(cat "$ERR")"
  ! grep -qF "same content as" "$OUT" || fail "$what: a note of the same content"
}

for jobs in 1 4 8; do
  same_content "-j $jobs LOG COPY" COPY LOG -- -j "$jobs" LOG COPY
  same_content "-j $jobs a folder" folder/CALLERS.2 folder/CALLERS.1 -- -j "$jobs" folder
  same_content "-j $jobs a zip" 'both.zip!CALLERS.X' 'both.zip!CALLERS' -- -j "$jobs" both.zip
  same_content "-j $jobs BIG BIG.COPY" BIG.COPY BIG -- -j "$jobs" BIG BIG.COPY
  not_same "-j $jobs LOG OTHER" -- -j "$jobs" LOG OTHER
  not_same "-j $jobs a folder, a byte apart" -- -j "$jobs" apart
  not_same "-j $jobs a zip, a byte apart" -- -j "$jobs" apart.zip
  # Alone, a log has nothing to be the same as.
  run_lwt -f json -j "$jobs" BIG
  expect_status 0 "-j $jobs BIG alone"
  [ ! -s "$ERR" ] || fail "-j $jobs BIG alone: $(cat "$ERR")"
done

# A log's entry of the state file, written by a run of that log alone (read whole, or in parts
# by several cores), keeps the log's content: the next run, going on from it, finds a copy read
# whole the same, in either order, and so again after the log has grown.
"$GENERATOR" --seed 63 --records 64 more >/dev/null
for jobs in 1 4; do
  for log in LOG BIG; do
    rm -f state state.addends
    run_lwt -q -f json -j "$jobs" --state state "$log"
    expect_status 0 "-j $jobs --state state $log"
    [ -s state ] || fail "-j $jobs --state state $log wrote no state"
    cp "$log" "$log.C"
    same_content "-j $jobs: $log from its entry, then a copy" "$log.C" "$log" -- \
      -j "$jobs" --state state "$log" "$log.C"
    cp "$log" "$log.D"
    same_content "-j $jobs: a copy, then $log from its entry" "$log" "$log.D" -- \
      -j "$jobs" --state state "$log.D" "$log"
    cat more >>"$log"
    cp "$log" "$log.E"
    same_content "-j $jobs: $log grown, from its entry" "$log.E" "$log" -- \
      -j "$jobs" --state state "$log" "$log.E"
    rm "$log.C" "$log.D" "$log.E"
  done
  # The logs grown are cut back for the next round.
  head -c "$(stat -c %s COPY)" LOG >LOG.back && mv LOG.back LOG
  cp BIG.COPY BIG
done
