#!/usr/bin/python3
"""Reads the database of -f sqlite back with Python's sqlite3 and checks it against the JSON
report of the same logs and against the generator's account of a log. Each command prints what
differs and exits 1, or exits 0.

  database_check.py figures DB JSON
      Every log the JSON report (made with --top 0, by day) read is in the database under its
      name (the newest log of that name): the summary's figures in logs, last_error NULL, every
      download in downloads, every day in days; the views callers, cities, speeds, hours,
      weekdays and files where the database holds calls.
  database_check.py expect DB NAME EXPECT
      The newest log named NAME holds the counts and downloads of the generator's account
      (generate_callers --expect).
  database_check.py rows DB NAME CALLS_CSV TRANSFERS_CSV EVENTS_CSV
      The newest log named NAME holds, row by row and field by field, the rows of the CSV tables
      calls, transfers and events of the same log (-f csv --table ...): the same texts (CSV's
      leading ' before a formula-like text aside), numbers and nulls.
  database_check.py account DB NAME ROWS
      The newest log named NAME holds exactly the rows of the generator's account ROWS
      (generate_callers --expect-rows: one JSON object a line, texts as hex bytes): every call,
      transfer and line, their texts as the database writes them and each line's bytes in raw.
  database_check.py hold DB READY GO OUT
      A reader: opens DB, reads the number of logs and the sum of all_calls inside a read
      transaction, makes the file READY, waits (at most 30 s) for the file GO, reads them again in
      the same transaction, ends it and reads them once more; writes the three readings to OUT.
"""
import csv
import json
import os
import sqlite3
import sys
import time

from batch_check import COUNTERS  # the counters' keys, in the JSON report's order


class Mismatch(Exception):
    pass


def expect_equal(what, got, expected):
    if got != expected:
        raise Mismatch("%s: %r, expected %r" % (what, got, expected))


def connect(path):
    # Read only: a check never changes what it checks.
    return sqlite3.connect("file:%s?mode=ro" % path, uri=True)


def visible(text):
    """A text of the JSON report as the database stores it: its control characters, and those
    that turn the direction of a name or break its line, as the visible \\u00XX, the backslash
    doubled, as CSV writes them."""
    out = []
    for c in text:
        code = ord(c)
        if c == "\\":
            out.append("\\\\")
        elif code < 0x20 or 0x7F <= code <= 0x9F or 0x202A <= code <= 0x202E \
                or 0x2066 <= code <= 0x2069 or code in (0x2028, 0x2029):
            out.append("\\u%04x" % code)
        else:
            out.append(c)
    return "".join(out)


def newest_log(db, name):
    row = db.execute("SELECT log FROM logs WHERE name = ? ORDER BY log DESC LIMIT 1",
                     (visible(name),)).fetchone()
    if row is None:
        raise Mismatch("no log named %r in the database" % name)
    return row[0]


def check_figures(db_path, json_path):
    db = connect(db_path)
    db.row_factory = sqlite3.Row
    with open(json_path, encoding="utf-8") as f:
        document = json.load(f)
    for report in document["logs"]:
        if "error" in report:
            continue
        name = report["name"]
        log = newest_log(db, name)
        row = db.execute("SELECT * FROM logs WHERE log = ?", (log,)).fetchone()
        expect_equal("%s records" % name, row["records"], report["records"])
        expect_equal("%s tail_bytes" % name, row["tail_bytes"], report["tail_bytes"])
        for end in ("first_logon", "last_logon"):
            expected = report[end]["iso"] if report[end] else None
            expect_equal("%s %s" % (name, end), row[end], expected)
        for key in COUNTERS:
            expect_equal("%s %s" % (name, key), row[key], report["counters"][key])
        expect_equal("%s session_seconds" % name, row["session_seconds"],
                     report["session_seconds"])
        for key in ("utilisation_minutes", "elapsed_minutes"):
            expect_equal("%s %s" % (name, key), row[key], report[key])
        expect_equal("%s last_error" % name, row["last_error"], None)
        downloads = {r["file"]: r["count"] for r in
                     db.execute("SELECT file, count FROM downloads WHERE log = ?", (log,))}
        expect_equal("%s downloads" % name, downloads,
                     {visible(d["name"]): d["count"] for d in report["downloads"]})
        days = [dict(r) for r in db.execute(
            "SELECT date, calls, connect_seconds, downloads, uploads FROM days WHERE log = ?"
            " ORDER BY date", (log,))]
        # A day is always whole: the report's complete and days_covered have no column here.
        figures = ("date", "calls", "connect_seconds", "downloads", "uploads")
        expect_equal("%s days" % name, days,
                     [{key: day[key] for key in figures} for day in report["days"]])
        files = [(r["file"], r["count"]) for r in
                 db.execute("SELECT file, count FROM files WHERE log = ? ORDER BY rank", (log,))]
        expect_equal("%s files" % name, files,
                     [(visible(f["name"]), f["count"]) for f in report["top_files"]])
        if db.execute("SELECT count(*) FROM calls WHERE log = ?", (log,)).fetchone()[0] == 0:
            continue
        check_call_views(db, log, name, report)


