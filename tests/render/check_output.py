#!/usr/bin/python3
"""Checks of the batch formats with independent readers, for the render tests.

  check_output.py schema SCHEMA FILE   validates FILE (JSON) against the JSON Schema; exit 1 with
                                       the first error when it does not hold
  check_output.py csv FILE             reads FILE with the csv module as RFC 4180 (strict) and
                                       prints its rows as a JSON array of arrays
  check_output.py text FILE            checks a text report: UTF-8, no control character but LF,
                                       every line at most 80 columns wide; exit 1 naming the line
"""
import csv
import io
import json
import sys
import unicodedata


def check_schema(schema_path, document_path):
    import jsonschema

    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    with open(document_path, encoding="utf-8") as f:
        document = json.load(f)
    errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(document),
                    key=lambda e: list(e.absolute_path))
    if errors:
        e = errors[0]
        print("invalid at %s: %s" % ("/".join(str(p) for p in e.absolute_path), e.message))
        return 1
    return 0


def read_csv(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        print("byte-order mark")
        return 1
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline=""), dialect="excel",
                           strict=True))
    print(json.dumps(rows))
    return 0


def columns(line):
    width = 0
    for c in line:
        if unicodedata.combining(c) or unicodedata.category(c) == "Cf":
            continue
        width += 2 if unicodedata.east_asian_width(c) in ("W", "F") else 1
    return width


def check_text(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = data.decode("utf-8", errors="strict")
    except UnicodeDecodeError as e:
        print("not UTF-8: %s" % e)
        return 1
    for number, line in enumerate(text.split("\n"), 1):
        for c in line:
            if unicodedata.category(c) == "Cc":
                print("line %d: control character U+%04X" % (number, ord(c)))
                return 1
        if columns(line) > 80:
            print("line %d: %d columns: %s" % (number, columns(line), line))
            return 1
    if text and not text.endswith("\n"):
        print("no line end after the last line")
        return 1
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "schema":
        return check_schema(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "csv":
        return read_csv(argv[2])
    if len(argv) == 3 and argv[1] == "text":
        return check_text(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
