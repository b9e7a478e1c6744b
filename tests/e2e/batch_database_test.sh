#!/usr/bin/env bash
# -f sqlite with the installed program, the database read back with the sqlite3 command and with
# Python's sqlite3 (tests/e2e/database_check.py): a new file holds the JSON report's figures and
# the generator's account and leaves nothing beside it; a rerun changes nothing; a grown log
# replaces its rows, a new log of the same name is added beside the old one; a log that cannot
# be read changes no rows and says why; a file that is not SQLite, a database of another schema
# or of a newer version is refused untouched; a run ended part-way (SIGTERM, SIGKILL) leaves the
# rows as they were; a reader in a transaction sees the old rows while a run writes, and the new
# ones after, and the file is back in rollback-journal mode.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

dbcheck() {
  /usr/bin/python3 "$E2E_SOURCE/tests/e2e/database_check.py" "$@" || fail "database_check $*"
}
query() {  # database, SQL: the answer of the sqlite3 command
  sqlite3 -batch "$1" "$2" || fail "sqlite3 $1 '$2'"
}
dump() {  # database: every row of every table, as the sqlite3 command prints them
  sqlite3 -batch "$1" .dump || fail "sqlite3 $1 .dump"
}
expect_query() {  # database, SQL, expected answer
  local got
  got=$(query "$1" "$2")
  [ "$got" = "$3" ] || fail "$2 on $1: '$got', expected '$3'"
}

generate A 11 3000
generate B 12 2000
generate C 13 1500
"$GENERATOR" --seed 11 --records 3000 --expect A >A.expect

# A new database: the figures of the JSON report, the generator's account; no file beside it.
mkdir new
run_lwt -q -o new/board.db A B
expect_status 0 "-o new/board.db A B"
expect_only_files new board.db
run_lwt -q -f json --top 0 -o both.json A B
expect_status 0 "-f json A B"
dbcheck figures new/board.db both.json
dbcheck expect new/board.db A A.expect
for period in week month year; do
  run_lwt -q -f json --by "$period" -o "$period.json" A B
  expect_status 0 "-f json --by $period A B"
  dbcheck periods new/board.db "$period" "$period.json"
done
expect_query new/board.db "PRAGMA journal_mode" delete
expect_query new/board.db "SELECT key || '=' || value FROM meta ORDER BY key" \
  "$(printf 'format=logwatchtally-database\nlogwatchtally=%s\nversion=1' \
    "$("$LWT" --version | head -1 | awk '{print $NF}')")"
# Every call, transfer and line of the log, field by field as the CSV row tables have them.
for table in calls transfers events; do
  run_lwt -q --table "$table" -o "A.$table.csv" A
  expect_status 0 "--table $table"
done
dbcheck rows new/board.db A A.calls.csv A.transfers.csv A.events.csv

# Every row of the generator's account of a log with control bytes, high bytes and garbage.
generate R 14 3000 --random-bytes
"$GENERATOR" --seed 14 --records 3000 --random-bytes --expect-rows R.copy >R.rows
cmp -s R R.copy || fail "the generator wrote another log with its account"
run_lwt -q -o account.db R
expect_status 0 "-o account.db R"
dbcheck account account.db R R.rows

# A log made by hand: activity before the first logon, the hour 12, February 29, a date that
# does not read, a control byte, a denied logon and the line after it, an empty record.
/usr/bin/python3 - <<'EOF'
def record(text):
    return text.encode("latin-1").ljust(64, b" ")
def logon(text, duration="00:10:00"):
    return text.encode("latin-1").ljust(120, b" ") + duration.encode("ascii")
with open("HAND", "wb") as log:
    log.write(record("     C:EARLY.ZIP Downloaded at 11:50 PM using X"))
    log.write(logon("ANN LEE on at 02-29-84, 12:05 AM from DENVER, CO, 300 BAUD, N,8,1 and the rest of the line"))
    log.write(record("     C:A\x1bB.ZIP Downloaded at 12:10 AM using A"))
    log.write(logon("BOB KAY on at 03-01-84, 12:30 PM from BOULDER, CO, 1200 BAUD, N,8,1 and the rest of the line"))
    log.write(logon("EVE ROE on at 03-01-84, 1:00 PM***** LOGON DENIED *****, 300 BAUD, "
                    "EVEN PARITY, 7 DATA BITS, 1 STOP BIT."))
    log.write(record("   Password Attempt Failed: GUESS"))
    log.write(logon("CY DOE on at 13-45-84, 2:00 PM from AURORA, CO, 1200 BAUD, N,8,1 and the rest of the line"))
    log.write(b"\0" * 64)
