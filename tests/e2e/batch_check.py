#!/usr/bin/python3
"""Reads the outputs of batch runs back with Python's own readers (json, csv) and checks them
against each other, against the hardcopy the interactive program writes, and against the
generator's account of a log. Each command prints what differs and exits 1, or exits 0.

  batch_check.py schema SCHEMA JSON
      JSON is valid against the JSON Schema (draft 2020-12).
  batch_check.py paper HARDCOPY JSON [LOG...]
      The hardcopy (one report after another, each ended by 0x1A) holds, report by report, the
      figures, the period and the download list of the JSON reports named (indexes into "logs",
      or "combined"; by default every log, then combined when there is one).
  batch_check.py text TEXT HARDCOPY
      The text report shows every report of the hardcopy with the same figures, period and
      download list, as UTF-8 with LF line ends and no control character.
  batch_check.py csv SUMMARY_CSV DOWNLOADS_CSV JSON
      The two CSV tables (RFC 4180, CR LF, no byte-order mark) hold the JSON's figures: one
      summary row per log read (and *combined*), one row per download of each.
  batch_check.py same PLAIN_JSON JSON NAME...
      JSON holds exactly the logs named, in that order, each with the report of the single log
      of PLAIN_JSON (every key but the name).
  batch_check.py combined JSON
      "combined" is the sum of the logs read: counters and seconds added, downloads merged by
      name in the logs' order, the earliest first logon and the latest last logon.
  batch_check.py expect JSON LOG EXPECT
      The report of LOG (an index into "logs", or "combined") holds the counts of the
      generator's account (generate_callers --expect).
  batch_check.py zero JSON
      Every log is a valid report with zero counts, no logon and no download.
  batch_check.py period JSON SINCE UNTIL
      Every log's first and last logon lie within SINCE..UNTIL ("-" for an open end).
  batch_check.py failed JSON NAME REASON
      The log named stands in "logs" as {"name": NAME, "error": REASON}.
"""
import csv
import io
import json
import re
import sys

COUNTERS = [
    "files_downloaded", "downloads_xmodem", "downloads_ascii", "download_aborts",
    "files_uploaded", "uploads_xmodem", "uploads_ascii", "upload_aborts", "calls_switched_450",
    "security_limit_changes", "operator_pages", "security_violations", "users_locked_out",
    "exits_to_dos", "locked_out_attempts", "password_failures", "password_changes",
    "sysop_sessions", "logons_denied", "calls_1200_baud", "calls_300_baud", "calls_8_data_bits",
    "calls_7_data_bits", "distinct_files", "user_calls", "all_calls",
]

# The lines of the printed report and the JSON key each one shows.
FIGURE_LINES = [
    ("Total remote master SYSOP sessions", "sysop_sessions"),
    ("Total user calls at 1200 baud", "calls_1200_baud"),
    ("Total user calls at  300 baud", "calls_300_baud"),
    ("Total user calls switched to 450 baud", "calls_switched_450"),
    ("Total user calls at 8 data bits", "calls_8_data_bits"),
    ("Total user calls at 7 data bits", "calls_7_data_bits"),
    ("Total user calls during period", "user_calls"),
    ("Total calls during period", "all_calls"),
    ("Total number of files downloaded", "files_downloaded"),
    ("Total number of different files downloaded", "distinct_files"),
    ("Total files downloaded using XMODEM", "downloads_xmodem"),
    ("Total files downloaded using ASCII", "downloads_ascii"),
    ("Total number of files uploaded", "files_uploaded"),
    ("Total files uploaded using XMODEM", "uploads_xmodem"),
    ("Total files uploaded using ASCII", "uploads_ascii"),
    ("Total number of download aborts", "download_aborts"),
    ("Total number of upload aborts", "upload_aborts"),
    ("Total users locked out", "users_locked_out"),
    ("Total number of security/time limit changes", "security_limit_changes"),
    ("Total number of security violations", "security_violations"),
    ("Total logons denied", "logons_denied"),
    ("Total locked out user attempts", "locked_out_attempts"),
    ("Total password attempt failures", "password_failures"),
    ("Total password changes", "password_changes"),
    ("Total exits to DOS", "exits_to_dos"),
    ("Total number of system operator pages", "operator_pages"),
    ("Total system utilization time  (HHH:MM)", "utilisation_text"),
    ("Total elapsed time  (HHH:MM)", "elapsed_text"),
    ("Percentage of utilization", "utilisation_percent"),
]

