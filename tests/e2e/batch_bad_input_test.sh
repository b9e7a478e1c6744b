#!/usr/bin/env bash
# Bad input to a batch run, with the installed program: each gets one line on standard error,
# "logwatchtally: NAME: reason", stands in the JSON's logs as {"name", "error"} in its place, and
# makes the status 1, while every other log is still reported: a missing and an unreadable file
# or folder (read by an unprivileged user), a folder with no matching member, a corrupt and a
# truncated archive (the members before the fault reported), archive bombs, member names with
# ../ and control bytes (shown escaped, nothing extracted); an -o that cannot be made or
# written (a missing folder, a read-only and a full file system) leaves no file; a log that
# grows once opened is counted with the records it had then, one that shrinks fails; a gzip
# stream whose CRC-32 or length disagrees with its content fails.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate CALLERS 61 2000 --distinct-files 50
generate CALLERS.2 62 1500
run_lwt -f json CALLERS
cp "$OUT" plain.json
run_lwt -f json CALLERS.2
cp "$OUT" plain2.json

# The run of the arguments in JSON: the status, the lines on standard error, and each log in its
# place (a failure as "NAME: reason", a report by its name); the JSON is valid against the schema.
expect_run() {  # status, the expected outline (lines "NAME" or "NAME: reason"), --, arguments
  local expected_status=$1 outline=$2
  shift 3
  run_lwt -f json "$@"
  expect_status "$expected_status" "$*"
  cp "$OUT" run.json
  check schema "$SCHEMA" run.json
  local seen
  seen=$(/usr/bin/python3 -c '
import json, sys
for log in json.load(open(sys.argv[1]))["logs"]:
    print(log["name"] + (": " + log["error"] if "error" in log else ""))' run.json)
  [ "$seen" = "$outline" ] || fail "$*: logs $(diff <(echo "$outline") <(echo "$seen") | tr '\n' '|')"
  # One line on standard error per failure, in the same order, names escaped.
  local failures
  failures=$(grep -F ': ' <<<"$outline" | sed 's/^/logwatchtally: /') || true
  [ "$(cat "$ERR")" = "$failures" ] ||
    fail "$*: standard error $(diff <(echo "$failures") "$ERR" | tr '\n' '|')"
}

# A missing file, a folder without a log, and the logs beside them still reported.
mkdir nothing && echo "no log here" >nothing/README
expect_run 1 "CALLERS
missing: No such file or directory
nothing: no member matching [Cc][Aa][Ll][Ll][Ee][Rr][Ss]*
CALLERS.2" -- CALLERS missing nothing CALLERS.2
check same plain.json <(/usr/bin/python3 -c '
import json, sys
d = json.load(open(sys.argv[1])); d["logs"] = d["logs"][:1]; print(json.dumps(d))' run.json) CALLERS

# Unreadable, as a user other than root (root reads any file): a file and a folder of mode 000.
mkdir locked && cp CALLERS locked/CALLERS && chmod 000 locked
cp CALLERS unreadable && chmod 000 unreadable
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$E2E_DIR"
  RUN_AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
expect_run 1 "unreadable: Permission denied
locked: Permission denied
locked/CALLERS: Permission denied
CALLERS" -- unreadable locked locked/CALLERS CALLERS
RUN_AS=()
chmod 700 locked

# Corrupt archives: a zip member whose bytes fail their CRC, a tar header whose checksum is
# wrong; truncated ones: cut in their second member. The members before the fault are reported.
zip -q -0 stored.zip CALLERS CALLERS.2
cp stored.zip bad-crc.zip
printf 'X' | dd of=bad-crc.zip bs=1 seek=5000 conv=notrunc status=none
# A zip whose first member says it holds a record more than it does, in both its headers.
/usr/bin/python3 - stored.zip wrong-size.zip <<'EOF'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
size = struct.unpack_from("<I", data, 22)[0]
struct.pack_into("<I", data, 22, size + 64)
struct.pack_into("<I", data, data.index(b"PK\x01\x02") + 24, size + 64)
open(sys.argv[2], "wb").write(data)
EOF
tar cf damaged.tar CALLERS CALLERS.2
# The second member's header follows the first's header and its 2000 records.
printf 'X' | dd of=damaged.tar bs=1 seek=$((512 + 2000 * 64 + 10)) conv=notrunc status=none
tar czf two.tar.gz CALLERS CALLERS.2
zip -q two.zip CALLERS CALLERS.2
gzip -k CALLERS.2
for whole in two.tar.gz two.zip CALLERS.2.gz; do
  head -c $(($(stat -c %s "$whole") * 3 / 4)) "$whole" >"cut-$whole"
done
# -q: the members read again are not said to be of the same content.
run_lwt -q -f json bad-crc.zip wrong-size.zip damaged.tar cut-two.tar.gz cut-two.zip cut-CALLERS.2.gz \
  CALLERS
expect_status 1 "corrupt and truncated archives"
cp "$OUT" run.json
check schema "$SCHEMA" run.json
/usr/bin/python3 - run.json "$ERR" <<'EOF' || fail "corrupt and truncated archives: $(cat "$ERR")"
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
errors = open(sys.argv[2]).read().splitlines()
names = [log["name"] for log in logs]
assert names == ["bad-crc.zip!CALLERS", "bad-crc.zip!CALLERS.2", "wrong-size.zip!CALLERS",
                 "wrong-size.zip!CALLERS.2", "damaged.tar!CALLERS",
                 "damaged.tar", "cut-two.tar.gz!CALLERS", "cut-two.tar.gz!CALLERS.2",
                 "cut-two.zip!CALLERS", "cut-two.zip!CALLERS.2", "cut-CALLERS.2.gz", "CALLERS"], names
failed = [log for log in logs if "error" in log]
assert [log["name"] for log in failed] == ["bad-crc.zip!CALLERS", "wrong-size.zip!CALLERS",
                                           "damaged.tar", "cut-two.tar.gz!CALLERS.2",
                                           "cut-two.zip!CALLERS.2", "cut-CALLERS.2.gz"], failed
assert errors == ["logwatchtally: %s: %s" % (log["name"], log["error"]) for log in failed], errors
assert all(log["error"] and "\n" not in log["error"] for log in failed), failed
assert "CRC" in failed[0]["error"] and "size" in failed[1]["error"], failed[:2]
assert failed[4]["error"] == "ZIP decompression failed (-5)", failed[4]
EOF
# The members read before the fault are the plain logs' reports.
for member in 'bad-crc.zip!CALLERS.2:plain2' 'wrong-size.zip!CALLERS.2:plain2' 'damaged.tar!CALLERS:plain' \
  'cut-two.tar.gz!CALLERS:plain' 'cut-two.zip!CALLERS:plain'; do
  /usr/bin/python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
d["logs"] = [log for log in d["logs"] if log["name"] == sys.argv[2]]
print(json.dumps(d))' run.json "${member%:*}" >member.json
  check same "${member##*:}.json" member.json "${member%:*}"
done

# gzip streams altered after gzip made them, as gzip -t finds them: a byte of the compressed data,
# of the CRC-32 and of the length (ISIZE) flipped; in a lone stream, in a tar.gz, and in the second
# member of a stream of two (cat a.gz b.gz). Each is a damaged log; the intact ones are read.
flip_byte() {  # file, offset (from the end when negative), new file
  /usr/bin/python3 - "$@" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[int(sys.argv[2])] ^= 0x10
open(sys.argv[3], "wb").write(data)
EOF
}
gzip -c CALLERS >whole.gz
tar czf whole.tar.gz CALLERS
gzip -c CALLERS.2 >second.gz
cat whole.gz second.gz >members.gz
flip_byte whole.gz $(($(stat -c %s whole.gz) / 2)) data.gz
flip_byte whole.gz -8 crc.gz
flip_byte whole.gz -4 isize.gz
flip_byte whole.tar.gz -7 crc.tar.gz
flip_byte members.gz -2 isize-of-second.gz
for altered in data.gz crc.gz isize.gz crc.tar.gz isize-of-second.gz; do
  if gzip -t "$altered" 2>/dev/null; then fail "gzip -t finds $altered intact"; fi
done
run_lwt -q -f json data.gz crc.gz isize.gz crc.tar.gz isize-of-second.gz whole.gz members.gz whole.tar.gz
expect_status 1 "altered gzip streams"
cp "$OUT" run.json
check schema "$SCHEMA" run.json
/usr/bin/python3 - run.json "$ERR" plain.json <<'EOF' || fail "altered gzip streams: $(cat "$ERR")"
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
errors = open(sys.argv[2]).read().splitlines()
plain = json.load(open(sys.argv[3]))["logs"][0]
crc = "damaged gzip stream: its CRC-32 does not match its content"
isize = "damaged gzip stream: its length (ISIZE) does not match its content"
outline = [(log["name"], log.get("error")) for log in logs]
assert outline[0][0] == "data.gz" and outline[0][1].startswith("damaged gzip stream: "), outline
assert outline[1:] == [("crc.gz", crc), ("isize.gz", isize), ("crc.tar.gz", crc),
                       ("isize-of-second.gz", isize), ("whole.gz", None), ("members.gz", None),
                       ("whole.tar.gz!CALLERS", None)], outline
assert errors == ["logwatchtally: %s: %s" % (log["name"], log["error"]) for log in logs[:5]], errors
figures = lambda log: {k: v for k, v in log.items() if k != "name"}
assert figures(logs[5]) == figures(plain) and figures(logs[7]) == figures(plain)
assert logs[6]["records"] == plain["records"] + 1500, logs[6]["records"]
EOF

# Tar archives read on past what cannot be read, as GNU tar does: a damaged header (the members
# after it read), a regular file named like a folder (CALLERS.dir/), an encrypted zip member; a
# hard link named as skipped (its bytes are those of the member it links to); a GNU sparse
# member (tar -S) with the hole at its end read at its real size.
cp CALLERS CALLERS.again
tar cf skip-damage.tar CALLERS CALLERS.2 CALLERS.again
# The second member's header, after the first's header and its 2000 records.
printf 'X' | dd of=skip-damage.tar bs=1 seek=$((512 + 2000 * 64 + 10)) conv=notrunc status=none
/usr/bin/python3 - <<'EOF'
import io, tarfile
log, log2 = open("CALLERS", "rb").read(), open("CALLERS.2", "rb").read()
with tarfile.open("folder-named.tar", "w", format=tarfile.GNU_FORMAT) as tar:
    for name, data in (("CALLERS.1", log2), ("CALLERS.dir/", log), ("CALLERS.3", log2)):
        member = tarfile.TarInfo(name)
        member.size, member.type = len(data), tarfile.REGTYPE
        tar.addfile(member, io.BytesIO(data))
EOF
mkdir linked && cp CALLERS linked/CALLERS && ln linked/CALLERS linked/CALLERS.HL
tar cf hard-link.tar -C linked CALLERS CALLERS.HL
mkdir sparse && cp CALLERS sparse/CALLERS && truncate -s +$((1000 * 64)) sparse/CALLERS
tar -S -cf sparse.tar -C sparse CALLERS
(cd linked && rm -f ../encrypted.zip && zip -q -P secret ../encrypted.zip CALLERS.HL && zip -q ../encrypted.zip CALLERS)
run_lwt -q -f json skip-damage.tar folder-named.tar hard-link.tar encrypted.zip sparse.tar sparse/CALLERS
expect_status 1 "tar archives read on past what cannot be read"
cp "$OUT" run.json
check schema "$SCHEMA" run.json
/usr/bin/python3 - run.json "$ERR" plain.json plain2.json <<'EOF' || fail "tar archives read on: $(cat "$ERR")"
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
errors = open(sys.argv[2]).read().splitlines()
plain, plain2 = (json.load(open(path))["logs"][0] for path in sys.argv[3:5])
outline = [(log["name"], log.get("error")) for log in logs]
assert outline == [
    ("skip-damage.tar!CALLERS", None), ("skip-damage.tar", "Damaged tar archive"),
    ("skip-damage.tar!CALLERS.again", None),
    ("folder-named.tar!CALLERS.1", None),
    ("folder-named.tar!CALLERS.dir/", "a file named like a folder: not read"),
    ("folder-named.tar!CALLERS.3", None),
    ("hard-link.tar!CALLERS", None),
    ("hard-link.tar!CALLERS.HL", "a hard link to CALLERS: skipped"),
    ("encrypted.zip!CALLERS.HL", outline[8][1]), ("encrypted.zip!CALLERS", None),
    ("sparse.tar!CALLERS", None), ("sparse/CALLERS", None)], outline
assert outline[8][1], outline[8]
assert errors == ["logwatchtally: %s: %s" % (name, error) for name, error in outline if error], errors
figures = lambda log: {k: v for k, v in log.items() if k != "name"}
for k in (0, 2, 6, 9):
    assert figures(logs[k]) == figures(plain), logs[k]["name"]
for k in (3, 5):
    assert figures(logs[k]) == figures(plain2), logs[k]["name"]
assert logs[10]["records"] == plain["records"] + 1000, logs[10]["records"]
assert figures(logs[10]) == figures(logs[11]), "sparse member"
EOF

# Archive bombs, small: a megabyte of blank records as a lone stream, in a zip beside a log, and
# on standard input, with --max-member-size 256K. The log beside the bomb is still reported.
head -c 1M /dev/zero | gzip >CALLERS.bomb.gz
mkdir bombs && cp CALLERS.bomb.gz bombs/ && cp CALLERS bombs/ && (cd bombs && zip -q ../bomb.zip CALLERS.bomb.gz CALLERS)
bomb="an archive bomb: it expands past --max-member-size (262144 bytes)"
expect_run 1 "CALLERS.bomb.gz: $bomb
bomb.zip!CALLERS.bomb.gz: $bomb
bomb.zip!CALLERS
-: $bomb" -- --max-member-size 256K CALLERS.bomb.gz bomb.zip - <CALLERS.bomb.gz
run_lwt -f json --max-member-size 2M CALLERS.bomb.gz
expect_status 0 "a megabyte within --max-member-size 2M"

# Member names with ../ and control bytes: shown, escaped where they go to standard error or
# JSON, never used as paths.
mkdir names && cp CALLERS names/CALLERS.up && cp CALLERS.2 names/$'CALLERS\e]0;owned\a'
(cd names && tar -cPf ../names.tar ../names/CALLERS.up $'CALLERS\e]0;owned\a' 2>/dev/null)
(cd names && zip -q -0 ../names.zip $'CALLERS\e]0;owned\a' && cp ../names.zip ../evil.zip)
printf 'X' | dd of=evil.zip bs=1 seek=3000 conv=notrunc status=none
# What an extraction would make: the members in this folder, ../names/CALLERS.up beside it.
extracted() { ls -A . && ls -d ../names/CALLERS.up 2>/dev/null || true; }
before=$(extracted)
run_lwt -f json names.tar evil.zip
expect_status 1 "names.tar evil.zip"
grep -q $'\e' "$ERR" && fail "a member name's ESC reached standard error raw"
grep -qF 'logwatchtally: evil.zip!CALLERS\u001b]0;owned\u0007: ZIP bad CRC' "$ERR" ||
  fail "the member name on standard error: $(cat -v "$ERR")"
/usr/bin/python3 - "$OUT" <<'EOF' || fail "names in JSON"
import json, sys
names = [log["name"] for log in json.load(open(sys.argv[1]))["logs"]]
assert names == ["names.tar!../names/CALLERS.up", "names.tar!CALLERS\x1b]0;owned\x07",
                 "evil.zip!CALLERS\x1b]0;owned\x07"], names
EOF
grep -qF 'names.tar!CALLERS\u001b]0;owned\u0007' "$OUT" || fail "the name's control bytes in the JSON text"
run_lwt -f text names.tar
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$OUT" && fail "a member name's control byte in the text report"
grep -qF 'names.tar!CALLERS←]0;owned•' "$OUT" || fail "the member name in the text report"
[ "$(extracted)" = "$before" ] || fail "a member was extracted: $(diff <(echo "$before") <(extracted))"
# A hard link whose target is such a name: the reason on standard error is escaped too.
/usr/bin/python3 - <<'EOF'
import io, tarfile
target = "CALLERS\x1b[2J\u202eevil"
with tarfile.open("evil-link.tar", "w", format=tarfile.GNU_FORMAT) as tar:
    member = tarfile.TarInfo(target)
    member.size = 64
    tar.addfile(member, io.BytesIO(open("CALLERS", "rb").read(64)))
    link = tarfile.TarInfo("CALLERS.HL")
    link.type, link.linkname = tarfile.LNKTYPE, target
    tar.addfile(link)
EOF
run_lwt -q -f json evil-link.tar
expect_status 1 "a hard link to a name with control characters"
expect_errors 'logwatchtally: evil-link.tar!CALLERS.HL: a hard link to CALLERS\u001b[2J\u202eevil: skipped'

# -o where no file can be made: a missing folder; nothing is left.
run_lwt -o missing/report.json CALLERS
expect_status 1 "-o missing/report.json"
expect_errors "logwatchtally: missing/report.json: No such file or directory"
[ ! -e missing ] || fail "-o missing/report.json made something"

# -o on a read-only and on a full file system, in a private mount namespace with a tmpfs there;
# where the user may not make one alone, in a user namespace of its own too. Under CI (CI=true)
# a machine that allows neither fails the test rather than skip these runs.
mkdir disk
namespace=()
for words in "--mount --propagation private" \
  "--user --map-root-user --mount --propagation private"; do
  # shellcheck disable=SC2086
  if unshare $words mount -t tmpfs -o size=16k lwt-probe disk 2>/dev/null; then
    read -r -a namespace <<<"$words"
    break
  fi
done
if [ "${#namespace[@]}" -gt 0 ]; then
  on_tmpfs() {  # tmpfs options, then the arguments of the run (-f json unless -o)
    local options=$1 temporary=()
    shift
    # --temporary-folder-is FOLDER, first among the arguments: TMPDIR for the run.
    if [ "$1" = -q ] && [ "$2" = --temporary-folder-is ]; then
      temporary=(env "TMPDIR=$3")
      set -- -q -f json "${@:4}"
    fi
    set +e
    rm -f status left
    unshare "${namespace[@]}" sh -c \
      'mount -t tmpfs -o "$1" lwt-test disk || exit; out=$2 err=$3; shift 3
       "$@" >"$out" 2>"$err"; echo $? >status; ls -A disk >left' sh "$options" "$OUT" "$ERR" \
      "${temporary[@]}" "$LWT" "$@"
    set -e
    [ -e status ] || fail "no tmpfs could be mounted with $options"
    status=$(cat status)
  }
  on_tmpfs ro,size=1m -o disk/report.json CALLERS
  expect_status 1 "-o on a read-only file system"
  expect_errors "logwatchtally: disk/report.json: Read-only file system"
  [ ! -s left ] || fail "left on the read-only disk: $(cat left)"
  # A report of many logs does not fit in 16 KiB: the write fails, the temporary file goes.
  on_tmpfs size=16k -q -o disk/report.json CALLERS CALLERS.2 CALLERS CALLERS.2 CALLERS
  expect_status 1 "-o on a full file system"
  expect_errors "logwatchtally: disk/report.json: No space left on device"
  [ ! -s left ] || fail "left on the full disk: $(cat left)"
  on_tmpfs size=1m -o disk/report.json CALLERS
  expect_status 0 "-o on a tmpfs with room"
  [ "$(cat left)" = report.json ] || fail "on a tmpfs with room: $(cat left)"
  # A member past the memory limit (256 MiB) goes on in the temporary folder only while that
  # keeps free the smaller of a tenth of its file system and 1 GiB: 320 MiB do not fit a tmpfs of
  # 300 MiB so (a failed log, before the disk is full for everyone), and fit one of 1 GiB.
  zeros_gz 320 wide.gz
  on_tmpfs size=300m -q --temporary-folder-is disk wide.gz CALLERS
  expect_status 1 "a member too large for a small temporary folder"
  expect_errors "logwatchtally: wide.gz: too large for the temporary folder (it keeps 30 MiB free)"
  [ ! -s left ] || fail "left in the temporary folder: $(cat left)"
  /usr/bin/python3 -c '
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
assert [log["name"] for log in logs] == ["wide.gz", "CALLERS"] and "error" in logs[0], logs' "$OUT" ||
    fail "a member too large for a small temporary folder: $(head -c 300 "$OUT")"
  on_tmpfs size=1g -q --temporary-folder-is disk wide.gz
  expect_status 0 "a member in a temporary folder with room"
  grep -q '"records": 5242880,' "$OUT" || fail "the member in a temporary folder with room"
elif [ "${CI:-}" = true ]; then
  fail "no private mount namespace here, neither directly nor in a user namespace: CI must run the read-only and full file systems"
else
  echo "SKIP read-only and full file systems: no private mount namespace here" >&2
fi

# Logs that are not CALLERS logs: 7 bytes of junk, another board's text log (lines of text, some
# of them beginning with three blanks, none with a keyword), a file of blank records. Reported
# with zero counts, the note first among the notes and the name on standard error (not with -q);
# --strict makes each a failed log. An empty file and a CALLERS log are what they are.
printf 'x\x01y\x02z!!' >JUNK
for i in $(seq 40); do printf '   %-60s\n' "line $i of another board's log, mostly text"; done >OTHER.LOG
head -c 6400 /dev/zero | tr '\0' ' ' >BLANKS
: >EMPTY
run_lwt -f json JUNK OTHER.LOG BLANKS EMPTY CALLERS
expect_status 0 "logs that are not CALLERS logs"
expect_errors "logwatchtally: JUNK: no record looks like a CALLERS line" \
  "logwatchtally: OTHER.LOG: no record looks like a CALLERS line" \
  "logwatchtally: BLANKS: no record looks like a CALLERS line"
/usr/bin/python3 - "$OUT" <<'EOF' || fail "the notes of logs that are not CALLERS logs"
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
note = "no record looks like a CALLERS line"
assert [log["notes"][:1] == [note] for log in logs] == [True, True, True, False, False], logs
assert all(note not in log["notes"] for log in logs[3:]), logs
EOF
run_lwt -q -f json JUNK OTHER.LOG BLANKS EMPTY CALLERS
expect_status 0 "-q, logs that are not CALLERS logs"
[ ! -s "$ERR" ] || fail "-q, logs that are not CALLERS logs: $(cat "$ERR")"
expect_run 1 "JUNK: no record looks like a CALLERS line
OTHER.LOG: no record looks like a CALLERS line
BLANKS: no record looks like a CALLERS line
EMPTY
CALLERS" -- --strict JUNK OTHER.LOG BLANKS EMPTY CALLERS

# A log that grows once the run has opened it: the records it had then. The run takes the logs in
# order and a FIFO last, so that once the FIFO's reader is there, GROW is open (its job may be
# reading it) and the run is still going.
cp CALLERS GROW
mkfifo last
set +e
timeout 60 "$LWT" -f json -j 3 GROW last >"$OUT" 2>"$ERR" &
runner=$!
set -e
exec 3>last
cat CALLERS.2 >>GROW
cat CALLERS.2 >&3
exec 3>&-
set +e
wait "$runner"
status=$?
set -e
expect_status 0 "a log grown while the run reads it"
cp "$OUT" changed.json
/usr/bin/python3 - changed.json plain.json plain2.json <<'EOF' || fail "a log grown once opened"
import json, sys
grow, last = json.load(open(sys.argv[1]))["logs"]
plain = json.load(open(sys.argv[2]))["logs"][0]
assert {k: v for k, v in grow.items() if k != "name"} == \
    {k: v for k, v in plain.items() if k != "name"}, "GROW"
assert last["records"] == json.load(open(sys.argv[3]))["logs"][0]["records"], last
EOF

# A log that shrinks once the run has opened it fails: "changed while being read". With -j 2 the
# run takes its first two logs before it reads any: SHRINK is open, with the size it had, while
# the run waits for the FIFO's writer; it is cut then, and read after.
cp CALLERS SHRINK
rm -f last && mkfifo last
set +e
timeout 60 "$LWT" -f json -j 2 SHRINK last >"$OUT" 2>"$ERR" &
runner=$!
set -e
exec 3>last
truncate -s 64010 SHRINK
cat CALLERS.2 >&3
exec 3>&-
set +e
wait "$runner"
status=$?
set -e
expect_status 1 "a log cut while the run reads it"
expect_errors "logwatchtally: SHRINK: changed while being read"
/usr/bin/python3 - "$OUT" plain2.json <<'EOF' || fail "a log cut once opened"
import json, sys
shrink, last = json.load(open(sys.argv[1]))["logs"]
assert shrink == {"name": "SHRINK", "error": "changed while being read"}, shrink
assert last["records"] == json.load(open(sys.argv[2]))["logs"][0]["records"], last
EOF
echo "PASS batch bad input"
