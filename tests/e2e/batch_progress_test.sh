#!/usr/bin/env bash
# The progress line of a batch run, with standard error on a pseudo-terminal: it shows while a
# slow standard input is read, with the logs already done counted; a message for standard error
# (a failed log, or what a log's content tells) starts a line of its own, never after the
# figures; the line is cleared at the end. With -q,
# or standard error not a terminal, there is none.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/batch_lib.sh"
cd "$E2E_DIR"

generate A 81 500
generate B 82 500
generate C 83 500
generate D 84 2000
printf 'junk!!\n' >J

/usr/bin/python3 - "$LWT" <<'EOF' || fail "the progress line on a terminal"
import os, pty, select, subprocess, sys, time

def run(arguments, feed_first, feed_rest, wait_for):
    """The run with standard error on a pseudo-terminal and standard input a pipe: the first
    bytes fed, then (once wait_for has come on the terminal, if given) the rest. Returns the
    terminal's bytes, whether wait_for came before the rest was fed, and the exit status."""
    master, slave = pty.openpty()
    process = subprocess.Popen([sys.argv[1]] + arguments, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    process.stdin.write(feed_first)
    process.stdin.flush()
    seen, came = b"", wait_for is None
    deadline = time.monotonic() + 30
    while not came and time.monotonic() < deadline:
        if select.select([master], [], [], 0.2)[0]:
            seen += os.read(master, 4096)
        came = wait_for in seen
    process.stdin.write(feed_rest)
    process.stdin.close()
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the program has ended and closed its end
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    return seen.decode("utf-8"), came, process.wait(timeout=60)

def shown_lines(transcript):
    """The lines as the terminal leaves them: a CR returns to the line's first column, and
    what follows is written over what stood there."""
    lines = []
    for line in transcript.replace("\r\n", "\n").split("\n"):
        cells = []
        for part in line.split("\r"):
            cells[:len(part)] = list(part)
        lines.append("".join(cells).rstrip(" "))
    return lines

log = open("D", "rb").read()
half = len(log) // 2 // 64 * 64

# Three logs read, then standard input, which comes slowly: the line shows while it waits, the
# three logs done. Then a log that is missing: its message on a line of its own.
transcript, came, status = run(["-j", "1", "-f", "json", "A", "B", "C", "-", "missing"],
                               log[:half], log[half:], b"3/3 logs, ")
assert came, "nothing shown while standard input was read: %r" % transcript
assert status == 1, status
lines = shown_lines(transcript)
message = "logwatchtally: missing: No such file or directory"
assert message in lines, lines
at = transcript.index("logwatchtally: missing")
assert at == 0 or transcript[at - 1] in "\r\n", "the message follows %r" % transcript[:at]
# Cleared at the end: no figures stand on the terminal.
assert all("MiB read" not in line for line in lines), lines

# What the logs' content tells (a log the same as another, one with no CALLERS line) is a
# message too: each on a line of its own, never after the figures that stood while standard
# input was read.
transcript, came, status = run(["-j", "1", "-f", "json", "A", "-", "D", "J"],
                               log[:half], log[half:], b"1/1 logs, ")
assert came and status == 0, (came, status, transcript)
lines = shown_lines(transcript)
for message in ["logwatchtally: D: same content as -",
                "logwatchtally: J: no record looks like a CALLERS line"]:
    assert message in lines, (message, lines)
    at = transcript.index(message)
    assert transcript[at - 1] in "\r\n", "the message follows %r" % transcript[:at]

# A failure of the run itself (the HTML page past its spool's size with no temporary folder)
# after the line was shown: said on a line of its own, the figures cleared first.
os.mkdir("pages")
small = open("A", "rb").read()
for k in range(600):
    with open("pages/CALLERS.%03d" % k, "wb") as page_log:
        page_log.write(small + b"%05d" % k)  # no two logs of the same content
os.environ["TMPDIR"] = os.path.abspath("no-such-folder")
transcript, came, status = run(["-j", "1", "-o", "page.html", "-", "pages"],
                               log[:half], log[half:], b"0/0 logs, ")
del os.environ["TMPDIR"]
assert came and status == 1, (came, status, transcript)
message = "logwatchtally: temporary folder %s: No such file or directory" % os.path.abspath(
    "no-such-folder")
assert message in shown_lines(transcript), transcript
at = transcript.index(message)
assert transcript[at - 1] in "\r\n", "the message follows %r" % transcript[:at]
assert not os.path.exists("page.html"), "a page was written"

# Quiet: nothing on the terminal at all.
transcript, _, status = run(["-q", "-j", "1", "-f", "json", "A", "-"], log[:half], log[half:],
                            None)
assert status == 0 and transcript == "", (status, transcript)
EOF
echo "PASS batch progress"
