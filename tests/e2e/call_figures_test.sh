#!/usr/bin/env bash
# The figures of the calls from the real binary, as a script gets them: --top and --by reach
# every format, --table picks the CSV table of the figures, the combined report sums the logs,
# and -o writes the table into a file.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
cd "$E2E_DIR"

"$GENERATOR" --seed 71 --records 3000 ONE >/dev/null
"$GENERATOR" --seed 72 --records 3000 --random-bytes TWO >/dev/null

# JSON: the top 3 of every list, by month, and the combined report the sum of the two logs.
"$BINARY" -q -f json --top 3 --by month --combined ONE TWO >report.json ||
  fail "json: exit status $?"
/usr/bin/python3 - report.json <<'EOF' || fail "json: the figures are not as asked"
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
logs, combined = report["logs"], report["combined"]
assert len(logs) == 2, len(logs)
for r in logs + [combined]:
    for key in ("top_callers", "top_cities", "top_files"):
        assert len(r[key]) == 3, (key, len(r[key]))
    assert "months" in r and "days" not in r, sorted(r)
    assert all(len(m["month"]) == 7 for m in r["months"]), r["months"][:2]
    assert sum(m["calls"] for m in r["months"]) == sum(r["calls_by_weekday"])
for key in ("calls_by_hour", "calls_by_weekday"):
    assert combined[key] == [a + b for a, b in zip(logs[0][key], logs[1][key])], key
assert combined["calls"]["user"] == logs[0]["calls"]["user"] + logs[1]["calls"]["user"]
EOF

# CSV: 24 rows of hours for each log and the combined report, in a file named by -o.
"$BINARY" -q --table hours --combined -o hours.csv ONE TWO || fail "csv hours: exit status $?"
[ -f hours.csv ] || fail "no hours.csv"
/usr/bin/python3 - hours.csv report.json <<'EOF' || fail "csv hours: rows are not the JSON's"
import csv, json, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
assert rows[0] == ["log", "hour", "calls"], rows[0]
assert [r[0] for r in rows[1:]] == ["ONE"] * 24 + ["TWO"] * 24 + ["*combined*"] * 24
report = json.load(open(sys.argv[2], encoding="utf-8"))
for k, r in enumerate(report["logs"] + [report["combined"]]):
    assert [int(row[2]) for row in rows[1 + 24 * k:25 + 24 * k]] == r["calls_by_hour"], k
EOF

# CSV of callers: the top 2 of each log.
"$BINARY" -q -f csv --table callers --top 2 ONE TWO >callers.csv || fail "csv callers: $?"
[ "$(wc -l <callers.csv)" = 5 ] || fail "csv callers: $(cat callers.csv)"
head -1 callers.csv | grep -q $'^log,name,calls,connect_seconds,downloads,uploads,first_call,last_call\r$' ||
  fail "csv callers header: $(head -1 callers.csv)"

# Texts a spreadsheet would take for formulas (a caller, a city, a file, a log's name) stay
# text in every CSV table, with a leading '; the numbers beside them and the name - of standard
# input are as they are.
/usr/bin/python3 - <<'EOF'
def record(text):
    return text.encode("ascii").ljust(64, b" ")
logon = ('=HYPERLINK("http://x.invalid","see") on at 01-02-86, 10:00 AM from @SUM(A1), TX, '
         '1200 BAUD, N,8,1 and the rest').encode("ascii").ljust(120, b" ") + b"00:10:00"
with open("=FORMULA", "wb") as log:
    log.write(record("     C:-EVIL.EXE Downloaded at 10:00 PM using X") + logon)
EOF
for table in summary callers cities files; do
  "$BINARY" -q -f csv --table "$table" =FORMULA - <=FORMULA >"formula-$table.csv" ||
    fail "csv $table of formulas: exit status $?"
done
/usr/bin/python3 - <<'EOF' || fail "csv: a text a spreadsheet takes for a formula"
import csv
def rows(table):
    with open(f"formula-{table}.csv", encoding="utf-8", newline="") as f:
        return list(csv.reader(f, strict=True))
summary = rows("summary")
assert [r[0] for r in summary[1:]] == ["'=FORMULA", "-"], summary
assert summary[1][1] == "3" and summary[1][1:] == summary[2][1:], summary
caller = "'=HYPERLINK(\"http://x.invalid\",\"see\")"
callers = rows("callers")
assert [r[:3] for r in callers[1:]] == [["'=FORMULA", caller, "1"], ["-", caller, "1"]], callers
cities = rows("cities")
assert [r[1:] for r in cities[1:]] == [["'@SUM(A1), TX", "1"]] * 2, cities
files = rows("files")
assert [r[1:] for r in files[1:]] == [["'-EVIL.EXE", "1"]] * 2, files
EOF

# Text: the tables after the report, the lists cut as asked, nothing wider than 80 columns and no
# control byte.
"$BINARY" -q --top 4 ONE >report.txt || fail "text: exit status $?"
grep -q '^CALLS BY HOUR$' report.txt || fail "text: no calls by hour"
grep -q '^TOP CALLERS: 4 of ' report.txt || fail "text: the callers are not cut to 4"
/usr/bin/python3 - report.txt <<'EOF' || fail "text: a control byte or a line past 80 columns"
import sys
for number, line in enumerate(open(sys.argv[1], encoding="utf-8").read().split("\n"), 1):
    assert len(line) <= 80, (number, line)
    assert not any(ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in line), (number, line)
EOF
echo "PASS"
