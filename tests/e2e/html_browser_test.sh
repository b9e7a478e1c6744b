#!/usr/bin/env bash
# The HTML report from the real binary, opened in headless Chromium: the figures the browser
# shows equal the JSON of the same run, every chart is drawn, nothing is fetched and nothing
# complains in the console, the page is valid for tidy; hostile names show as typed; a thousand
# logs stay under 16 MiB. Screenshots of every page are left in the build folder
# (html-screenshots/). The checks themselves are tests/e2e/html_browser.py's, and the first thing
# tested is that they see a page that fetches and runs what it must not.
BINARY=$1 GENERATOR=$2
source "$(dirname "$0")/lib.sh"
checker="$(cd "$(dirname "$0")" && pwd)/html_browser.py"
shots="$(cd "$(dirname "$BINARY")/.." && pwd)/html-screenshots"
rm -rf "$shots"
mkdir -p "$shots"
cd "$E2E_DIR"


# tidy's errors fail the test, and so do its warnings: the pages have none.
valid() {
  local messages
  messages=$(tidy -q -e -utf8 "$1" 2>&1) || fail "tidy: $1: $messages"
  [ -z "$messages" ] || fail "tidy: $1: $messages"
}

# The checker sees what the policy refuses: a style sheet and an image fetched, a script run.
cat >refused.html <<'EOF'
<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>refused</title><link rel="stylesheet" href="http://127.0.0.1:9/sheet.css"></head>
<body><p>x</p><img src="picture.png" alt=""><script>console.error("ran")</script></body></html>
EOF
/usr/bin/python3 "$checker" --refused refused.html >refused.txt ||
  fail "the checker did not see the refused page's fetches and script: $(cat refused.txt)"

"$GENERATOR" --seed 11 --records 3000 CALLERS.ONE >/dev/null
"$GENERATOR" --seed 12 --records 3000 --random-bytes CALLERS.TWO >/dev/null

# A log made here of hostile texts: markup, entities and quotes, ANSI escapes and control bytes
# in names, cities and file names; a name of 60 blanks; calls from 1999 into 2000.
record() { printf '%-64.64s' "$1"; }
logon() { printf '%-120.120s%s' "$1" "${2:-00:10:00}"; }
call() { logon "$1 on at $2, $3 from $4, 1200 BAUD, N,8,1 and the rest of the line"; }
{
  call '<script>alert(1)</script>' 12-31-99 '11:00 PM' 'A & B, VA'
  record '     C:<B>&"'"'"'.ZIP Downloaded at 11:05 PM using X'
  call $'\e[31mRED\e[0m' 01-01-00 '12:30 AM' '</td><script>x</script>, MD'
  call "$(printf '%60s' '')" 01-01-00 '12:00 PM' "\"QUOTED\" 'CITY', NY"
  call $'\x01\x02\x07BELL' 01-02-00 '09:15 AM' $'\e[2J, TX'
  record $'     C:\e[5mBLINK.ZIP Downloaded at 09:20 AM using X'
  call 'TOM & JERRY' 01-02-00 '09:45 PM' 'FAIRFAX, VA'
} >'<b>&amp;.log'

# NAME STATUS ARGS...: the HTML into NAME.html (or .htm), the JSON of the same run beside it;
# both runs end with the status given (1 where a log cannot be read).
run() {
  local name=$1 expected=$2 status=0
  shift 2
  "$BINARY" -q -o "$name" "$@" 2>>errors.txt || status=$?
  [ "$status" = "$expected" ] || fail "$name: exit status $status, expected $expected"
  status=0
  "$BINARY" -q -f json "$@" >"${name%.*}.json" 2>>errors.txt || status=$?
  [ "$status" = "$expected" ] || fail "$name: the JSON run's exit status $status, expected $expected"
  [ -s "$name" ] || fail "$name: no page written"
  valid "$name"
}
run one.html 0 CALLERS.ONE
run several.html 1 --combined --top 5 CALLERS.ONE CALLERS.TWO '<b>&amp;.log' missing
grep -q "^logwatchtally: missing: " errors.txt || fail "no message for the missing log"
run months.htm 0 --by month --top 0 CALLERS.ONE CALLERS.TWO
run weeks.html 0 --by week --compare --combined CALLERS.ONE CALLERS.TWO
run years.html 0 --by year --compare CALLERS.ONE
/usr/bin/python3 "$checker" --shots "$shots" one.html one.json || fail "one.html"
/usr/bin/python3 "$checker" --shots "$shots" --top 5 several.html several.json ||
  fail "several.html"
/usr/bin/python3 "$checker" --shots "$shots" --top 0 months.htm months.json || fail "months.htm"
/usr/bin/python3 "$checker" --shots "$shots" weeks.html weeks.json || fail "weeks.html"
/usr/bin/python3 "$checker" --shots "$shots" years.html years.json || fail "years.html"

# The hostile texts as typed, never as markup.
/usr/bin/python3 - several.html <<'EOF' || fail "the hostile texts are not shown as typed"
import html.parser, sys
texts, tags = [], []
class Reader(html.parser.HTMLParser):
    def handle_starttag(self, tag, attributes):
        tags.append(tag)
        assert not any(name.startswith("on") for name, _ in attributes), attributes
    def handle_data(self, data):
        texts.append(data)
Reader().feed(open(sys.argv[1], encoding="utf-8").read())
text = "".join(texts)
assert "script" not in tags and "img" not in tags, set(tags)
for shown in ["<script>alert(1)</script>", "<b>&amp;.log", "\u2190[31mRED\u2190[0m",
              "</td><script>x</script>, MD", "<B>&\"'.ZIP", "\"QUOTED\" 'CITY', NY",
              "\u263a\u263b\u2022BELL", "TOM & JERRY", "\u2190[5mBLINK.ZI"]:
    assert shown in text, shown
assert not any(ord(c) < 0x20 and c != "\n" for c in text)
EOF

# A thousand logs: ten generated logs, each under a hundred names (hard links, so that a folder
# walk reads them all as regular files).
mkdir thousand
for seed in 1 2 3 4 5 6 7 8 9 10; do
  "$GENERATOR" --seed "$seed" --records 3000 "thousand/CALLERS.$seed" >/dev/null
  for copy in $(seq 1 99); do ln "thousand/CALLERS.$seed" "thousand/CALLERS.$seed.$copy"; done
done
run thousand.html 0 thousand
size=$(stat -c %s thousand.html)
[ "$size" -lt $((16 << 20)) ] || fail "1000 logs: $size bytes, not under 16 MiB"
/usr/bin/python3 "$checker" --shots "$shots" thousand.html thousand.json || fail "thousand.html"
# Their combined report alone: figures of six and seven digits on the charts' axes, whole.
run combined.html 0 --combined-only thousand
grep -q '<p class="muted">1000 logs, and the combined report of the logs read\.</p>' combined.html ||
  fail "combined.html does not count the logs: $(grep -m1 'class="muted"' combined.html)"
/usr/bin/python3 "$checker" --shots "$shots" combined.html combined.json || fail "combined.html"
# Standard error held the missing log's messages and nothing else.
if grep -v "^logwatchtally: missing: " errors.txt >&2; then fail "other messages on standard error"; fi
ls "$shots"/one.png "$shots"/several-dark.png "$shots"/months-phone.png "$shots"/thousand.png \
  >/dev/null || fail "screenshots missing from $shots"
echo "PASS html browser ($size bytes for 1000 logs; screenshots in $shots)"
