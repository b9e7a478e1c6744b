#!/usr/bin/env python3
"""What a test run passed, failed and skipped, from ctest's JUnit files (ctest --output-junit)
and the status of the other steps of a run (the fuzzers, the soak).

A skip is a test that ctest did not run or that skipped itself (GTEST_SKIP: "Skipped" in ctest),
and every line beginning with SKIP in the output of a test that passed (an end-to-end script
that leaves out a part it cannot run here). Every skip is listed with its reason; the last
line is "N passed, N failed", the tests of every JUnit file and one for each other step.

Usage: test_summary.py [--ctest LABEL JUNIT STATUS]... [--step LABEL STATUS]...
A --ctest step whose status is not 0 but whose JUnit file shows no failure (the build failed,
or ctest itself) counts as one failure; so does a JUnit file that is missing or unreadable.
The exit status is 1 when anything failed.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

SKIP_LINE = re.compile(r"^SKIP\b.*$", re.MULTILINE)


def skip_reason(output):
    """The message of a GTEST_SKIP: the line after "file:line: Skipped"."""
    lines = output.splitlines()
    for at, line in enumerate(lines):
        if line.endswith(": Skipped") and at + 1 < len(lines) and lines[at + 1].strip():
            return lines[at + 1].strip()
    return "not run"


def read_junit(label, path, status, counts, skips, failures):
    try:
        cases = ElementTree.parse(path).getroot().iter("testcase")
        cases = list(cases)
    except (OSError, ElementTree.ParseError) as fault:
        counts["failed"] += 1
        failures.append("%s: no test results (%s)" % (label, fault))
        return
    failed_before = counts["failed"]
    for case in cases:
        name = case.get("name", "?")
        output = case.findtext("system-out") or ""
        result = case.get("status", "")
        if result == "run":
            counts["passed"] += 1
            for line in SKIP_LINE.findall(output):
                skips.append("%s %s: %s" % (label, name, line.strip()))
        elif result in ("notrun", "disabled"):
            skips.append("%s %s: %s" % (label, name, skip_reason(output)))
        else:
            counts["failed"] += 1
            failures.append("%s %s" % (label, name))
    if status != 0 and counts["failed"] == failed_before:
        counts["failed"] += 1
        failures.append("%s: ended with status %d" % (label, status))


def main(arguments):
    counts = {"passed": 0, "failed": 0}
    skips, failures = [], []
    at = 0
    while at < len(arguments):
        if arguments[at] == "--ctest" and at + 3 < len(arguments):
            read_junit(arguments[at + 1], arguments[at + 2], int(arguments[at + 3]), counts, skips,
                       failures)
            at += 4
        elif arguments[at] == "--step" and at + 2 < len(arguments):
            label, status = arguments[at + 1], int(arguments[at + 2])
            if status == 0:
                counts["passed"] += 1
            else:
                counts["failed"] += 1
                failures.append("%s: ended with status %d" % (label, status))
            at += 3
        else:
            print(__doc__, file=sys.stderr)
            return 2
    print("skipped: %d" % len(skips))
    for skip in skips:
        print("  skipped %s" % skip)
    if failures:
        print("failed: %d" % len(failures))
        for failure in failures:
            print("  failed %s" % failure)
    print("%d passed, %d failed" % (counts["passed"], counts["failed"]))
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