def check_call_views(db, log, name, report):
    calls = dict(db.execute("SELECT sysop, count(*) FROM calls WHERE log = ? GROUP BY sysop",
                            (log,)).fetchall())
    expect_equal("%s calls by sysop" % name, (calls.get(0, 0), calls.get(1, 0)),
                 (report["calls"]["user"], report["calls"]["sysop"]))
    hours = [0] * 24
    for hour, count in db.execute("SELECT hour, calls FROM hours WHERE log = ?", (log,)):
        hours[hour] = count
    expect_equal("%s hours" % name, hours, report["calls_by_hour"])
    weekdays = [0] * 7
    for day, count in db.execute("SELECT day, calls FROM weekdays WHERE log = ?", (log,)):
        weekdays[day - 1] = count
    expect_equal("%s weekdays" % name, weekdays, report["calls_by_weekday"])
    speeds = dict(db.execute("SELECT speed, calls FROM speeds WHERE log = ?", (log,)).fetchall())
    expect_equal("%s speeds" % name, speeds, report["speeds"])
    cities = dict(db.execute("SELECT name, calls FROM cities WHERE log = ?", (log,)).fetchall())
    expect_equal("%s cities" % name, cities, {visible(c["name"]): c["calls"] for c in report["top_cities"]})
    callers = {r[0]: list(r[1:]) for r in db.execute(
        "SELECT name, calls, connect_seconds, downloads, uploads, first_call, last_call"
        " FROM callers WHERE log = ?", (log,))}
    expect_equal("%s callers" % name, callers,
                 {visible(c["name"]): [c["calls"], c["connect_seconds"], c["downloads"], c["uploads"],
                              c["first_call"], c["last_call"]] for c in report["top_callers"]})
    # The lines by kind are the counters; the sums of the calls are the days'.
    kinds = dict(db.execute("SELECT kind, count(*) FROM events WHERE log = ? GROUP BY kind",
                            (log,)).fetchall())
    for key in COUNTERS[:19]:
        if key in ("downloads_xmodem", "downloads_ascii", "uploads_xmodem", "uploads_ascii",
                   "upload_aborts", "sysop_sessions", "logons_denied"):
            continue
        expect_equal("%s events of kind %s" % (name, key), kinds.get(key, 0),
                     report["counters"][key])
    expect_equal("%s events of kind sysop_session" % name, kinds.get("sysop_session", 0),
                 report["counters"]["sysop_sessions"])
    expect_equal("%s events of kind logon_denied" % name, kinds.get("logon_denied", 0),
                 report["counters"]["logons_denied"])
    sums = db.execute("SELECT count(*), sum(connect_seconds), sum(downloads), sum(uploads)"
                      " FROM calls WHERE log = ? AND date IS NOT NULL", (log,)).fetchone()
    day_sums = db.execute("SELECT sum(calls), sum(connect_seconds), sum(downloads), sum(uploads)"
                          " FROM days WHERE log = ?", (log,)).fetchone()
    expect_equal("%s sums of the dated calls" % name, tuple(sums), tuple(day_sums))
    transfers = dict(db.execute(
        "SELECT direction || ' ' || protocol, count(*) FROM transfers WHERE log = ?"
        " GROUP BY direction, protocol", (log,)).fetchall())
    for key, counter in (("download xmodem", "downloads_xmodem"),
                         ("download ascii", "downloads_ascii"),
                         ("upload xmodem", "uploads_xmodem"), ("upload ascii", "uploads_ascii")):
        expect_equal("%s transfers %s" % (name, key), transfers.get(key, 0),
                     report["counters"][counter])


def csv_text(value):
    """A value of the database as CSV writes it."""
    if value is None:
        return ""
    if isinstance(value, float):
        return str(int(value)) if value == int(value) else repr(value)
    return str(value)


def check_rows(db_path, name, *csv_paths):
    db = connect(db_path)
    log = newest_log(db, name)
    for table, path in zip(("calls", "transfers", "events"), csv_paths):
        with open(path, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f, strict=True))
        header = rows[0]
        expected = []
        for row in rows[1:]:
            fields = [f[1:] if f[:1] == "'" and f[1:2] in ("=", "+", "-", "@", "\t", "\r")
                      else f for f in row]
            expected.append(fields[1:])
        got = [[csv_text(v) for v in r] for r in db.execute(
            "SELECT %s FROM %s WHERE log = ? ORDER BY record" % (", ".join(header[1:]), table),
            (log,))]
        expect_equal("%s %s: rows" % (name, table), len(got), len(expected))
        for got_row, expected_row in zip(got, expected):
            expect_equal("%s %s row" % (name, table), got_row, expected_row)