# The pictures that code page 437 shows for its control codes (0x00 as a blank), as a screen
# shows a log's bytes.
CONTROL_GLYPHS = dict(zip(list(range(0x20)) + [0x7F],
                          " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9"
                          "\u2642\u2640\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6"
                          "\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2"
                          "\u25bc\u2302"))

SUMMARY_COLUMNS = (["name", "records", "tail_bytes", "first_logon", "last_logon"] + COUNTERS +
                   ["session_seconds", "utilisation_minutes", "elapsed_minutes"])

PERIOD = re.compile(r"^RBBS-PC caller statistics from (.*?) on (.*?) to (.*?) on (.*)$")
# A name may hold any byte of the log but CR LF (the hardcopy holds it raw), or be blank; its
# trailing blanks cannot be told from the padding.
DOWNLOAD = re.compile(r"(.*?) *(\d+)", re.DOTALL)


class Mismatch(Exception):
    pass


def shown(value):
    text = repr(value)
    return text if len(text) <= 300 else text[:300] + "..."


def expect_equal(what, actual, expected):
    if actual == expected:
        return
    if isinstance(actual, dict) and isinstance(expected, dict):
        keys = sorted(k for k in set(actual) | set(expected) if actual.get(k) != expected.get(k))
        raise Mismatch("%s differs in %s: %s, expected %s" % (
            what, keys, shown({k: actual.get(k) for k in keys}),
            shown({k: expected.get(k) for k in keys})))
    if isinstance(actual, list) and isinstance(expected, list):
        for i, (a, e) in enumerate(zip(actual, expected)):
            if a != e:
                raise Mismatch("%s: item %d is %s, expected %s" % (what, i, shown(a), shown(e)))
        raise Mismatch("%s: %d items, expected %d" % (what, len(actual), len(expected)))
    raise Mismatch("%s: %s, expected %s" % (what, shown(actual), shown(expected)))


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def report_at(document, which):
    if which == "combined":
        if "combined" not in document:
            raise Mismatch("no combined report")
        return document["combined"]
    logs = document["logs"]
    index = int(which)
    if index >= len(logs):
        raise Mismatch("no log %d (%d logs)" % (index, len(logs)))
    return logs[index]


def read_reports(document):
    return [log for log in document["logs"] if "error" not in log]


def printed_report(lines):
    """One printed report (of the hardcopy or of the text format) as its lines show it: the
    period, the figure lines and the download list (over all its pages)."""
    report = {"period": None, "figures": {}, "downloads": []}
    in_downloads = False
    listed = False
    for line in lines:
        if line.startswith("RBBS-PC caller statistics from "):
            period = PERIOD.match(line)
            if not period:
                raise Mismatch("period line not understood: %r" % line)
            if report["period"] is None:
                report["period"] = tuple(part.strip() for part in period.groups())
            elif tuple(part.strip() for part in period.groups()) != report["period"]:
                raise Mismatch("a download page's heading differs: %r" % line)
            in_downloads = False
            continue
        if line == "DOWNLOAD FILE STATISTICS":
            in_downloads, listed = True, False
            continue
        if in_downloads:
            if line == "No files downloaded":
                in_downloads = False
            elif line.strip() == "":
                in_downloads = not listed
            else:
                download = DOWNLOAD.fullmatch(line)
                if not download:
                    raise Mismatch("download line not understood: %r" % line)
                report["downloads"].append((download.group(1), int(download.group(2))))
                listed = True
            continue
        for label, key in FIGURE_LINES:
            if line.startswith(label) and (len(line) == len(label) or line[len(label)] == " "):
                if key in report["figures"]:
                    raise Mismatch("figure line twice in one report: %r" % line)
                report["figures"][key] = line[len(label):].strip()
                break
    if report["period"] is None:
        raise Mismatch("a printed report without its period line")
    missing = [label for label, key in FIGURE_LINES if key not in report["figures"]]
    if missing:
        raise Mismatch("a printed report lacks the lines %s" % missing)
    return report


