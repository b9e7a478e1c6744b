#!/usr/bin/env bash
# The row tables from the installed binary, read as a script reads them: CSV with Python's csv
# module, JSON Lines with its json module a line at a time. Counted by kind the events give the
# counters of the JSON report, the transfers its download counts, the calls its figures of the
# calls; CSV and JSON Lines hold the same rows; -j, --combined and a date filter.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

"$GENERATOR" --seed 81 --records 5000 --random-bytes ONE >/dev/null
"$GENERATOR" --seed 82 --records 3000 TWO >/dev/null

run_lwt -q -j 4 -f json --top 0 ONE TWO
expect_status 0 "json"
cp "$OUT" report.json
for table in calls transfers events; do
  run_lwt -q -j 4 -f csv --table "$table" ONE TWO
  expect_status 0 "csv $table"
  cp "$OUT" "$table.csv"
  run_lwt -q -j 4 --table "$table" --combined -o "$table.ndjson" ONE TWO
  expect_status 0 "jsonl $table"
done

/usr/bin/python3 - report.json <<'EOF' || fail "the rows do not add up to the report"
import collections, csv, json, sys

report = json.load(open(sys.argv[1], encoding="utf-8"))
logs = {r["name"]: r for r in report["logs"]}

def jsonl(path):
    with open(path, "rb") as f:
        data = f.read()
    assert not data.startswith(b"\xef\xbb\xbf") and data.endswith(b"\n"), path
    assert b"\r" not in data, path
    return [json.loads(line) for line in data.decode("utf-8").split("\n")[:-1]]

def csv_rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, dialect="excel", strict=True))
    return rows[0], rows[1:]

