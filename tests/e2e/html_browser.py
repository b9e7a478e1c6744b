#!/usr/bin/python3
"""Opens HTML reports in headless Chromium and checks what the browser made of them.

  html_browser.py [--top N] [--shots DIR] PAGE JSON [PAGE JSON ...]
      Each PAGE (an HTML report) beside JSON (the JSON report of the same run): the page loads
      without a console message and without a single network request; every section's figures
      in the rendered DOM equal the JSON's (the top lists cut at N, default 10); every chart is
      there, drawn and labelled for a screen reader, and none where its figures are all zero;
      the overview links every log to its section; no script or event handler made it into the
      page; light and dark colours follow the preference, print is black on white, and on a
      phone's width nothing but a table's own scroller is wider than the screen. Screenshots
      (desktop, dark, phone) go to DIR. Exit 1 naming every fault.
  html_browser.py --time N PAGE
      Loads PAGE N times in one browser and prints the medians of the milliseconds to its first
      contentful paint and to the first frame after its load (for bench/html_render.sh).
  html_browser.py --refused PAGE
      The checker's own test: PAGE fetches and runs things the policy must refuse; exit 0 when
      the console errors and the request attempts were seen, 1 when they were not.

The browser is driven through its DevTools pipe (--remote-debugging-pipe: commands on fd 3,
answers on fd 4, each a JSON text ended by a NUL byte).
"""
import base64
import collections
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

CONTROL_GLYPHS = [
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]


def glyphs(text):
    """A JSON string as the page shows it: control characters as the glyphs of their bytes,
    C1 controls and noncharacters as U+FFFD."""
    out = []
    for c in text:
        o = ord(c)
        if o < 0x20:
            out.append(chr(CONTROL_GLYPHS[o]))
        elif o == 0x7F:
            out.append("\u2302")
        elif 0x80 <= o <= 0x9F or 0xFDD0 <= o <= 0xFDEF or (o & 0xFFFE) == 0xFFFE:
            out.append("\ufffd")
        else:
            out.append(c)
    return "".join(out)