def paper_reports(path):
    with open(path, "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\x1a"):
        raise Mismatch("the hardcopy does not end with 0x1A")
    reports = []
    # Each report ends with 0x1A, which a log's text may hold too: the end is the one before
    # the next report's first line.
    parts = re.split(rb"\x1a(?=RBBS-PC caller statistics from |\Z)", data) if data else [b""]
    for chunk in parts[:-1]:
        text = chunk.decode("cp437")
        if not text.endswith("\r\n"):
            raise Mismatch("a report of the hardcopy does not end with CR LF")
        reports.append(printed_report(text[:-2].split("\r\n")))
    expect_equal("bytes after the last report's 0x1A", parts[-1], b"")
    return reports


def compare_printed(what, printed, report):
    figures = dict(printed["figures"])
    for label, key in FIGURE_LINES:
        if key in report["counters"]:
            # Counts are printed with a comma between thousands.
            expect_equal("%s: %s" % (what, label), int(figures[key].replace(",", "")),
                         report["counters"][key])
        else:
            expect_equal("%s: %s" % (what, label), figures[key], report[key])
    first, last = report["first_logon"], report["last_logon"]
    # Blanks around the times and dates are the layout's; a log without logon has none.
    period = ("", "", "", "") if first is None else \
        tuple(part.strip() for part in (first["time"], first["date"], last["time"], last["date"]))
    expect_equal("%s: period" % what, printed["period"], period)
    expect_equal("%s: downloads" % what, printed["downloads"],
                 [(d["name"].rstrip(" "), d["count"]) for d in report["downloads"]])


def check_paper(hardcopy_path, json_path, *which):
    document = load_json(json_path)
    if not which:
        which = [str(i) for i, log in enumerate(document["logs"]) if "error" not in log]
        if "combined" in document:
            which.append("combined")
    printed = paper_reports(hardcopy_path)
    expect_equal("reports in the hardcopy", len(printed), len(which))
    for one, report_name in zip(printed, which):
        report = report_at(document, report_name)
        compare_printed("hardcopy of %s" % report["name"], one, report)


def check_text(text_path, hardcopy_path):
    with open(text_path, "rb") as f:
        data = f.read()
    text = data.decode("utf-8")
    for number, line in enumerate(text.split("\n"), 1):
        for c in line:
            if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F:
                raise Mismatch("text line %d holds the control character U+%04X" % (number, ord(c)))
    # Each report of the text has one period line, below its name.
    lines = text.split("\n")
    starts = [i for i, line in enumerate(lines) if line.startswith("RBBS-PC caller statistics")]
    text_reports = [printed_report(lines[begin:end])
                    for begin, end in zip(starts, starts[1:] + [len(lines)])]
    paper = paper_reports(hardcopy_path)
    expect_equal("reports in the text", len(text_reports), len(paper))
    for number, (on_screen, printed) in enumerate(zip(text_reports, paper), 1):
        printed["downloads"] = [(name.translate(CONTROL_GLYPHS).rstrip(" "), count)
                                for name, count in printed["downloads"]]
        # The text shows the two durations whole where the paper has the board's six
        # characters: 1234:56 for 1234:5.
        for key in ("utilisation_text", "elapsed_text"):
            whole, six = on_screen["figures"][key], printed["figures"][key]
            if not (re.fullmatch(r"-?\d+:\d\d", whole) and whole.startswith(six)
                    and (len(whole) == len(six) or len(whole.rjust(3)) > 6)):
                raise Mismatch("text report %d: %s %r for %r" % (number, key, whole, six))
            on_screen["figures"][key] = six
        for key in ("period", "figures", "downloads"):
            expect_equal("text report %d: %s" % (number, key), on_screen[key], printed[key])


