#!/usr/bin/env bash
# --since and --until on generated logs of several weeks, with the installed program: the counts
# are those of the sessions whose logon day is in the range, both ends included (as the
# generator's own account of the log has them), the period is that of the sessions kept, a day
# split of the log adds up to the whole, and hardcopy, text, CSV and --combined show the
# filtered figures.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate CALLERS 41 3000 --distinct-files 90
generate GARBLED 42 3000 --random-bytes
# Some days of this one are CALLERS's days too.
generate CALLERS.2 47 3000

run_lwt -f json CALLERS
cp "$OUT" whole.json
read -r first last < <(/usr/bin/python3 -c '
import json, sys
log = json.load(open(sys.argv[1]))["logs"][0]
print(log["first_logon"]["iso"][:10], log["last_logon"]["iso"][:10])' whole.json)
day() { date -u -d "$1 $2 days" +%F; }
middle=$(day "$first" 12)
[ "$(day "$last" -20)" \> "$first" ] || fail "the log spans only $first to $last"

# Each range against the generator's account of the same log (--expect with the same range).
ranges=(
  "$middle -" "- $middle" "$(day "$first" 3) $middle" "$middle $middle" "$first $first"
  "$last $last" "$(day "$first" -30) $(day "$first" -1)" "$(day "$first" -1) $(day "$last" 1)"
)
for log in CALLERS GARBLED; do
  seed=$([ "$log" = CALLERS ] && echo 41 || echo 42)
  options=$([ "$log" = CALLERS ] && echo "--distinct-files 90" || echo "--random-bytes")
  for range in "${ranges[@]}"; do
    read -r since until <<<"$range"
    filter=() account=()
    [ "$since" = - ] || { filter+=(--since "$since"); account+=(--since "$since"); }
    [ "$until" = - ] || { filter+=(--until "$until"); account+=(--until "$until"); }
    # shellcheck disable=SC2086
    "$GENERATOR" --seed "$seed" --records 3000 $options "${account[@]}" --expect /dev/null \
      >account.txt
    run_lwt -f json "${filter[@]}" "$log"
    expect_status 0 "$log ${filter[*]}"
    cp "$OUT" filtered.json
    check schema "$SCHEMA" filtered.json
    check expect filtered.json 0 account.txt
    check period filtered.json "$since" "$until"
  done
done

# The range of one day holds that day's sessions from its first logon to its last; the counts
# differ from the whole log's.
run_lwt -f json --since "$middle" --until "$middle" CALLERS
/usr/bin/python3 - "$OUT" whole.json "$middle" <<'EOF' || fail "one day's report"
import json, sys
day = json.load(open(sys.argv[1]))["logs"][0]
whole = json.load(open(sys.argv[2]))["logs"][0]
assert day["first_logon"]["iso"][:10] == day["last_logon"]["iso"][:10] == sys.argv[3], day
assert 0 < day["counters"]["all_calls"] < whole["counters"]["all_calls"], day["counters"]
assert any("outside the dates left out" in note for note in day["notes"]), day["notes"]
assert not any("outside the dates" in note for note in whole["notes"]), whole["notes"]
EOF

# Until a day and since the next: the two add up to the whole log.
run_lwt -f json --until "$middle" CALLERS
cp "$OUT" before.json
run_lwt -f json --since "$(day "$middle" 1)" CALLERS
cp "$OUT" after.json
/usr/bin/python3 - whole.json before.json after.json <<'EOF' || fail "the two parts of the log"
import json, sys
whole, before, after = (json.load(open(path))["logs"][0] for path in sys.argv[1:])
for key, value in whole["counters"].items():
    if key != "distinct_files":
        assert before["counters"][key] + after["counters"][key] == value, key
assert before["session_seconds"] + after["session_seconds"] == whole["session_seconds"]
assert before["first_logon"] == whole["first_logon"] and after["last_logon"] == whole["last_logon"]
assert before["last_logon"]["iso"] < after["first_logon"]["iso"]
counts = {}
for part in (before, after):
    for download in part["downloads"]:
        counts[download["name"]] = counts.get(download["name"], 0) + download["count"]
assert counts == {d["name"]: d["count"] for d in whole["downloads"]}
EOF

# The other formats show the filtered figures, and --combined sums the filtered logs (GARBLED
# has no session in the range).
filter=(--since "$(day "$first" 4)" --until "$middle")
run_lwt -f json --combined "${filter[@]}" CALLERS CALLERS.2 GARBLED
cp "$OUT" combined.json
check combined combined.json
check period combined.json "$(day "$first" 4)" "$middle"
/usr/bin/python3 - combined.json <<'EOF' || fail "the logs of the filtered combined report"
import json, sys
calls = [log["counters"]["all_calls"] for log in json.load(open(sys.argv[1]))["logs"]]
assert calls[0] > 0 and calls[1] > 0 and calls[2] == 0, calls
EOF
run_lwt -f hardcopy --combined "${filter[@]}" CALLERS CALLERS.2 GARBLED
cp "$OUT" combined.hardcopy
check paper combined.hardcopy combined.json
run_lwt -f text --combined "${filter[@]}" CALLERS CALLERS.2 GARBLED
check text "$OUT" combined.hardcopy
run_lwt -f csv --combined "${filter[@]}" CALLERS CALLERS.2 GARBLED
cp "$OUT" summary.csv
run_lwt -f csv --table downloads --combined "${filter[@]}" CALLERS CALLERS.2 GARBLED
check csv summary.csv "$OUT" combined.json
echo "PASS batch dates"
