#!/usr/bin/env bash
# What an -o file may never do to the user's files, with the installed program: an output that
# names one of the logs (the file itself, through a link, a hard link, standard input, or a name
# that a searched folder's walk would read, existing yet or not) is refused before anything is
# read and the log stays as it was; the run never reads what it writes (its temporary file is
# unseen, one left by a killed run is passed over, the last report is not read again); a run
# that read no log leaves the last good report where it was, in every format; and -o names the
# system's reason when it cannot be written ('-' being standard output).
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate C1 71 3000
generate C2 72 2000

# Every name in the test folder, and the bytes of every file, but the runs' own .out and .err.
snapshot() {
  find . \( -name .out -o -name .err -o -name prefix \) -prune -o -print | sort
  find . \( -name .out -o -name .err -o -name prefix \) -prune -o -type f -print0 | sort -z |
    xargs -0 md5sum
}

# -o names a log: status 2, the message alone (no usage line), nothing written or left.
refused() {  # output as given, the log named in the message, then the arguments of the run
  local output=$1 log=$2
  shift 2
  local before
  before=$(snapshot)
  run_lwt -q "$@"
  expect_status 2 "$*"
  expect_errors "logwatchtally: $output is one of the logs read: $log"
  [ ! -s "$OUT" ] || fail "$*: wrote to standard output"
  [ "$(snapshot)" = "$before" ] || fail "$*: files changed: $(diff <(echo "$before") <(snapshot) | tr '\n' '|')"
}
cp C1 CALLERS
gzip -k C1 && cp C1.gz CALLERS.gz
ln -s CALLERS link
ln CALLERS hard
mkdir -p d3/deeper && cp C1 d3/CALLERS
refused CALLERS CALLERS -f text -o CALLERS CALLERS
refused CALLERS.gz CALLERS.gz -f text -o CALLERS.gz CALLERS.gz
refused link CALLERS -f json -o link C2 CALLERS
refused CALLERS link -f json -o CALLERS link
refused hard CALLERS -f json -o hard CALLERS
refused CALLERS - -f json -o CALLERS - <CALLERS
# A name that the walk of a folder would read: there already, or made by this run.
refused d3/CALLERS.json d3 -o d3/CALLERS.json d3
refused d3/deeper/callers.txt d3 -o d3/deeper/callers.txt C2 d3
refused d3/report.json d3 --member '*' -o d3/report.json d3
refused d3/../d3/CALLERS.csv . -o d3/../d3/CALLERS.csv .
# A link whose target lies in the folder searched.
ln -s d3/CALLERS.new CALLERS.out
refused CALLERS.out d3 -f json -o CALLERS.out d3
cmp -s d3/CALLERS C1 && cmp -s CALLERS C1 && cmp -s CALLERS.gz C1.gz || fail "a log was changed"
[ ! -e d3/CALLERS.new ] || fail "the link's target was made"
rm CALLERS.out hard link CALLERS.gz

# Outside the folder, or a name the walk does not read: a report of the logs alone.
run_lwt -f json C1
cp "$OUT" plain.json
run_lwt -q -o d3/report.json d3
expect_status 0 "-o d3/report.json d3"
check same plain.json d3/report.json d3/CALLERS
expect_only_files d3 CALLERS deeper report.json
# The last report, met in the walk through a link or a hard link under a name the glob takes,
# is not read again.
ln -s ../outside.json d3/CALLERS.link
for run in first second; do
  run_lwt -q -o outside.json d3
  expect_status 0 "-o outside.json d3, a link to it in d3, $run run"
  check same plain.json outside.json d3/CALLERS
done
ln outside.json d3/CALLERS.hard
run_lwt -q -o outside.json d3
check same plain.json outside.json d3/CALLERS
rm d3/CALLERS.link d3/CALLERS.hard outside.json

# The temporary file is never read: unseen while the run goes on (where the file system has
# unnamed files), and one that a killed run left beside the output (report.json.XXXXXX) is
# passed over even when the member glob takes it in.
mkdir d4 && cp C1 d4/CALLERS1
cp C2 d4/report.json.AB12c3
mkfifo later
set +e
timeout 60 "$LWT" -q --member '*[0-9]' -o d4/report.json d4 later >"$OUT" 2>"$ERR" &
runner=$!
set -e
exec 3>later
during=$(cd d4 && ls -A | sort | tr '\n' ' ')
if /usr/bin/python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_TMPFILE | os.O_WRONLY))' d4 2>/dev/null; then
  [ "$during" = "CALLERS1 report.json.AB12c3 " ] || fail "the run's temporary file is seen: $during"
fi
cat C2 >&3
exec 3>&-
set +e
wait "$runner"
status=$?
set -e
expect_status 0 "-o d4/report.json d4 with a killed run's temporary file there"
/usr/bin/python3 - d4/report.json <<'EOF' || fail "the logs of d4: $(cat d4/report.json)"
import json, sys
names = [log["name"] for log in json.load(open(sys.argv[1]))["logs"]]
assert names == ["d4/CALLERS1", "later"], names
EOF
expect_only_files d4 CALLERS1 report.json report.json.AB12c3

# No log read: the last good report stays as it was, in every format; the reasons are said.
for format in text hardcopy json csv html bulletin; do
  echo "the last good report" >good
  run_lwt -q -f "$format" -o good missing nothing-here
  expect_status 1 "-f $format, no log read"
  expect_errors "logwatchtally: missing: No such file or directory" \
    "logwatchtally: nothing-here: No such file or directory"
  [ "$(cat good)" = "the last good report" ] || fail "-f $format: the last report was replaced"
done
mkdir empty-folder
run_lwt -q -o good.json empty-folder
expect_status 1 "a folder without logs"
[ ! -e good.json ] || fail "a run that read no log made its output"
# Some read: the report is written, with the failed log in its place.
run_lwt -q -o good.json missing C1
expect_status 1 "one log missing, one read"
/usr/bin/python3 - good.json <<'EOF' || fail "the report of a run with a failed log"
import json, sys
logs = json.load(open(sys.argv[1]))["logs"]
assert [log["name"] for log in logs] == ["missing", "C1"], logs
assert logs[0]["error"] == "No such file or directory", logs[0]
EOF
left=$(find . -path ./prefix -prune -o -regex '.*\.[A-Za-z0-9]\{6\}' ! -name report.json.AB12c3 -print)
[ -z "$left" ] || fail "temporary files left: $left"

# An output that cannot be written, in the system's words; '-' is standard output.
mkdir outdir
run_lwt -q -f text -o outdir C1
expect_status 1 "-o outdir"
expect_errors "logwatchtally: outdir: Is a directory"
run_lwt -q -f json -o /dev/full C1
expect_status 1 "-o /dev/full"
expect_errors "logwatchtally: /dev/full: No space left on device"
run_lwt -q -f json -o '' C1
expect_status 1 "-o ''"
expect_errors "logwatchtally: : No such file or directory"
run_lwt -q -f json -o /dev/null C1
expect_status 0 "-o /dev/null"
run_lwt -q -o - C1
expect_status 0 "-o -"
cp "$OUT" dash.txt
run_lwt -q C1
cmp -s "$OUT" dash.txt || fail "-o - is not standard output"
[ -s dash.txt ] && [ ! -e ./- ] || fail "-o - made a file named -"
echo "PASS batch output safety"
