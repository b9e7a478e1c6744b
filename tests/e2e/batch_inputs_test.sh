#!/usr/bin/env bash
# Where the logs of a batch run come from, with the installed program: standard input (a file,
# a pipe, compressed), every kind of compressed stream and archive made by the real tools, nested
# ones and folders give the same report as the plain file, under the names ARCHIVE!MEMBER;
# names that are not UTF-8 are shown as code page 437; --member picks the plain members;
# --combined is the sum of the logs, --combined-only that report alone.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

# An incomplete last record, which every kind of source must keep as its tail.
generate CALLERS 31 2500 --distinct-files 70
printf 'end' >>CALLERS
run_lwt -f json CALLERS
expect_status 0 "-f json CALLERS"
cp "$OUT" plain.json
grep -q '"tail_bytes": 3,' plain.json || fail "the plain log's tail is not 3 bytes"

same_as_plain() {  # what, names the run must report, then -- and the run's arguments
  local what=$1 names=()
  shift
  while [ "$1" != -- ]; do names+=("$1"); shift; done
  shift
  # -q: the logs of one run are all the plain log, which standard error would say.
  run_lwt -q -f json "$@"
  expect_status 0 "$what"
  [ ! -s "$ERR" ] || fail "$what: $(cat "$ERR")"
  check same plain.json "$OUT" "${names[@]}"
}

# Standard input: redirected from the file, from a pipe, compressed.
same_as_plain "- from a file" - -- - <CALLERS
cat CALLERS | same_as_plain "- from a pipe" - -- -
gzip -c CALLERS | same_as_plain "- gzipped" - -- -
tar cf - CALLERS | same_as_plain "- a tar archive" '-!CALLERS' -- -

# Lone compressed streams, named by their own path.
gzip -k CALLERS
bzip2 -k CALLERS
xz -k CALLERS
zstd -q CALLERS -o CALLERS.zst
lzip -k CALLERS
compress -c CALLERS >CALLERS.Z
for stream in CALLERS.gz CALLERS.bz2 CALLERS.xz CALLERS.zst CALLERS.lz CALLERS.Z; do
  same_as_plain "$stream" "$stream" -- "$stream"
done
# The name is not what tells: a gzip stream named .txt is still opened.
cp CALLERS.gz callers-gz.txt
same_as_plain "a gzip stream named .txt" callers-gz.txt -- callers-gz.txt

# Archives, with a member that is not a log beside the log.
echo "not a log" >README
zip -q logs.zip README CALLERS
tar cf logs.tar CALLERS README
tar czf logs.tar.gz README CALLERS
tar cJf logs.tar.xz CALLERS
7zz a -bso0 -bsp0 logs.7z CALLERS README
mkdir lha && cp CALLERS lha/ && (cd lha && jlha aq ../logs.lzh CALLERS >/dev/null)
for archive in logs.zip logs.tar logs.tar.gz logs.tar.xz logs.7z logs.lzh; do
  same_as_plain "$archive" "$archive!CALLERS" -- "$archive"
done

# Nested: a zip holding a gzipped log and a tar.gz, in the order of its members.
mkdir inner && cp CALLERS inner/ && tar czf inner.tar.gz -C inner CALLERS
zip -q outer.zip CALLERS.gz README inner.tar.gz
same_as_plain "a zip holding .gz and .tar.gz" 'outer.zip!CALLERS.gz' 'outer.zip!inner.tar.gz!CALLERS' \
  -- outer.zip
same_as_plain "archives one after another" 'logs.7z!CALLERS' - 'outer.zip!CALLERS.gz' \
  'outer.zip!inner.tar.gz!CALLERS' CALLERS.xz -- logs.7z - outer.zip CALLERS.xz <CALLERS

# A folder: searched recursively in byte order of the paths, plain members by the glob (any
# case), compressed ones and archives whatever their name (a lone stream's content by its name
# without the suffix); a FIFO in it is never opened.
mkdir -p folder/b folder/a
cp CALLERS folder/a/callers.bbs
cp CALLERS.gz folder/a/CALLERS.1.gz
cp CALLERS.gz folder/a/other.gz
cp logs.zip folder/b/
cp CALLERS folder/Callers
cp README folder/a/README
mkfifo folder/a/CALLERS.fifo
same_as_plain "a folder" folder/Callers folder/a/CALLERS.1.gz folder/a/callers.bbs \
  'folder/b/logs.zip!CALLERS' -- folder
# --member: the plain members whose base name matches, case ignored; a file named on the
# command line is read whatever its name.
cp CALLERS folder/a/board.LOG
cp CALLERS board.txt
same_as_plain "--member '*.log'" folder/a/board.LOG board.txt -- --member '*.log' folder/a board.txt