def log_text(hex_bytes):
    """The bytes of a log as the database writes them: code page 437 characters, escaped."""
    return None if hex_bytes is None else visible(bytes.fromhex(hex_bytes).decode("cp437"))


def check_account(db_path, name, rows_path):
    db = connect(db_path)
    log = newest_log(db, name)
    expected = {"calls": [], "transfers": [], "events": []}
    with open(rows_path, encoding="utf-8") as f:
        for line in f:
            row = json.loads(line)
            table = row["table"]
            if table == "calls":
                expected[table].append([
                    row["record"], row["date"], row["time"], int(row["sysop"]),
                    log_text(row["name_hex"]), log_text(row["city_hex"]), row["speed"],
                    row["connect_seconds"], row["downloads"], row["uploads"]])
            elif table == "transfers":
                expected[table].append([
                    row["record"], row["call_record"], row["direction"], log_text(row["file_hex"]),
                    row["protocol"]])
            else:
                raw = row["text_hex"]
                expected[table].append([
                    row["record"], row["call_record"], row["kind"], log_text(raw),
                    None if raw is None else raw.upper()])
    columns = {
        "calls": "record, date, time, sysop, name, city, speed, connect_seconds, downloads, uploads",
        "transfers": "record, call_record, direction, file, protocol",
        "events": "record, call_record, kind, text, CASE WHEN raw IS NULL THEN NULL ELSE hex(raw) END",
    }
    for table, rows in expected.items():
        got = [list(r) for r in db.execute(
            "SELECT %s FROM %s WHERE log = ? ORDER BY record" % (columns[table], table), (log,))]
        expect_equal("%s %s: rows" % (name, table), len(got), len(rows))
        for got_row, expected_row in zip(got, rows):
            expect_equal("%s %s row" % (name, table), got_row, expected_row)


def read_expect(path):
    values = {}
    downloads = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key == "download":
                quoted, _, count = value.rpartition(" ")
                downloads[json.loads(quoted)] = downloads.get(json.loads(quoted), 0) + int(count)
            elif value.startswith('"'):
                values[key] = json.loads(value)
            else:
                values[key] = int(value)
    return values, downloads


def check_expect(db_path, name, expect_path):
    db = connect(db_path)
    db.row_factory = sqlite3.Row
    values, downloads = read_expect(expect_path)
    if values["download_overflow"]:
        raise Mismatch("the account is of a log that overflows the table")
    log = newest_log(db, name)
    row = db.execute("SELECT * FROM logs WHERE log = ?", (log,)).fetchone()
    expect_equal("records", row["records"], values["records"])
    for key in COUNTERS:
        if key in values:
            expect_equal(key, row[key], values[key])
    expect_equal("session_seconds", row["session_seconds"], values["session_seconds"])
    expect_equal("downloads", {r[0]: r[1] for r in db.execute(
        "SELECT file, count FROM downloads WHERE log = ?", (log,))},
        {visible(n): c for n, c in downloads.items() if c > 0})


def readings(db):
    return list(db.execute("SELECT count(*), coalesce(sum(all_calls), 0) FROM logs").fetchone())


def hold(db_path, ready, go, out):
    db = sqlite3.connect(db_path, isolation_level=None)
    db.execute("BEGIN")
    before = readings(db)
    open(ready, "w").close()
    deadline = time.monotonic() + 30
    while not os.path.exists(go):
        if time.monotonic() > deadline:
            raise Mismatch("no %s within 30 s" % go)
        time.sleep(0.02)
    during = readings(db)
    db.execute("COMMIT")
    after = readings(db)
    db.close()
    with open(out, "w") as f:
        json.dump({"before": before, "during": during, "after": after}, f)


def check_periods(db_path, period, json_path):
    """The view of a period (week, month, year) against the JSON report's array of --by that
    period: the view lists the periods with calls, the report every period, empty ones as zero."""
    db = connect(db_path)
    db.row_factory = sqlite3.Row
    with open(json_path, encoding="utf-8") as f:
        document = json.load(f)
    figures = ("calls", "connect_seconds", "downloads", "uploads")
    for report in document["logs"]:
        if "error" in report:
            continue
        name = report["name"]
        view = [dict(r) for r in db.execute(
            "SELECT %s, calls, connect_seconds, downloads, uploads FROM %ss WHERE log = ?"
            " ORDER BY %s" % (period, period, period), (newest_log(db, name),))]
        expected = [dict({period: entry[period]}, **{key: entry[key] for key in figures})
                    for entry in report[period + "s"] if entry["calls"] != 0]
        expect_equal("%s %ss" % (name, period), view, expected)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    try:
        {"figures": check_figures, "expect": check_expect, "rows": check_rows,
         "account": check_account, "hold": hold, "periods": check_periods}[command](*args)
    except Mismatch as mismatch:
        print("%s: %s" % (command, mismatch), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