def read_csv(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        raise Mismatch("%s begins with a byte-order mark" % path)
    if not data.endswith(b"\r\n") or b"\n" in data.replace(b"\r\n", b""):
        raise Mismatch("%s has a line end other than CR LF outside quotes" % path)
    return list(csv.reader(io.StringIO(data.decode("utf-8"), newline=""), strict=True))


def csv_value(value):
    """A JSON value as CSV gives it: null empty, a logon by its iso form, a text as the JSON
    string's text (its control characters as the escapes \\u00XX)."""
    if value is None:
        return ""
    if isinstance(value, dict):
        return csv_value(value["iso"])
    if isinstance(value, str):
        return re.sub(r"[\x00-\x1f\x7f]", lambda m: "\\u%04x" % ord(m.group()), value)
    return str(value)


def check_csv(summary_path, downloads_path, json_path):
    document = load_json(json_path)
    reports = read_reports(document)
    if "combined" in document:
        reports.append(document["combined"])
    rows = read_csv(summary_path)
    expect_equal("summary header", rows[0], SUMMARY_COLUMNS)
    expected = []
    for report in reports:
        expected.append([csv_value(report[c]) if c in report else csv_value(report["counters"][c])
                         for c in SUMMARY_COLUMNS])
    expect_equal("summary rows", rows[1:], expected)
    rows = read_csv(downloads_path)
    expect_equal("downloads header", rows[0], ["log", "name", "count"])
    expected = [[csv_value(r["name"]), csv_value(d["name"]), str(d["count"])]
                for r in reports for d in r["downloads"]]
    expect_equal("download rows", rows[1:], expected)


def without_name(report):
    return {k: v for k, v in report.items() if k != "name"}


def check_same(plain_path, json_path, *names):
    plain = load_json(plain_path)["logs"]
    expect_equal("logs of the plain run", len(plain), 1)
    logs = load_json(json_path)["logs"]
    expect_equal("names", [log["name"] for log in logs], list(names))
    for log in logs:
        if "error" in log:
            raise Mismatch("%s failed: %s" % (log["name"], log["error"]))
        expect_equal("report of %s" % log["name"], without_name(log), without_name(plain[0]))


def check_combined(json_path):
    document = load_json(json_path)
    combined = document["combined"]
    expect_equal("combined name", combined["name"], "*combined*")
    reports = read_reports(document)
    if not reports:
        raise Mismatch("no log read to combine")
    for key in COUNTERS:
        if key in ("distinct_files",):
            continue
        expect_equal("combined %s" % key, combined["counters"][key],
                     sum(r["counters"][key] for r in reports))
    for key in ("records", "tail_bytes", "session_seconds"):
        expect_equal("combined %s" % key, combined[key], sum(r[key] for r in reports))
    merged = {}
    for report in reports:
        for download in report["downloads"]:
            merged[download["name"]] = merged.get(download["name"], 0) + download["count"]
    expect_equal("combined downloads", {d["name"]: d["count"] for d in combined["downloads"]},
                 merged)
    expect_equal("combined distinct_files", combined["counters"]["distinct_files"], len(merged))
    order = [d["name"] for d in combined["downloads"]]
    for report in reports:
        mine = [d["name"] for d in report["downloads"]]
        expect_equal("order of %s's names in combined" % report["name"],
                     [n for n in order if n in set(mine)], mine)
    logons = [r for r in reports if r["first_logon"] is not None]
    expect_equal("combined first logon", combined["first_logon"],
                 min((r["first_logon"] for r in logons), key=lambda l: l["iso"]))
    expect_equal("combined last logon", combined["last_logon"],
                 max((r["last_logon"] for r in logons), key=lambda l: l["iso"]))


def account_text(quoted):
    """A text of the generator's account ("..." with \\xHH for the bytes outside 0x20..0x7E,
    the quote and the backslash) as the JSON report gives log bytes: decoded as code page 437,
    control bytes as the characters of their codes."""
    raw = re.sub(rb"\\x([0-9a-f]{2})", lambda m: bytes([int(m.group(1), 16)]), quoted[1:-1])
    return raw.decode("cp437")


def read_expect(path):
    values = {}
    downloads = {}
    with open(path, "rb") as f:
        for line in f:
            key, _, value = line.rstrip(b"\n").partition(b"=")
            key = key.decode("ascii")
            if key == "download":
                name, _, count = value.rpartition(b" ")
                downloads[account_text(name)] = int(count)
            elif value.startswith(b'"'):
                values[key] = account_text(value)
            else:
                values[key] = int(value)
    return values, downloads


def check_expect(json_path, which, expect_path):
    report = report_at(load_json(json_path), which)
    values, downloads = read_expect(expect_path)
    if values["download_overflow"]:
        raise Mismatch("the account is of a log that overflows the table")
    expect_equal("records", report["records"], values["records"])
    for key in COUNTERS:
        if key in values:
            expect_equal(key, report["counters"][key], values[key])
    expect_equal("user_calls", report["counters"]["user_calls"],
                 values["calls_1200_baud"] + values["calls_300_baud"])
    expect_equal("all_calls", report["counters"]["all_calls"],
                 report["counters"]["user_calls"] + values["sysop_sessions"])
    expect_equal("session_seconds", report["session_seconds"], values["session_seconds"])
    for end in ("first", "last"):
        logon = report["%s_logon" % end]
        if values["first_logon_date"] == "":  # the account met no logon line it counts
            expect_equal("%s logon" % end, logon, None)
            continue
        expect_equal("%s logon" % end, (logon["date"], logon["time"]),
                     (values["%s_logon_date" % end], values["%s_logon_time" % end]))
    expect_equal("downloads", {d["name"]: d["count"] for d in report["downloads"]},
                 {name: count for name, count in downloads.items() if count > 0})


def check_zero(json_path):
    document = load_json(json_path)
    for log in document["logs"]:
        if "error" in log:
            raise Mismatch("%s failed: %s" % (log["name"], log["error"]))
        expect_equal("%s counters" % log["name"], set(log["counters"].values()), {0})
        for key in ("session_seconds", "utilisation_minutes", "elapsed_minutes"):
            expect_equal("%s %s" % (log["name"], key), log[key], 0)
        expect_equal("%s logons" % log["name"], (log["first_logon"], log["last_logon"]),
                     (None, None))
        expect_equal("%s downloads" % log["name"], log["downloads"], [])


def check_period(json_path, since, until):
    document = load_json(json_path)
    expect_equal("since", document["since"], None if since == "-" else since)
    expect_equal("until", document["until"], None if until == "-" else until)
    for log in read_reports(document):
        for end in ("first_logon", "last_logon"):
            if log[end] is None:
                continue
            day = log[end]["iso"][:10]
            if (since != "-" and day < since) or (until != "-" and day > until):
                raise Mismatch("%s %s %s outside %s..%s" % (log["name"], end, day, since, until))


def check_failed(json_path, name, reason):
    logs = load_json(json_path)["logs"]
    expect_equal("failed log %s" % name, [log for log in logs if log.get("name") == name],
                 [{"name": name, "error": reason}])


def check_schema(schema_path, json_path):
    import jsonschema

    schema = load_json(schema_path)
    jsonschema.Draft202012Validator.check_schema(schema)
    errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(load_json(json_path)),
                    key=lambda e: list(e.absolute_path))
    if errors:
        e = errors[0]
        raise Mismatch("invalid at %s: %s" % ("/".join(str(p) for p in e.absolute_path), e.message))


COMMANDS = {
    "schema": check_schema, "paper": check_paper, "text": check_text, "csv": check_csv,
    "same": check_same, "combined": check_combined, "expect": check_expect, "zero": check_zero,
    "period": check_period, "failed": check_failed,
}


def main(argv):
    if len(argv) < 2 or argv[1] not in COMMANDS:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        COMMANDS[argv[1]](*argv[2:])
    except Mismatch as difference:
        print("%s: %s" % (argv[1], difference), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
