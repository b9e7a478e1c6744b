#!/usr/bin/env bash
# A year of a board that starts a new log each month, in an archive that holds them in the order
# of their names (APR, AUG, DEC, FEB, ...), with the installed program: --sort period reports them
# January to December, --combined --compare sets each month of the year beside the one before
# it, and today, yesterday and -N count back from LOGWATCHTALLY_TODAY.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

months=(JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC)
mkdir year
for k in "${!months[@]}"; do
  "$GENERATOR" --seed $((200 + k)) --records 1500 --first-day "$(printf '1994-%02d-01' $((k + 1)))" \
    "year/CALLERS.${months[$k]}" >/dev/null
done
(cd year && tar cf ../YEAR.TAR $(printf '%s\n' "${months[@]/#/CALLERS.}" | sort))

run_lwt -f json --by month --combined --compare --sort period YEAR.TAR
expect_status 0 "--sort period --combined --compare"
check schema "$SCHEMA" "$OUT"
/usr/bin/python3 - "$OUT" <<'PY' || fail "the year by month"
import json, sys
report = json.load(open(sys.argv[1]))
names = [log["name"] for log in report["logs"]]
order = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
assert names == ["YEAR.TAR!CALLERS." + m for m in order], names
months = report["combined"]["months"]
assert [m["month"] for m in months] == ["1994-%02d" % k for k in range(1, 13)], months
for k, month in enumerate(months):
    log = report["logs"][k]["months"]
    # Each log holds half a month or so of its own month: the combined month is that log.
    assert len(log) == 1 and log[0]["calls"] == month["calls"], (log, month)
    assert log[0]["complete"] is False and 10 < log[0]["days_covered"] < 31, log
    if k == 0:
        assert month["change"] is None, month
        continue
    before = months[k - 1]
    for figure in ("calls", "downloads", "uploads"):
        change = month["change"][figure]
        assert change["delta"] == month[figure] - before[figure], (figure, month, before)
        exact = (month[figure] - before[figure]) * 100 / before[figure]
        assert abs(change["percent"] - exact) <= 0.05 + 1e-9, (figure, change, exact)
# The logs begin on the first of their month: from the first day of the year's calls to the last
# every month is whole, but December, whose log ends in its middle.
assert [m["complete"] for m in months] == [True] * 11 + [False], months
PY

# The archive's own order without --sort; the last month in words with --compare.
run_lwt -f json --by month YEAR.TAR
expect_status 0 "--sort given"
/usr/bin/python3 -c '
import json, sys
names = [log["name"][-3:] for log in json.load(open(sys.argv[1]))["logs"]]
assert names == sorted(names) and names[0] == "APR", names' "$OUT" || fail "the archive's order"
run_lwt -f text --by month --compare --combined-only YEAR.TAR
expect_status 0 "text --compare"
grep -Eq '^  December 1994: [0-9,]+ calls, [-+][0-9.]+% on November \([0-9]+ of 31 days\)$' "$OUT" ||
  fail "the text's last month: $(grep -m1 'December 1994' "$OUT")"
run_lwt -f csv --table years --compare --combined-only YEAR.TAR
expect_status 0 "csv --table years"
grep -q '^\*combined\*,1994,' "$OUT" || fail "the year's row: $(cat "$OUT")"

# today, yesterday and -N by the day LOGWATCHTALLY_TODAY fixes.
export LOGWATCHTALLY_TODAY=1994-03-10
run_lwt -f json --since -9 --until yesterday year/CALLERS.MAR
expect_status 0 "--since -9 --until yesterday"
/usr/bin/python3 -c '
import json, sys
report = json.load(open(sys.argv[1]))
assert (report["since"], report["until"]) == ("1994-03-01", "1994-03-09"), report["since"]
days = report["logs"][0]["days"]
assert days[0]["date"] >= "1994-03-01" and days[-1]["date"] <= "1994-03-09", days' "$OUT" ||
  fail "the dates counted back"
run_lwt -f json --since today year/CALLERS.MAR
expect_status 0 "--since today"
grep -q '"since": "1994-03-10"' "$OUT" || fail "--since today"
LOGWATCHTALLY_TODAY=1994-02-30 run_lwt --since today year/CALLERS.MAR
expect_usage_error "LOGWATCHTALLY_TODAY is not a date (YYYY-MM-DD, a calendar date)" "a bad today"
LOGWATCHTALLY_TODAY=1994-02-30 run_lwt -f csv --since 1994-03-01 year/CALLERS.MAR
expect_status 0 "a bad today not used"
unset LOGWATCHTALLY_TODAY

# --until on a day without calls cuts the combined report's February there: the March log's
# logons run past it. The February log alone ends at its own last logon. Every format says so.
run_lwt -f json --by month --until 1994-02-25 --combined year/CALLERS.JAN year/CALLERS.FEB \
  year/CALLERS.MAR
expect_status 0 "--until between the logs"
/usr/bin/python3 - "$OUT" <<'PY' || fail "the days covered to --until"
import json, sys
report = json.load(open(sys.argv[1]))
february = report["logs"][1]
last = february["last_logon"]["iso"][:10]
assert "1994-02-01" < last < "1994-02-25", last
assert february["months"][0]["days_covered"] == int(last[8:]), february["months"]
months = report["combined"]["months"]
assert [(m["month"], m["complete"], m["days_covered"]) for m in months] == [
    ("1994-01", True, 31), ("1994-02", False, 25)], months
PY
cut_run() { run_lwt "$@" --compare --until 1994-02-25 --combined-only year/CALLERS.JAN \
  year/CALLERS.FEB year/CALLERS.MAR; expect_status 0 "$1 $2"; }
cut_run -f csv --table months
grep -q '^\*combined\*,1994-02,[0-9]*,[0-9]*,[0-9]*,[0-9]*,0,25,' "$OUT" || fail "csv: $(cat "$OUT")"
cut_run -f jsonl --table months
grep -q '"month":"1994-02",.*"complete":false,"days_covered":25,' "$OUT" || fail "jsonl: $(cat "$OUT")"
for format in text html bulletin; do
  cut_run -f "$format" --by month
  grep -q 'February 1994: [0-9,]* calls, [-+][0-9.]*% on January (25 of 28 days)' "$OUT" ||
    fail "$format: the last month in words"
done
cut_run -f text --by month
grep -q '^  1994-02 (25 of 28 days) ' "$OUT" || fail "text: the month's mark"
echo "a year of monthly logs in order, month beside month"