# Names that are not UTF-8 are shown as code page 437, in a folder and in a zip archive.
cp CALLERS $'CALLERS.\x9a'
mkdir cp437 && cp CALLERS $'cp437/CALLERS\x81\xe1'
zip -q cp437.zip $'CALLERS.\x9a'
same_as_plain "names not UTF-8" 'CALLERS.Ü' 'cp437/CALLERSüß' 'cp437.zip!CALLERS.Ü' -- \
  $'CALLERS.\x9a' cp437 cp437.zip
run_lwt -f json $'missing\x9a'
expect_status 1 "a missing log whose name is not UTF-8"
expect_errors "logwatchtally: missingÜ: No such file or directory"

# --combined: the sum of the logs read; --combined-only: that report alone, in every format,
# and the log that could not be read in its place. logs.zip holds CALLERS again: counted twice,
# and said, on standard error and in the combined report's notes.
generate CALLERS.2 32 2000
generate CALLERS.3 33 1500 --random-bytes
logs=(CALLERS CALLERS.2 missing logs.zip CALLERS.3)
for format in json text csv hardcopy html bulletin; do
  run_lwt -f "$format" --combined "${logs[@]}"
  expect_status 1 "-f $format --combined"
  expect_errors "logwatchtally: missing: No such file or directory" \
    "logwatchtally: logs.zip!CALLERS: same content as CALLERS"
  cp "$OUT" "combined.$format"
  run_lwt -q -f "$format" --combined-only "${logs[@]}"
  expect_status 1 "-q -f $format --combined-only"
  expect_errors "logwatchtally: missing: No such file or directory"
  cp "$OUT" "only.$format"
done
grep -qx '  logs.zip!CALLERS: same content as CALLERS' combined.text ||
  fail "the combined text report's notes do not name the log of the same content"
check schema "$SCHEMA" combined.json
check combined combined.json
check schema "$SCHEMA" only.json
/usr/bin/python3 - combined.json only.json <<'EOF' || fail "--combined-only's JSON"
import json, sys
combined, only = (json.load(open(path)) for path in sys.argv[1:])
assert [log["name"] for log in combined["logs"]] == \
    ["CALLERS", "CALLERS.2", "missing", "logs.zip!CALLERS", "CALLERS.3"], combined["logs"]
assert only["logs"] == [{"name": "missing", "error": "No such file or directory"}], only["logs"]
assert only["combined"] == combined["combined"], "the combined reports differ"
assert combined["combined"]["notes"][-1] == "logs.zip!CALLERS: same content as CALLERS", \
    combined["combined"]["notes"]
assert all("same content" not in note for log in combined["logs"] for note in log.get("notes", []))
EOF
# The same bytes but one (a byte of a record changed, the size the same): no word.
/usr/bin/python3 -c '
import sys
data = bytearray(open("CALLERS", "rb").read()); data[1000] ^= 1
open("CALLERS.ONE", "wb").write(data)'
run_lwt -f json CALLERS CALLERS.ONE
expect_status 0 "a log and one of the same size with a byte changed"
[ ! -s "$ERR" ] || fail "a log and one with a byte changed: $(cat "$ERR")"
check paper combined.hardcopy combined.json
check paper only.hardcopy combined.json combined
# The combined report is the last of each output, and all of --combined-only's.
[ "$(tail -c "$(stat -c %s only.hardcopy)" combined.hardcopy | cmp - only.hardcopy && echo same)" = same ] ||
  fail "--combined-only's hardcopy is not the end of --combined's"
[ "$(head -1 only.csv; tail -1 only.csv)" = "$(head -1 combined.csv; tail -1 combined.csv)" ] ||
  fail "--combined-only's CSV is not the header and the last row of --combined's"
[ "$(wc -l <only.csv)" = 2 ] || fail "--combined-only's CSV: $(cat only.csv)"
grep -q '^\*combined\*,' only.csv || fail "--combined-only's CSV has no *combined* row"
[ "$(grep -c '^RBBS-PC caller statistics from' only.text)" = 1 ] ||
  fail "--combined-only's text holds more than one report"
grep -qx 'missing: could not be read: No such file or directory' only.text ||
  fail "--combined-only's text does not name the log that could not be read"
# The page says how many logs the run read, and shows the combined report and the log that
# could not be read; the bulletin is the combined screen alone.
grep -q '<p class="muted">5 logs, and the combined report of the logs read\.</p>' only.html ||
  fail "--combined-only's page does not count the logs: $(grep -m1 'class="muted"' only.html)"
grep -q 'No log was read' only.html && fail "--combined-only's page says no log was read"
[ "$(grep -c '<section' combined.html)/$(grep -c '<section' only.html)" = 6/2 ] ||
  fail "--combined-only's page does not hold the combined report and the missing log alone"
[ "$(tail -c "$(stat -c %s only.bulletin)" combined.bulletin | cmp - only.bulletin && echo same)" = same ] ||
  fail "--combined-only's bulletin is not the end of --combined's"
[ "$(tr -cd '\n' <only.bulletin | wc -c)" = 23 ] || fail "--combined-only's bulletin is not one screen"
echo "PASS batch inputs"