EOF
run_lwt -q -o hand.db HAND
expect_status 0 "-o hand.db HAND"
expect_query hand.db "SELECT record, date, time, sysop, name, city, speed, connect_seconds FROM calls" \
  "$(printf '%s\n' '2|1984-02-29|00:05|0|ANN LEE|DENVER, CO|300|600.0' \
    '5|1984-03-01|12:30|0|BOB KAY|BOULDER, CO|1200|600.0' '10|||0|CY DOE|AURORA, CO|1200|600.0')"
expect_query hand.db "SELECT record, ifnull(call_record, 'none'), direction, file, protocol FROM transfers" \
  "$(printf '%s\n' '1|none|download|EARLY.ZIP|xmodem' '4|2|download|A\u001bB.ZIP|ascii')"
expect_query hand.db "SELECT record, ifnull(call_record, 'none'), kind FROM events" \
  "$(printf '%s\n' '1|none|files_downloaded' '2|2|logon' '4|2|files_downloaded' '5|5|logon' \
    '7|none|logon_denied' '9|none|password_failures' '10|10|logon' '12|10|empty')"
expect_query hand.db "SELECT hex(raw) FROM events WHERE record = 4" \
  "$(head -c 256 HAND | tail -c 64 | od -An -tx1 | tr -d ' \n' | tr a-f A-F)"
expect_query hand.db "SELECT count(*) FROM events WHERE instr(text, char(27)) > 0" 0
run_lwt -q -f json --top 0 -o hand.json HAND
dbcheck figures hand.db hand.json

# The name of the output chooses the format; -f sqlite does too.
run_lwt -q -f sqlite -o new/named.data A
expect_status 0 "-f sqlite -o new/named.data"
[ "$(query new/named.data "SELECT records FROM logs")" = 3000 ] || fail "-f sqlite wrote no database"

# A rerun changes nothing.
dump new/board.db >before.sql
run_lwt -q -o new/board.db A B
expect_status 0 "a rerun"
dump new/board.db >after.sql
cmp -s before.sql after.sql || fail "a rerun changed the database: $(diff before.sql after.sql | head -5)"

# A log that grows is the same log: from 20 records (fewer than its fingerprint's 64) and from
# 100, its rows replaced by the grown log's.
for start in 20 100; do
  mkdir grow$start
  head -c $((start * 64)) A >grow$start/CALLERS
  run_lwt -q -o grow$start/board.db grow$start/CALLERS
  expect_status 0 "the first $start records"
  expect_query grow$start/board.db "SELECT count(*), sum(records) FROM logs" "1|$start"
  cp A grow$start/CALLERS
  run_lwt -q -o grow$start/board.db grow$start/CALLERS
  expect_status 0 "grown from $start records"
  expect_query grow$start/board.db "SELECT log, records FROM logs" "1|3000"
  run_lwt -q -f json --top 0 -o grow$start/grown.json grow$start/CALLERS
  dbcheck figures grow$start/board.db grow$start/grown.json
done

# The board starts a new log under the same name: a log beside the old one, whose rows stay.
mkdir rotate
cp A rotate/CALLERS
run_lwt -q -o rotate/board.db rotate/CALLERS
expect_status 0 "the first log"
days_of_first=$(query rotate/board.db "SELECT count(*) || ' ' || sum(calls) FROM days WHERE log = 1")
cp C rotate/CALLERS
run_lwt -q -o rotate/board.db rotate/CALLERS
expect_status 0 "the rotated log"
expect_query rotate/board.db "SELECT log, name, records FROM logs ORDER BY log" \
  "$(printf '1|rotate/CALLERS|3000\n2|rotate/CALLERS|1500')"
