"""The colours of a terminal screen as `tmux capture-pane -p -e` gives it, one line per row in
the palette's numbers, the way the golden colour files list them: "row N: 1-2 3/0, 4-20 14/0".
A run covers the visible characters of one colour and the blanks between them; blanks between
two colours belong to neither, as a blank looks the same in any foreground. The terminal's
default colours count as the board's white on black (7/0). tmux writes only what changes from
one cell to the next, also from the end of a row to the next row, so the colours carry over.

Reads the capture on standard input, writes the rows on standard output; a control sequence
other than SGR, or an SGR parameter it does not know, is an error (exit status 1).

With --cells (for `capture-pane -p -e -N`, every cell of the row): every cell counts, blanks
too, as the board's screen colours them all; a blank, whose foreground does not show, joins the
run before it where that run has its background; reverse video (SGR 7 and 27, the monochrome look
of a coloured background) adds "+reverse" to a run, and cells drawn in the terminal's alternate
character set (between SO and SI: the line drawing where the locale has no UTF-8) add "+acs".
"""

import re
import sys

# ANSI's colour order to the palette's: blue and red, cyan and brown change places.
PALETTE_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
SEQUENCE = re.compile(r"\x1b\[([0-9;]*)m")


class Colours:
    def __init__(self):
        self.foreground, self.background, self.bold = 7, 0, False
        self.reverse, self.acs = False, False


def runs_of_row(row, state, every_cell=False):
    foreground, background, bold = state.foreground, state.background, state.bold
    reverse, acs = state.reverse, state.acs
    cells = []  # (character, "fg/bg")
    at = 0
    while at < len(row):
        if every_cell and row[at] in "\x0e\x0f":  # SO, SI: into and out of the alternate set
            acs = row[at] == "\x0e"
            at += 1
            continue
        if row[at] == "\x1b":
            match = SEQUENCE.match(row, at)
            if not match:
                raise ValueError("not an SGR sequence: %r" % row[at : at + 8])
            codes = [int(code) if code else 0 for code in match.group(1).split(";")]
            for code in codes:
                if code == 0:
                    foreground, background, bold, reverse = 7, 0, False, False
                elif every_cell and code in (7, 27):
                    reverse = code == 7
                elif code == 1:
                    bold = True
                elif code == 22:
                    bold = False
                elif 30 <= code <= 37:
                    foreground = PALETTE_OF_ANSI[code - 30]
                elif code == 39:
                    foreground = 7
                elif 40 <= code <= 47:
                    background = PALETTE_OF_ANSI[code - 40]
                elif code == 49:
                    background = 0
                elif 90 <= code <= 97:
                    foreground = PALETTE_OF_ANSI[code - 90] + 8
                else:
                    raise ValueError("SGR parameter %d" % code)
            at = match.end()
            continue
        if ord(row[at]) < 0x20:
            raise ValueError("control character %r" % row[at])
        shown = foreground + 8 if bold and foreground < 8 else foreground
        look = "%d/%d" % (shown, background)
        if reverse:
            look += "+reverse"
        if acs:
            look += "+acs"
        cells.append((row[at], look))
        at += 1
    state.foreground, state.background, state.bold = foreground, background, bold
    state.reverse, state.acs = reverse, acs

    runs = []  # [first column, last column, colour]
    for column, (character, colour) in enumerate(cells, start=1):
        if character == " " and not every_cell:
            continue
        # A blank shows its background alone (in reverse video its foreground is what shows): it
        # belongs to the run before it where that run has the same background.
        blank_joins = (every_cell and character == " " and "+reverse" not in colour and runs and
                       runs[-1][2].split("/", 1)[1] == colour.split("/", 1)[1])
        if runs and (runs[-1][2] == colour or blank_joins):
            runs[-1][1] = column
        else:
            runs.append([column, column, colour])
    return ", ".join("%d-%d %s" % tuple(run) for run in runs)


def main():
    every_cell = sys.argv[1:] == ["--cells"]
    if sys.argv[1:] and not every_cell:
        print("usage: screen_colours.py [--cells] <capture", file=sys.stderr)
        return 2
    rows = sys.stdin.read().split("\n")
    if rows and rows[-1] == "":
        rows.pop()
    state = Colours()
    try:
        for number, row in enumerate(rows, start=1):
            print(("row %d: %s" % (number, runs_of_row(row, state, every_cell))).rstrip())
    except ValueError as fault:
        print("screen_colours: %s" % fault, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
