#!/usr/bin/env bash
# -f sqlite as a whole process beside its floor and beside the JSON report:
#  1. the 32767-record sample (seed 1) into a new database, every table (hyperfine, a new file
#     each run), the JSON report of the same log, and the bare bulk insert of the same rows
#     (build/bench/database_insert_bench: prepared statements, one transaction, the same schema
#     and indexes, the insert alone timed in its process);
#  2. 1000 logs into one database in one run, and 10 and 100 for scale: wall time and peak
#     resident memory (/usr/bin/time).
# Usage: bash bench/database_run.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
lwt=$build/src/logwatchtally
work=$(mktemp -d "${TMPDIR:-/tmp}/lwt-database-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/tools/generate_callers" --seed 1 --records 32767 CALLERS >/dev/null
echo "cores: $(nproc)"

"$lwt" -q -o sample.db CALLERS
echo "rows: $(sqlite3 sample.db "SELECT (SELECT count(*) FROM calls) || ' calls, ' ||
  (SELECT count(*) FROM transfers) || ' transfers, ' || (SELECT count(*) FROM events) || ' lines'")"
hyperfine -N --warmup 3 --runs 31 --prepare 'rm -f new.db' \
  -n "sqlite, every table" "$lwt -q -o new.db CALLERS" \
  -n "json" "$lwt -q -f json -o new.json CALLERS" --style basic 2>&1
"$build/bench/database_insert_bench" sample.db 31

# Many logs into one database: each a log of its own (1000 generated logs of 500 records).
mkdir logs
for seed in $(seq 1 1000); do
  "$build/tools/generate_callers" --seed "$seed" --records 500 "logs/CALLERS.$seed" >/dev/null
done
for count in 10 100 1000; do
  rm -f many.db
  seq 1 "$count" | sed 's|^|logs/CALLERS.|' >list
  /usr/bin/time -f "$count logs: %e s wall, peak %M KiB" "$lwt" -q -o many.db $(cat list) 2>&1 |
    tail -1
done
echo "1000 logs: $(sqlite3 many.db "SELECT count(*) || ' logs, ' || (SELECT count(*) FROM events) || ' lines' FROM logs")"
rm -f many.db
/usr/bin/time -f "1000 logs -f json: %e s wall, peak %M KiB" "$lwt" -q -f json -o many.json \
  $(cat list) 2>&1 | tail -1