expect_query rotate/board.db "SELECT count(*) || ' ' || sum(calls) FROM days WHERE log = 1" \
  "$days_of_first"
run_lwt -q -f json --top 0 -o rotate/new.json rotate/CALLERS
dbcheck figures rotate/board.db rotate/new.json

# A log that cannot be read changes no rows; its last_error says why. A name never read gets a
# row of its own. The database is committed all the same, and the status is 1.
dump rotate/board.db | grep -v '^INSERT INTO logs' >rotate/before.sql
mv rotate/CALLERS rotate/gone
run_lwt -q -o rotate/board.db rotate/CALLERS rotate/never
expect_status 1 "a missing log"
expect_errors "logwatchtally: rotate/CALLERS: No such file or directory" \
  "logwatchtally: rotate/never: No such file or directory"
expect_query rotate/board.db "SELECT log, name, records, last_error FROM logs ORDER BY log" \
  "$(printf '1|rotate/CALLERS|3000|\n2|rotate/CALLERS|1500|No such file or directory\n3|rotate/never||No such file or directory')"
dump rotate/board.db | grep -v '^INSERT INTO logs' >rotate/after.sql
cmp -s rotate/before.sql rotate/after.sql || fail "a missing log changed rows"
# A new database of no log read is not made.
run_lwt -q -o nothing.db missing
expect_status 1 "no log read into a new database"
[ ! -e nothing.db ] || fail "a run that read no log made a database"

# Refused untouched: a file that is not SQLite, a database of another schema, one of a newer
# version of this one.
printf 'not a database at all\n' >text.db
sqlite3 other.db "CREATE TABLE board (x); INSERT INTO board VALUES (1);"
cp new/board.db newer.db
sqlite3 newer.db "UPDATE meta SET value = '2' WHERE key = 'version'"
while IFS='|' read -r file reason; do
  sum=$(md5sum "$file")
  run_lwt -q -o "$file" A
  expect_status 1 "-o $file"
  expect_errors "logwatchtally: $file: $reason"
  [ "$(md5sum "$file")" = "$sum" ] || fail "$file was changed"
  [ ! -e "$file-wal" ] && [ ! -e "$file-journal" ] || fail "a file was left beside $file"
done <<'EOF'
text.db|not a SQLite database
other.db|not a logwatchtally database
newer.db|made by a newer logwatchtally (database version 2, this program writes version 1)
EOF

# A failure part-way, injected by a trigger of the database: the log before it was written
# (its rows deleted and written again), the failure rolls all of it back.
cp new/board.db fault.db
sqlite3 fault.db "CREATE TRIGGER fault BEFORE INSERT ON logs WHEN NEW.name = 'C'
  BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"
dump fault.db >fault.before.sql
run_lwt -q -j 1 -o fault.db A C
expect_status 1 "a fault part-way"
expect_errors "logwatchtally: fault.db: injected fault"
dump fault.db >fault.after.sql
cmp -s fault.before.sql fault.after.sql || fail "a fault part-way changed the rows"
expect_query fault.db "PRAGMA journal_mode" delete

# Ended part-way: the run waits on a FIFO after its first log, inside its transaction.
cp new/board.db part.db
dump part.db >part.before.sql
for signal in TERM KILL; do
  rm -f pipe && mkfifo pipe
  "$LWT" -q -j 1 -o part.db C pipe </dev/null >/dev/null 2>part.err &
  writer=$!
  wait_until test -e part.db-wal
  kill -"$signal" "$writer"
  set +e
  wait "$writer"
  status=$?
  set -e
  [ "$signal" = KILL ] || expect_status 143 "SIGTERM part-way"
  dump part.db >part.after.sql
  cmp -s part.before.sql part.after.sql || fail "SIG$signal part-way changed the rows"
  expect_query part.db "PRAGMA integrity_check" ok
done
# The run after a kill finds the rows as they were and puts the file back in rollback mode.
run_lwt -q -o part.db C
expect_status 0 "the run after a kill"
expect_query part.db "SELECT count(*) FROM logs" 3
expect_query part.db "PRAGMA journal_mode" delete
[ ! -e part.db-wal ] && [ ! -e part.db-shm ] || fail "the run after a kill left WAL files"