# A JSON Lines value as its CSV field.
def field(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "1" if value else "0"
    if not isinstance(value, str):
        return str(value)
    text = "".join("\\u%04x" % ord(c) if ord(c) < 0x20 or ord(c) == 0x7F else
                   "\\\\" if c == "\\" else c for c in value)
    return "'" + text if value[:1] in ("=", "+", "-", "@", "\t", "\r") else text

tables = {}
for table in ("calls", "transfers", "events"):
    objects = jsonl(table + ".ndjson")
    header, rows = csv_rows(table + ".csv")
    assert len(objects) == len(rows), (table, len(objects), len(rows))
    for o, row in zip(objects, rows):
        assert list(o) == header, (table, list(o), header)
        assert [field(v) for v in o.values()] == row, (table, o, row)
    # Every log's rows in file order, the logs in the order given; --combined adds none.
    assert [o["log"] for o in objects] == sorted((o["log"] for o in objects),
                                                 key=["ONE", "TWO"].index), table
    for name in logs:
        records = [o["record"] for o in objects if o["log"] == name]
        assert records == sorted(records) and len(set(records)) == len(records), (table, name)
    tables[table] = objects

keywords = ["files_downloaded", "download_aborts", "files_uploaded", "calls_switched_450",
            "security_limit_changes", "operator_pages", "security_violations",
            "users_locked_out", "exits_to_dos", "locked_out_attempts", "password_failures",
            "password_changes"]
for name, r in logs.items():
    counters = r["counters"]
    events = [o for o in tables["events"] if o["log"] == name]
    kinds = collections.Counter(o["kind"] for o in events)
    for key in keywords:
        assert kinds[key] == counters[key], (name, key, kinds[key], counters[key])
    assert kinds["logon_denied"] == counters["logons_denied"], name
    assert kinds["sysop_session"] == counters["sysop_sessions"], name
    # Every record once: a logon pair is a line of two.
    pairs = kinds["logon"] + kinds["logon_denied"] + kinds["sysop_session"]
    assert len(events) + pairs == r["records"], (name, len(events), pairs, r["records"])
    assert all((o["text"] is None) == (o["kind"] == "empty") for o in events), name

    transfers = [o for o in tables["transfers"] if o["log"] == name]
    by = collections.Counter((o["direction"], o["protocol"]) for o in transfers)
    assert by["download", "xmodem"] == counters["downloads_xmodem"], name
    assert by["download", "ascii"] == counters["downloads_ascii"], name
    assert by["upload", "xmodem"] == counters["uploads_xmodem"], name
    assert by["upload", "ascii"] == counters["uploads_ascii"], name
    files = collections.Counter(o["file"] for o in transfers if o["direction"] == "download")
    assert files == {d["name"]: d["count"] for d in r["downloads"]}, name
    # A transfer is in the session of the call it names (or of none).
    call_records = {o["record"] for o in tables["calls"] if o["log"] == name}
    assert all(o["call_record"] is None or o["call_record"] in call_records
               for o in transfers), name

    calls = [o for o in tables["calls"] if o["log"] == name]
    assert sum(not o["sysop"] for o in calls) == r["calls"]["user"], name
    assert sum(o["sysop"] for o in calls) == r["calls"]["sysop"], name
    days = collections.defaultdict(lambda: [0, 0, 0, 0])
    hours = [0] * 24
    for o in calls:
        if o["date"] is None:
            continue
        day = days[o["date"]]
        for k, key in enumerate(("connect_seconds", "downloads", "uploads")):
            day[k + 1] += o[key]
        day[0] += 1
        if o["time"] is not None:
            hours[int(o["time"][:2])] += 1
    assert hours == r["calls_by_hour"], name
    assert {d["date"]: [d["calls"], d["connect_seconds"], d["downloads"], d["uploads"]]
            for d in r["days"] if d["calls"]} == dict(days), name
    callers = collections.Counter(o["name"] for o in calls if not o["sysop"])
    assert callers == {c["name"]: c["calls"] for c in r["top_callers"]}, name
    assert sum(o["downloads"] for o in calls) == sum(c["downloads"] for c in r["top_callers"]) + \
        sum(o["downloads"] for o in calls if o["sysop"]), name
EOF

# Every row as the generator's account of the log has it, with and without dates: its texts
# are the bytes it wrote, read as code page 437.
"$GENERATOR" --seed 81 --records 5000 --random-bytes --expect-rows ONE >account.jsonl
"$GENERATOR" --seed 81 --records 5000 --random-bytes --since 1986-10-20 --until 1986-11-05 \
  --expect-rows ONE >dated-account.jsonl
for table in calls transfers events; do
  run_lwt -q -f jsonl --table "$table" --since 1986-10-20 --until 1986-11-05 ONE
  expect_status 0 "jsonl $table with dates"
  cp "$OUT" "dated-$table.jsonl"
done
/usr/bin/python3 - <<'EOF' || fail "the rows are not the generator's account"
import json

def account(path):
    rows = {"calls": [], "transfers": [], "events": []}
    for line in open(path, encoding="ascii"):
        row = json.loads(line)
        table = row.pop("table")
        rows[table].append({key[:-4] if key.endswith("_hex") else key:
                            bytes.fromhex(value).decode("cp437")
                            if key.endswith("_hex") and value is not None else value
                            for key, value in row.items()})
    return rows

def program(path):
    rows = []
    for line in open(path, encoding="utf-8"):
        row = json.loads(line)
        if row.pop("log") == "ONE":
            rows.append(row)
    return rows

for prefix, expected in (("", account("account.jsonl")),
                         ("dated-", account("dated-account.jsonl"))):
    for table in ("calls", "transfers", "events"):
        got = program(prefix + table + (".jsonl" if prefix else ".ndjson"))
        assert len(got) == len(expected[table]) > 0, (prefix, table, len(got))
        for g, e in zip(got, expected[table]):
            assert g == e, (prefix, table, g, e)
EOF

# A date filter keeps the rows of the sessions within its dates: counted by kind, the events
# give the filtered report's counters.
run_lwt -q -f json --since 1986-10-20 --until 1986-11-05 ONE
expect_status 0 "json with dates"
cp "$OUT" dated.json
run_lwt -q -f jsonl --table events --since 1986-10-20 --until 1986-11-05 ONE
expect_status 0 "jsonl with dates"
cp "$OUT" dated.jsonl
run_lwt -q -f jsonl --table calls --since 1986-10-20 --until 1986-11-05 ONE
expect_status 0 "jsonl calls with dates"
/usr/bin/python3 - dated.json dated.jsonl "$OUT" <<'EOF' || fail "the rows of a date filter"
import collections, json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))["logs"][0]
events = [json.loads(line) for line in open(sys.argv[2], encoding="utf-8")]
calls = [json.loads(line) for line in open(sys.argv[3], encoding="utf-8")]
assert 0 < len(calls) < 1000, len(calls)
assert all("1986-10-20" <= c["date"] <= "1986-11-05" for c in calls)
assert len(calls) == report["calls"]["user"] + report["calls"]["sysop"]
kinds = collections.Counter(e["kind"] for e in events)
for key in ("files_downloaded", "download_aborts", "files_uploaded", "password_failures"):
    assert kinds[key] == report["counters"][key], key
assert kinds["sysop_session"] == report["counters"]["sysop_sessions"]
assert {e["call_record"] for e in events} - {None} == {c["record"] for c in calls}
EOF

# The tables of figures in JSON Lines too.
run_lwt -q -f jsonl --table hours TWO
expect_status 0 "jsonl hours"
[ "$(wc -l <"$OUT")" = 24 ] || fail "jsonl hours: $(head -3 "$OUT")"
head -1 "$OUT" | grep -q '^{"log":"TWO","hour":0,"calls":[0-9]*}$' ||
  fail "jsonl hours: $(head -1 "$OUT")"