class Browser:
    """One headless Chromium, a page target attached, its events gathered."""

    def __init__(self):
        for name in ("chromium-headless-shell", "chromium"):
            self.binary = shutil.which(name)
            if self.binary:
                break
        if not self.binary:
            raise SystemExit("no chromium-headless-shell or chromium on the PATH")
        self.profile = tempfile.mkdtemp(prefix="lwt-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def descriptors():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        arguments = [self.binary, "--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-extensions", "--hide-scrollbars",
                     "--mute-audio", "--remote-debugging-pipe",
                     "--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")  # root, as in CI: the sandbox will not start
        arguments.append("about:blank")
        self.process = subprocess.Popen(arguments, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        preexec_fn=descriptors, pass_fds=(3, 4))
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.pending = collections.deque()
        self.next_id = 0
        self.events = []
        self.session = None
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.call("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.call(domain + ".enable")

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _message(self, deadline):
        # Whole messages are split off a chunk at once: a page's load sends thousands.
        while not self.pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no answer from the browser")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser closed its pipe")
                *whole, self.buffer = (self.buffer + chunk).split(b"\0")
                self.pending.extend(whole)
        return json.loads(self.pending.popleft())

    def call(self, method, params=None, session=True, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.to_browser, data):]
        deadline = time.monotonic() + timeout
        while True:
            answer = self._message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def wait_for(self, method, timeout=60):
        deadline = time.monotonic() + timeout
        for k, event in enumerate(self.events):
            if event["method"] == method:
                return self.events.pop(k)
        while True:
            event = self._message(deadline)
            if "method" in event:
                if event["method"] == method:
                    return event
                self.events.append(event)

    def evaluate(self, expression, timeout=60):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise RuntimeError("evaluation failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def load(self, path, timeout=60):
        """The page loaded and drawn once; gives the milliseconds from the start of the
        navigation to its first contentful paint and to the end of the first frame after its
        load."""
        self.events = []
        self.call("Page.navigate", {"url": "file://" + os.path.abspath(path)})
        self.wait_for("Page.loadEventFired", timeout)
        drawn = self.evaluate("new Promise(r => requestAnimationFrame(() => "
                              "requestAnimationFrame(() => r(performance.now()))))", timeout)
        first = self.evaluate("(performance.getEntriesByName('first-contentful-paint')[0] || "
                              "{startTime: null}).startTime")
        return first, drawn

    def complaints(self, page_url):
        """Console messages, exceptions, and every request for anything but the page."""
        console, requests = [], []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.consoleAPICalled":
                console.append("console.%s: %s" % (params.get("type"), " ".join(
                    str(a.get("value", a.get("description", ""))) for a in params.get("args", []))))
            elif method == "Runtime.exceptionThrown":
                console.append("exception: %s" % params.get("exceptionDetails", {}).get("text"))
            elif method == "Log.entryAdded":
                entry = params.get("entry", {})
                if entry.get("level") in ("error", "warning"):
                    console.append("%s %s: %s" % (entry.get("source"), entry.get("level"),
                                                  entry.get("text")))
            elif method == "Network.requestWillBeSent":
                url = params.get("request", {}).get("url", "")
                if url != page_url:
                    requests.append("request: " + url)
            elif method == "Network.loadingFailed" and params.get("blockedReason"):
                requests.append("blocked (%s): %s" % (params["blockedReason"],
                                                      params.get("requestId")))
        return console, requests

    def screenshot(self, path, width, height, mobile=False, dark=False):
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
        self.call("Emulation.setEmulatedMedia", {"features": [
            {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        shot = self.call("Page.captureScreenshot", {"format": "png"})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def emulate(self, width, height, mobile=False, media="", dark=False):
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
        self.call("Emulation.setEmulatedMedia", {"media": media, "features": [
            {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})


# What the page holds, read from its DOM: every section's tables (rows by their key or their
# heading), charts with their bars, the period and the notes; the overview; anything that could
# run or fetch.
EXTRACT = r"""
(() => {
  const text = e => e ? e.textContent : null;
  // A cell's text; the line end after a row's last cell (its end tag left out) is no part of it.
  const cell = td => {
    const t = td.querySelector('time[datetime]');
    const text = td.textContent.replace(/\n$/, '');
    return t ? {text, datetime: t.getAttribute('datetime')} : {text};
  };
  // A row's heading is its row header, or else its first cell (a day, an hour, a speed).
  const tables = root => {
    const out = {};
    for (const t of root.querySelectorAll('table[data-figure]')) {
      const rows = [];
      for (const body of t.tBodies) for (const tr of body.rows) {
        const th = tr.querySelector('th[scope=row]');
        const cells = [...tr.querySelectorAll('td')];
        if (!th && !cells.length) continue;
        const head = th ?? cells.shift();
        const a = head.querySelector('a');
        rows.push({key: tr.dataset.key ?? null, head: head.textContent,
                   link: a ? a.getAttribute('href') : null, cells: cells.map(cell)});
      }
      out[t.dataset.figure] = rows;
    }
    return out;
  };
  const spans = e => e ? Object.fromEntries([...e.querySelectorAll('[data-key]')].map(
    s => [s.dataset.key, s.textContent])) : null;
  // The boxes the browser drew, for the first sections only: asking for the box of a section
  // out of view makes the browser lay it out, which it otherwise leaves for later.
  const charts = (root, drawn) => [...root.querySelectorAll('svg[data-chart]')].map(svg => {
    const vb = svg.viewBox.baseVal;
    const bars = svg.querySelector('.bars');
    const chart = {key: svg.dataset.chart, role: svg.getAttribute('role'),
                   label: svg.getAttribute('aria-label'), viewbox: [vb.width, vb.height],
                   bars_path: bars ? bars.getAttribute('d') : '',
                   bar_width: bars ? +bars.getAttribute('stroke-width') : 0, drawn};
    if (drawn) {
      const box = svg.getBoundingClientRect();
      const bars_box = bars ? bars.getBoundingClientRect() : {width: 0, height: 0};
      // A figure or label drawn past the canvas's edge is cut there.
      const outside = [...svg.querySelectorAll('text')].filter(t => {
        const r = t.getBoundingClientRect();
        return r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 ||
               r.bottom > box.bottom + 0.5;
      }).map(t => t.textContent);
      Object.assign(chart, {width: box.width, height: box.height,
                            bars_drawn: [bars_box.width, bars_box.height],
                            bars_stroke: bars ? getComputedStyle(bars).stroke : null,
                            texts_outside: outside});
    }
    return chart;
  });
  const logon = (s, key) => {
    const e = s.querySelector('[data-key=' + key + ']');
    return e ? {text: e.textContent, datetime: e.getAttribute('datetime')} : null;
  };
  const nav = document.querySelector('nav');
  let handlers = 0, fetching = [];
  for (const e of document.querySelectorAll('*')) {
    for (const a of e.attributes) if (a.name.startsWith('on')) handlers++;
    for (const name of ['src', 'href', 'srcset', 'data', 'action', 'poster', 'background']) {
      const v = e.getAttribute(name);
      if (v !== null && !v.startsWith('#')) fetching.push(e.tagName + ' ' + name + '=' + v);
    }
  }
  return {
    title: document.title, lang: document.documentElement.lang,
    csp: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? null,
    viewport: document.querySelector('meta[name=viewport]')?.content ?? null,
    h1: document.querySelectorAll('h1').length,
    scripts: document.scripts.length, handlers, fetching,
    headers_without_scope: [...document.querySelectorAll('th:not([scope])')].length,
    ids: [...document.querySelectorAll('[id]')].map(e => e.id),
    images_without_name: [...document.querySelectorAll('[role=img]')].filter(
      e => !(e.getAttribute('aria-label') || '').trim()).length,
    svgs_without_role: [...document.querySelectorAll('svg')].filter(
      e => e.getAttribute('role') !== 'img').length,
    overview: nav ? tables(nav) : null,
    sections: [...document.querySelectorAll('main > section')].map((s, index) => ({
      id: s.id, labelledby: s.getAttribute('aria-labelledby'),
      name: text(s.querySelector('h2')), error: text(s.querySelector('[data-key=error]')),
      first_logon: logon(s, 'first_logon'), last_logon: logon(s, 'last_logon'),
      calls: spans(s.querySelector('[data-figure=calls]')), tables: tables(s),
      charts: charts(s, index < 5),
      notes: [...s.querySelectorAll('ul[data-figure=notes] li')].map(li => li.textContent)})),
  };
})()
"""

LOOKS = r"""
(() => {
  const style = getComputedStyle(document.body);
  const summary = document.querySelector('summary');
  return {background: style.backgroundColor, color: style.color,
          summary_shown: summary ? getComputedStyle(summary).display !== 'none' : null,
          page_width: document.documentElement.scrollWidth, screen_width: innerWidth};
})()
"""


def number(cell):
    return int(cell["text"].replace(",", ""))


def seconds(cell):
    """A connect time H:MM:SS (or with its tenth) in seconds."""
    match = re.fullmatch(r"(-?)(\d+):(\d\d):(\d\d(?:\.\d)?)", cell["text"])
    if not match:
        return None
    value = int(match.group(2)) * 3600 + int(match.group(3)) * 60 + float(match.group(4))
    return -value if match.group(1) else value


def calendar_minute(cell):
    """A minute of the calendar as the page shows it, in the JSON's form; None for a dash."""
    return None if cell["text"] == "\u2014" else cell["text"].replace(" ", "T")


def bars_of(chart):
    """The bars of a chart as [x, y, width, height]: a stroke "M x base V top" each."""
    bars = []
    for x, base, top in re.findall(r"M([\d.]+) ([\d.]+)V([\d.]+)", chart["bars_path"]):
        x, base, top = float(x), float(base), float(top)
        bars.append([x - chart["bar_width"] / 2, top, chart["bar_width"], base - top])
    return bars


def cp437_bytes(text):
    return text.encode("cp437")


class Check:
    def __init__(self, page):
        self.page = page
        self.faults = []
        self.compared = 0
        self.drawn_charts = 0
        self.absent = set()

    def fault(self, where, what):
        self.faults.append("%s: %s: %s" % (self.page, where, what))

    def equal(self, where, got, expected):
        self.compared += 1
        if got != expected:
            self.fault(where, "the page shows %r, the JSON has %r" % (got, expected))


def keyed(rows):
    return {row["key"]: row for row in rows}


def check_counts(check, where, rows, expected, keys):
    """A table of counts against a JSON array (a row each, in order) or object (rows by key)."""
    if isinstance(expected, list):
        check.equal(where + ": rows", [number(r["cells"][0]) for r in rows], expected)
        return
    by_key = keyed(rows)
    for key in keys:
        if key not in by_key:
            check.fault(where, "no row %s" % key)
            continue
        check.equal("%s[%s]" % (where, key), number(by_key[key]["cells"][0]), expected.get(key))


def check_report_table(check, where, rows, log):
    by_key = keyed(rows)
    for key, value in log["counters"].items():
        if key not in by_key:
            check.fault(where, "no row for the counter %s" % key)
            continue
        check.equal("%s.%s" % (where, key), number(by_key[key]["cells"][0]), value)
    for key in ("utilisation_text", "elapsed_text", "utilisation_percent"):
        shown = by_key[key]["cells"][0]["text"] if key in by_key else None
        expected = "(not computed)" if log[key] is None else glyphs(log[key])
        minutes = log.get(key.replace("_text", "_minutes")) if key.endswith("_text") else None
        if log[key] is not None and minutes is not None and minutes >= 0:
            # The page shows the durations whole where JSON keeps the board's six characters
            # (1234:5 for 1234 hours 56 minutes).
            expected = "%d:%02d" % divmod(minutes, 60)
            check.equal("%s.%s: the board's characters" % (where, key),
                        expected.startswith(log[key]), True)
        check.equal("%s.%s" % (where, key), shown, expected)


def top_files_of(log, top):
    files = [(d["count"], d["name"]) for d in log["downloads"]]
    files.sort(key=lambda f: (-f[0], cp437_bytes(f[1])))
    return [{"name": n, "count": c} for c, n in (files[:top] if top else files)]


def check_list(check, where, rows, expected, fields):
    check.equal("%s: rows" % where, len(rows), len(expected))
    for k, (row, item) in enumerate(zip(rows, expected)):
        check.equal("%s[%d].name" % (where, k), row["head"], glyphs(item["name"]))
        cells = row["cells"][1:]  # after the rank
        check.equal("%s[%d] rank" % (where, k), number(row["cells"][0]), k + 1)
        for cell, field in zip(cells, fields):
            if field == "connect_seconds":
                got = seconds(cell)
                check.compared += 1
                if got is None or abs(got - item[field]) >= 1:
                    check.fault("%s[%d].%s" % (where, k, field),
                                "the page shows %r, the JSON has %r" % (cell, item[field]))
            elif field in ("first_call", "last_call"):
                check.equal("%s[%d].%s" % (where, k, field), calendar_minute(cell), item[field])
            else:
                check.equal("%s[%d].%s" % (where, k, field), number(cell), item[field])


def check_chart(check, where, chart, values):
    """A chart drawn over its figures: one bar per figure above zero, the bars' heights in
    proportion to the figures (values: None where bars and figures do not pair one to one)."""
    if chart["role"] != "img" or not (chart["label"] or "").strip():
        check.fault(where, "the chart has no role img with a text alternative")
    if chart["drawn"]:
        check.drawn_charts += 1
        if chart["width"] <= 0 or chart["height"] <= 0:
            check.fault(where, "the chart is not drawn (%sx%s)" % (chart["width"],
                                                                   chart["height"]))
        if chart["texts_outside"]:
            check.fault(where, "texts cut at the chart's edge: %r" % chart["texts_outside"])
        # The box of the bars' path leaves out their strokes' width: one bar alone has none.
        if chart["bars_drawn"][1] <= 0 or chart["bar_width"] <= 0 or \
                chart["bars_stroke"] in (None, "none", "rgba(0, 0, 0, 0)"):
            check.fault(where, "the bars are not drawn: %r, stroke %r" % (
                chart["bars_drawn"], chart["bars_stroke"]))
    bars = bars_of(chart)
    if not bars:
        check.fault(where, "the chart has no bars")
        return
    width, height = chart["viewbox"]
    for x, y, w, h in bars:
        if not (w > 0 and h > 0 and 0 <= x and x + w <= width + 0.01 and 0 <= y and
                y + h <= height + 0.01):
            check.fault(where, "a bar %r is empty or off the chart" % ([x, y, w, h],))
    if any(bars[k][0] >= bars[k + 1][0] for k in range(len(bars) - 1)):
        check.fault(where, "the bars are not in order")
    if values is None:
        return
    shown = [v for v in values if v > 0]
    check.equal("%s: bars" % where, len(bars), len(shown))
    if len(bars) == len(shown) and shown:
        # Coordinates have one decimal: a bar's height is within 0.1 of its share of the tallest.
        tallest = max(range(len(shown)), key=lambda k: shown[k])
        scale = bars[tallest][3] / shown[tallest]
        for (x, y, w, h), v in zip(bars, shown):
            check.compared += 1
            if abs(h - v * scale) > 0.2:
                check.fault(where, "a bar of %s is %s high, %s expected" % (v, h, v * scale))


def check_section(check, section, log, top):
    where = section["id"]
    check.equal(where + ".name", section["name"], glyphs(log["name"]))
    if section["labelledby"] is None or section["labelledby"] not in (
            section["id"] + "-name",):
        check.fault(where, "the section is not labelled by its heading")
    if "error" in log:
        check.equal(where + ".error", section["error"], glyphs(log["error"]))
        return
    tables, charts = section["tables"], {c["key"]: c for c in section["charts"]}
    for key in ("first_logon", "last_logon"):
        shown, expected = section[key], log[key]
        if expected is None:
            check.equal(where + "." + key, shown, None)
        elif shown is None:
            check.fault(where, "no " + key)
        else:
            check.equal(where + "." + key, shown["datetime"], expected["iso"])
            check.compared += 1
            if glyphs(expected["date"]).strip() not in shown["text"]:
                check.fault(where + "." + key, "%r shows no date %r" % (shown, expected["date"]))
    check_report_table(check, where + ".report", tables.get("report", []), log)
    check.equal(where + ".notes", section["notes"], [glyphs(n) for n in log["notes"]])

    top_files = log.get("top_files") or top_files_of(log, top)
    if "top_files" not in log:
        check.absent.add("top_files (the downloads' counts, ranked here)")
    check_list(check, where + ".top_files", tables.get("top_files", []), top_files, ["count"])

    # The call figures, where this build's JSON has them.
    calls = section["calls"] or {}
    check.equal(where + ": calls shown", sorted(calls), ["sysop", "user"])
    if "calls" in log:
        for key in ("user", "sysop"):
            check.equal("%s.calls.%s" % (where, key), int(calls.get(key, "-1").replace(",", "")),
                        log["calls"][key])
    else:
        check.absent.add("calls")
    hours = [number(r["cells"][0]) for r in tables.get("calls_by_hour", [])]
    weekdays = [number(r["cells"][0]) for r in tables.get("calls_by_weekday", [])]
    check.equal(where + ": hours", len(hours), 24)
    check.equal(where + ": weekdays", len(weekdays), 7)
    check.equal(where + ": hour rows", [r["head"] for r in tables.get("calls_by_hour", [])],
                ["%02d" % h for h in range(24)])
    check.equal(where + ": weekday rows", [r["head"] for r in tables.get("calls_by_weekday", [])],
                ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"])
    for key in ("calls_by_hour", "calls_by_weekday"):
        if key in log:
            check_counts(check, where + "." + key, tables.get(key, []), log[key], None)
        else:
            check.absent.add(key)
    duration_keys = ["under_5_min", "5_to_15_min", "15_to_30_min", "30_to_60_min",
                     "over_60_min"]
    durations = [number(keyed(tables.get("durations", [])).get(k, {"cells": [{"text": "0"}]})
                        ["cells"][0]) for k in duration_keys]
    if "durations" in log:
        check_counts(check, where + ".durations", tables.get("durations", []), log["durations"],
                     duration_keys)
    else:
        check.absent.add("durations")
    speeds = [(r["head"], number(r["cells"][0])) for r in tables.get("speeds", [])]
    if "speeds" in log:
        check.equal(where + ".speeds", dict(speeds),
                    {glyphs(k): v for k, v in log["speeds"].items()})
    else:
        check.absent.add("speeds")
    fields = {"days": "date", "weeks": "week", "months": "month", "years": "year"}
    period_key = next((key for key in fields if key in tables), "days")
    period = tables.get(period_key, [])
    if period_key in log:
        field = fields[period_key]
        expected = [d for d in log[period_key] if d["calls"] > 0]
        check.equal(where + "." + period_key + ": rows", len(period), len(expected))
        # Every table marks a partial period "(N of M days)"; a day is always whole.
        for row, day in zip(period, expected):
            at = "%s.%s[%s]" % (where, period_key, day[field])
            head = day[field]
            if not day["complete"]:
                head += " (%d of " % day["days_covered"]
                check.equal(at, row["head"][:len(head)], head)
                check.equal(at + " mark", row["head"][-6:], " days)")
            else:
                check.equal(at, row["head"], head)
            check.equal(at + ".calls", number(row["cells"][0]), day["calls"])
            check.compared += 1
            if abs((seconds(row["cells"][1]) or -9) - day["connect_seconds"]) >= 1:
                check.fault(at, "connect time %r, the JSON has %r" % (row["cells"][1],
                                                                      day["connect_seconds"]))
            check.equal(at + ".downloads", number(row["cells"][2]), day["downloads"])
            check.equal(at + ".uploads", number(row["cells"][3]), day["uploads"])
    else:
        check.absent.add(period_key)
    # With --compare: the last period against the one before, its figures those of the JSON and
    # its change said in words ("up", "down", "same", "n/a"), not only drawn.
    if period_key in log and any("change" in d for d in log[period_key]):
        entries = log[period_key]
        rows = tables.get("period_change", [])
        if len(entries) < 2:
            check.equal(where + ".period_change: rows", len(rows), 0)
        else:
            before, last = entries[-2], entries[-1]
            check.equal(where + ".period_change: rows", [r["head"] for r in rows],
                        ["Calls", "Connect time", "Downloads", "Uploads"])
            for row, key in zip(rows, ["calls", "connect_seconds", "downloads", "uploads"]):
                at = "%s.period_change.%s" % (where, key)
                if key != "connect_seconds":
                    check.equal(at + " before", number(row["cells"][0]), before[key])
                    check.equal(at + " last", number(row["cells"][1]), last[key])
                percent = last["change"][key]["percent"]
                words = ("n/a" if percent is None else "up" if percent > 0
                         else "down" if percent < 0 else "same")
                if words not in row["cells"][2]["text"]:
                    check.fault(at, "change %r does not say %s" % (row["cells"][2], words))
                check.compared += 1
    if "top_callers" in log:
        check_list(check, where + ".top_callers", tables.get("top_callers", []),
                   log["top_callers"], ["calls", "connect_seconds", "downloads", "uploads",
                                        "first_call", "last_call"])
    else:
        check.absent.add("top_callers")
    if "top_cities" in log:
        cities = [{"name": c["name"], "count": c["calls"]} for c in log["top_cities"]]
        check_list(check, where + ".top_cities", tables.get("top_cities", []), cities, ["count"])
    else:
        check.absent.add("top_cities")

    # Every chart whose figures are not all zero, drawn over those figures.
    period_calls = [number(r["cells"][0]) for r in period]
    period_seconds = [seconds(r["cells"][1]) or 0 for r in period]
    expected_charts = {
        "calls_by_hour": (hours, hours),
        "calls_by_weekday": (weekdays, weekdays),
        "durations": (durations, durations),
        "speeds": ([v for _, v in speeds], [v for _, v in speeds]),
        "calls_per_period": (period_calls, None),
        "connect_time_per_period": (period_seconds, None),
    }
    for key, (figures, values) in expected_charts.items():
        wanted = any(v > 0 for v in figures)
        if wanted != (key in charts):
            check.fault(where, "chart %s %s" % (key, "missing" if wanted else "without figures"))
        elif wanted:
            check_chart(check, "%s chart %s" % (where, key), charts[key], values)
            if values is None and len(bars_of(charts[key])) > len([v for v in figures if v > 0]):
                check.fault(where, "chart %s has more bars than days with figures" % key)
    check.compared += 1
    if set(charts) - set(expected_charts):
        check.fault(where, "unknown charts %s" % (set(charts) - set(expected_charts)))


def check_page(browser, page, document, top, shots):
    check = Check(os.path.basename(page))
    url = "file://" + os.path.abspath(page)
    browser.emulate(1280, 900)
    painted, milliseconds = browser.load(page, timeout=120)
    console, requests = browser.complaints(url)
    for line in console + requests:
        check.fault("browser", line)
    dom = browser.evaluate(EXTRACT, timeout=120)

    if dom["scripts"] or dom["handlers"] or dom["fetching"]:
        check.fault("page", "scripts %d, event handlers %d, references %r" % (
            dom["scripts"], dom["handlers"], dom["fetching"][:5]))
    if dom["csp"] is None or "default-src 'none'" not in dom["csp"]:
        check.fault("page", "no Content-Security-Policy of default-src 'none': %r" % dom["csp"])
    if not dom["title"].startswith("RBBS-PC caller statistics") or dom["lang"] != "en":
        check.fault("page", "title %r, lang %r" % (dom["title"], dom["lang"]))
    if dom["viewport"] is None or "width=device-width" not in dom["viewport"]:
        check.fault("page", "no viewport for phones")
    if dom["h1"] != 1 or dom["headers_without_scope"] or dom["images_without_name"] or \
            dom["svgs_without_role"]:
        check.fault("page", "h1 %d, th without scope %d, images without a name %d, svg "
                    "without role img %d" % (dom["h1"], dom["headers_without_scope"],
                                             dom["images_without_name"],
                                             dom["svgs_without_role"]))
    if len(set(dom["ids"])) != len(dom["ids"]):
        check.fault("page", "ids used twice")

    logs = list(document["logs"])
    expected_sections = logs + ([document["combined"]] if "combined" in document else [])
    sections = dom["sections"]
    check.equal("sections", len(sections), len(expected_sections))
    for section, log in zip(sections, expected_sections):
        check_section(check, section, log, top)
    if sections and "combined" in document:
        check.equal("combined section id", sections[-1]["id"], "combined")

    # The overview: a row per section linking to it, with its main figures.
    if len(sections) >= 2:
        rows = (dom["overview"] or {}).get("logs")
        if rows is None:
            check.fault("overview", "missing")
            rows = []
        check.equal("overview rows", len(rows), len(sections))
        for row, section, log in zip(rows, sections, expected_sections):
            check.equal("overview link", row["link"], "#" + section["id"])
            check.equal("overview name", row["head"], section["name"])
            if "error" in log:
                continue
            c = log["counters"]
            check.equal("overview calls", number(row["cells"][2]), c["all_calls"])
            check.equal("overview downloads", number(row["cells"][3]), c["files_downloaded"])
            check.equal("overview uploads", number(row["cells"][4]), c["files_uploaded"])
    elif dom["overview"] is not None:
        check.fault("overview", "shown for a single report")

    # Light, dark, print, phone.
    looks = browser.evaluate(LOOKS)
    if looks["background"] != "rgb(255, 255, 255)":
        check.fault("light", "background %s" % looks["background"])
    if shots:
        base = os.path.join(shots, os.path.splitext(os.path.basename(page))[0])
        browser.screenshot(base + ".png", 1280, 1800)
        browser.screenshot(base + "-dark.png", 1280, 1800, dark=True)
        browser.screenshot(base + "-phone.png", 390, 1600, mobile=True)
    browser.emulate(1280, 900, dark=True)
    looks = browser.evaluate(LOOKS)
    if looks["background"] in ("rgb(255, 255, 255)", "rgba(0, 0, 0, 0)"):
        check.fault("dark", "background %s" % looks["background"])
    browser.emulate(1280, 900, media="print", dark=True)
    looks = browser.evaluate(LOOKS)
    if (looks["background"], looks["color"]) != ("rgb(255, 255, 255)", "rgb(0, 0, 0)") or \
            looks["summary_shown"]:
        check.fault("print", "%r" % looks)
    browser.emulate(390, 800, mobile=True)
    looks = browser.evaluate(LOOKS)
    if looks["page_width"] > looks["screen_width"]:
        check.fault("phone", "the page is %d px wide on a screen of %d" % (
            looks["page_width"], looks["screen_width"]))
    browser.emulate(1280, 900)
    return check, (painted, milliseconds)


def main(argv):
    top, shots = 10, None
    arguments = argv[1:]
    if arguments[:1] == ["--refused"] and len(arguments) == 2:
        browser = Browser()
        try:
            browser.load(arguments[1])
            console, requests = browser.complaints("file://" + os.path.abspath(arguments[1]))
        finally:
            browser.close()
        print("refused page: %d console messages, %d requests" % (len(console), len(requests)))
        for line in console + requests:
            print("  " + line)
        return 0 if console and requests else 1
    if arguments[:1] == ["--time"] and len(arguments) == 3:
        browser = Browser()
        painted, drawn = [], []
        try:
            browser.emulate(1280, 900)
            for _ in range(int(arguments[1])):
                first, last = browser.load(arguments[2], timeout=120)
                painted.append(first if first is not None else float("nan"))
                drawn.append(last)
        finally:
            browser.close()
        painted.sort()
        drawn.sort()
        first = painted[len(painted) // 2]
        print("%s: %d bytes; first paint %s ms, loaded and drawn %.0f ms (medians of %d)" % (
            arguments[2], os.path.getsize(arguments[2]),
            "?" if first != first else "%.0f" % first, drawn[len(drawn) // 2], len(drawn)))
        return 0
    while arguments and arguments[0].startswith("--"):
        if arguments[0] == "--top":
            top = int(arguments[1])
        elif arguments[0] == "--shots":
            shots = arguments[1]
        else:
            print(__doc__, file=sys.stderr)
            return 2
        arguments = arguments[2:]
    if not arguments or len(arguments) % 2:
        print(__doc__, file=sys.stderr)
        return 2
    if shots:
        os.makedirs(shots, exist_ok=True)
    browser = Browser()
    faults = []
    try:
        for page, document_path in zip(arguments[0::2], arguments[1::2]):
            with open(document_path, encoding="utf-8") as f:
                document = json.load(f)
            check, (painted, drawn) = check_page(browser, page, document, top, shots)
            faults += check.faults
            print("%s: %d bytes, %d sections, %d figures compared with the JSON, %d charts seen "
                  "drawn; first paint after %s ms, loaded and drawn after %.0f ms%s"
                  % (check.page, os.path.getsize(page), len(document["logs"]) +
                     ("combined" in document), check.compared, check.drawn_charts,
                     "%.0f" % painted if painted is not None else "?", drawn,
                     "; not in this JSON: " + ", ".join(sorted(check.absent))
                     if check.absent else ""))
    finally:
        browser.close()
    for fault in faults[:50]:
        print("FAULT " + fault)
    if len(faults) > 50:
        print("... and %d more" % (len(faults) - 50))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