# A reader in a read transaction while a run writes: it sees the old rows while the run holds
# its transaction open (waiting on the FIFO) and after the run has committed, and the new ones
# once it begins anew; the run waits for it to put the file back in rollback-journal mode.
cp new/board.db read.db
rm -f pipe && mkfifo pipe
"$LWT" -q -j 1 -o read.db C pipe </dev/null >/dev/null 2>read.err &
writer=$!
wait_until test -e read.db-wal
/usr/bin/python3 "$E2E_SOURCE/tests/e2e/database_check.py" hold read.db ready go readings &
reader=$!
wait_until test -e ready
cat B >pipe
# Committed: seen by a new reader (the sqlite3 command) while the first holds its transaction.
committed() {
  kill -0 "$writer" 2>/dev/null || fail "the run beside a reader ended: $(cat read.err)"
  [ "$(sqlite3 -batch -cmd '.timeout 2000' read.db 'SELECT count(*) FROM logs' 2>/dev/null)" = 4 ]
}
wait_until committed
touch go
wait "$reader" || fail "the reader failed"
set +e
wait "$writer"
status=$?
set -e
expect_status 0 "the run beside a reader (stderr: $(cat read.err))"
old=$(sqlite3 -batch new/board.db "SELECT count(*) || ',' || sum(all_calls) FROM logs")
new=$(sqlite3 -batch read.db "SELECT count(*) || ',' || sum(all_calls) FROM logs")
[ "$(/usr/bin/python3 -c 'import json,sys; r=json.load(open("readings")); print(" ".join(",".join(map(str, r[k])) for k in ("before", "during", "after")))')" = "$old $old $new" ] ||
  fail "the reader saw $(cat readings), expected $old twice, then $new"
expect_query read.db "PRAGMA journal_mode" delete
[ ! -e read.db-wal ] && [ ! -e read.db-shm ] || fail "the run left its WAL files"

# A user without write access to the folder (a run as root writes anywhere): the database a
# run left is read in rollback-journal mode; a run of that user that cannot write beside it is
# refused at once, the database untouched.
if [ "$(id -u)" = 0 ]; then
  mkdir shelf && cp new/board.db shelf/board.db && chmod 666 shelf/board.db && chmod 555 shelf
  chmod 755 "$E2E_DIR" new
  chmod 644 A
  other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  [ "$("${other[@]}" sqlite3 -batch shelf/board.db 'SELECT count(*) FROM logs')" = 2 ] ||
    fail "a reader without write access to the folder cannot read the database"
  sum=$(md5sum shelf/board.db)
  RUN_AS=("${other[@]}")
  run_lwt -q -o shelf/board.db A
  RUN_AS=()
  expect_status 1 "a database in a folder its user cannot write"
  expect_errors "logwatchtally: shelf/board.db: attempt to write a readonly database"
  [ "$(md5sum shelf/board.db)" = "$sum" ] || fail "the database in a read-only folder was changed"
  chmod 755 shelf
fi

# Two runs at once into one database: each waits for the other's transaction, both logs are
# in it, and the one that ends last puts the file back in rollback-journal mode without either
# giving up on it (nothing said on standard error).
cp new/board.db both.db
for k in 1 2 3 4; do generate "P$k" $((40 + k)) 20000; done
"$LWT" -q -o both.db P1 P2 </dev/null >/dev/null 2>both1.err &
first=$!
"$LWT" -q -o both.db P3 P4 </dev/null >/dev/null 2>both2.err &
second=$!
wait "$first" || fail "the first of two runs at once: $(cat both1.err)"
wait "$second" || fail "the second of two runs at once: $(cat both2.err)"
[ ! -s both1.err ] && [ ! -s both2.err ] || fail "two runs at once: $(cat both1.err both2.err)"
expect_query both.db "SELECT group_concat(name, ' ') FROM (SELECT name FROM logs ORDER BY name)" \
  "A B P1 P2 P3 P4"
expect_query both.db "PRAGMA journal_mode" delete

echo "PASS"
