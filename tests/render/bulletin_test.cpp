// The board bulletin: 23 lines of at most 79 columns with CR LF, no control byte but ESC in SGR
// sequences, CR and LF, one 0x1A at the end; the hours chart, the lists and the period of
// hand-made logs; names from the log and the command line that would drive a caller's terminal
// shown with dots; --ascii, --no-names and --top; several logs and the combined one.

#include "render/bulletin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch.hpp"
#include "tests/render/render_fixture.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

// A log's report as the batch run makes it, the figures of the calls included.
LogReport called_report(std::string name, std::string log) {
  LogItem item;
  item.name = std::move(name);
  item.size = log.size();
  auto bytes = std::make_shared<const std::string>(std::move(log));
  item.open = [bytes] { return std::make_unique<test::StringRecords>(*bytes); };
  return tally_log(item, TallySettings{});
}

// A caller's call; the text runs past the first record, as the board's lines do.
std::string call(const std::string& name, const std::string& date, const std::string& time,
                 const std::string& duration = "00:10:00") {
  return test::logon(name + " on at " + date + ", " + time +
                         " from FAIRFAX, VA, 1200 BAUD, NO PARITY, 8 DATA BITS, 1 STOP BIT",
                     duration);
}

std::string sysop_call(const std::string& date, const std::string& time) {
  return test::logon("SYSOP on at " + date + ", " + time +
                     " from REMOTE, 1200 BAUD, NO PARITY, 8 DATA BITS, 1 STOP BIT");
}

struct Cell {
  char byte;
  std::string colour;  // the SGR sequence in force; empty before the first
};

// A line's cells, the SGR sequences taken out and noted with the cells they colour. Fails the
// test for an ESC that does not begin a well-formed SGR sequence (ESC [ digits and ; m).
std::vector<Cell> cells_of(std::string_view line) {
  std::vector<Cell> cells;
  std::string colour;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '\x1b') {
      cells.push_back(Cell{line[at], colour});
      continue;
    }
    const std::size_t end = line.find_first_not_of("0123456789;", at + 2);
    const bool sgr =
        at + 1 < line.size() && line[at + 1] == '[' && end != std::string::npos && line[end] == 'm';
    EXPECT_TRUE(sgr) << "an ESC that is not an SGR sequence at " << at;
    if (!sgr) return cells;
    colour = std::string(line.substr(at, end + 1 - at));
    at = end;
  }
  return cells;
}

std::string text_of(const std::vector<Cell>& cells) {
  std::string text;
  for (const Cell& cell : cells) text.push_back(cell.byte);
  return text;
}

// The lines of a screen (or of several), each of which must end with CR LF, without it.
std::vector<std::string> lines_of(std::string_view screen) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = screen.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
    lines.emplace_back(screen.substr(begin, end - begin));
  }
  EXPECT_EQ(begin, screen.size()) << "bytes after the last CR LF";
  return lines;
}

// The text of every line, its colours taken out.
std::vector<std::string> texts_of(std::string_view screen) {
  std::vector<std::string> texts;
  for (const std::string& line : lines_of(screen)) texts.push_back(text_of(cells_of(line)));
  return texts;
}

// What any screen holds to: 23 lines, at most 79 columns each, and no byte a caller's terminal
// would obey but ESC in SGR sequences, CR and LF (in CR LF); in ASCII not even those but CR LF,
// and no byte from 0x80.
void expect_screen_shape(const std::string& screen, bool ascii, const std::string& what) {
  SCOPED_TRACE(what);
  for (std::size_t at = 0; at < screen.size(); ++at) {
    const auto byte = static_cast<unsigned char>(screen[at]);
    if (byte == '\r') {
      EXPECT_EQ(screen.substr(at, 2), "\r\n") << at;
    } else if (byte == '\n') {
      EXPECT_TRUE(at > 0 && screen[at - 1] == '\r') << at;
    } else if (byte == 0x1B) {
      EXPECT_FALSE(ascii) << "ESC in ASCII at " << at;
    } else {
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int{byte} << " at " << at;
      EXPECT_FALSE(ascii && byte >= 0x80) << "byte " << int{byte} << " in ASCII at " << at;
    }
  }
  const std::vector<std::string> lines = lines_of(screen);
  EXPECT_EQ(lines.size(), std::size_t{bulletin_lines});
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_LE(cells_of(lines[k]).size(), std::size_t{bulletin_columns}) << "line " << k + 1;
  }
}

std::string bulletin_of(const std::vector<LogReport>& logs, const LogReport* combined,
                        const BulletinSettings& settings) {
  StringSink sink;
  BulletinReport bulletin(sink, settings);
  for (const LogReport& log : logs) bulletin.log(log);
  bulletin.end(combined);
  return sink.bytes();
}

TEST(Bulletin, EveryScreenFitsACallersScreenAndHoldsNoControlByte) {
  tools::GeneratorOptions generated;
  generated.seed = 31;
  generated.records = 8000;
  generated.distinct_files = 150;
  generated.random_bytes = true;  // control and high bytes in names, dates and cities

  // 100 000 different callers, the last of them with a name longer than a list's column; names
  // of control bytes and escape sequences, in a file name, a date, a time and a city too; a long
  // name of the log with control characters and the glyph of ESC (U+2190).
  std::string many_callers;
  for (int k = 0; k < 100000; ++k) {
    many_callers += call("CALLER " + std::to_string(k), "03-01-86", "10:00 PM");
  }
  many_callers += call(std::string(40, 'W'), "03-02-86", "11:00 PM");
  std::string odd_names = call("\x1b[2J\x1b[1;1H\x07\x08\x7f", "03-01-86", "10:00 PM");
  odd_names += test::download("\x1b[5m\x1b]0;\x07");
  odd_names += test::logon("X on at \x1b[2J\x1b[0m, \x1b[5m\x07\x0d from \x1b[31m, 1200 BAUD, " +
                           std::string(40, '\x1b'));

  struct Case {
    std::string what;
    LogReport report;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"generated", called_report("CALLERS", tools::generate_callers(generated).bytes)});
  cases.push_back({"empty", called_report("EMPTY", "")});
  cases.push_back({"no logon", called_report("NOLOGON", test::download("ONLY.ZIP"))});
  cases.push_back({"many callers", called_report("MANY", many_callers)});
  cases.push_back({"odd names",
                   called_report("odd\x1b[2J\x07\xe2\x86\x90" + std::string(200, 'n'), odd_names)});
  LogReport combined = test::combined_of({cases[0].report, cases[3].report, cases[4].report});
  cases.push_back({"combined", std::move(combined)});

  for (const Case& log : cases) {
    for (const bool ascii : {false, true}) {
      for (const bool no_names : {false, true}) {
        for (const std::size_t top : {std::size_t{10}, std::size_t{0}, std::size_t{1}}) {
          BulletinSettings settings;
          settings.ascii = ascii;
          settings.no_names = no_names;
          settings.top = top;
          // The last period against the one before on the line below the calls.
          settings.compare = top == 1;
          settings.period = ascii ? call_tables::Period::month : call_tables::Period::week;
          const std::string screen = bulletin_screen(log.report, log.report.name, settings);
          expect_screen_shape(screen, ascii,
                              log.what + (ascii ? " ascii" : "") + (no_names ? " no names" : "") +
                                  " top " + std::to_string(top));
        }
      }
    }
  }
}

// Calls at 12:00 AM (hour 0), 12:30 PM (hour 12) and 9 PM (hour 21), the sysop's among them;
// downloads in the sessions and before the first logon.
const std::string hours_log =
    test::download("EARLY.ZIP") +                                                           //
    call("JOHN SMITH", "01-05-86", "12:00 AM") + test::download("GAMES.ARC") +              //
    call("MARY JONES", "01-05-86", "12:30 PM") + test::download("GAMES.ARC") +              //
    test::download("CHESS.ARC") +                                                           //
    sysop_call("01-06-86", "12:30 PM") +                                                    //
    call("JOHN SMITH", "01-06-86", "09:00 PM") + call("PAT LEE", "01-07-86", "09:15 PM") +  //
    call("JOHN SMITH", "01-09-86", "09:59 PM", "01:00:00");

// The height of each hour's bar in steps (a full block two, a half block one in code page 437;
// a cell one in ASCII), read from the chart's rows, and the colour of its lowest cell.
struct Bar {
  int steps = 0;
  std::string colour;
};
std::array<Bar, 24> bars_of(const std::vector<std::string>& lines, bool ascii) {
  std::array<Bar, 24> bars{};
  for (std::size_t row = 5; row < 13; ++row) {
    const std::vector<Cell> cells = cells_of(lines[row]);
    for (std::size_t hour = 0; hour < 24; ++hour) {
      const std::size_t column = 4 + 3 * hour;
      if (column >= cells.size()) continue;
      const Cell& cell = cells[column];
      EXPECT_TRUE(column + 1 < cells.size() && cells[column + 1].byte == cell.byte);
      if (cell.byte == ' ') continue;
      bars[hour].steps += ascii ? 1 : cell.byte == '\xDB' ? 2 : cell.byte == '\xDC' ? 1 : 100;
      bars[hour].colour = cell.colour;
    }
  }
  return bars;
}

TEST(Bulletin, PeriodCallsAndHoursOfHandMadeLog) {
  const LogReport report = called_report("BOARD", hours_log);
  const std::string screen = bulletin_screen(report, "BOARD", BulletinSettings{});
  expect_screen_shape(screen, false, "hours");
  const std::vector<std::string> lines = lines_of(screen);
  const std::vector<std::string> texts = texts_of(screen);
  EXPECT_EQ(texts[0], "\xCD\xCD Caller statistics " + std::string(49, '\xCD') + " BOARD \xCD\xCD");
  EXPECT_EQ(texts[1], " Period    12:00 AM on 01-05-86 to 09:59 PM on 01-09-86  (5 days)");
  EXPECT_EQ(texts[2], " Calls     5 by callers, 1 by the sysop           Downloads 4  Uploads 0");
  EXPECT_EQ(texts[4], " Calls by hour of the day   busiest 21:00-21:59, 3 calls");
  EXPECT_EQ(texts[13],
            "    00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 "
            "22 23");

  // Of 16 steps: the busiest hour all of them, 2 of 3 calls 11 (10.7), 1 of 3 calls 5 (5.3).
  const std::array<Bar, 24> bars = bars_of(lines, false);
  for (std::size_t hour = 0; hour < 24; ++hour) {
    const int expected = hour == 21 ? 16 : hour == 12 ? 11 : hour == 0 ? 5 : 0;
    EXPECT_EQ(bars[hour].steps, expected) << "hour " << hour;
  }
  // The busiest hour in yellow (bold brown in ANSI), the others bright green.
  EXPECT_EQ(bars[21].colour, "\x1b[0;1;33m");
  EXPECT_EQ(bars[12].colour, "\x1b[0;1;32m");
  EXPECT_EQ(bars[0].colour, "\x1b[0;1;32m");

  EXPECT_EQ(texts[15],
            " Top files                   Downloads   Top callers                     "
            "Calls");
  EXPECT_EQ(texts[16],
            "  1. GAMES.ARC                       2    1. JOHN SMITH                      3");
  EXPECT_EQ(texts[17],
            "  2. CHESS.ARC                       1    2. MARY JONES                      1");
  EXPECT_EQ(texts[18],
            "  3. EARLY.ZIP                       1    3. PAT LEE                         1");
  EXPECT_EQ(texts[19], "");
  EXPECT_EQ(texts[22], std::string(79, '\xC4'));

  // In ASCII: whole cells of 8, 1 of 3 calls 3 (2.7), 2 of 3 calls 5 (5.3); no colour.
  BulletinSettings ascii;
  ascii.ascii = true;
  const std::string plain = bulletin_screen(report, "BOARD", ascii);
  expect_screen_shape(plain, true, "hours ascii");
  const std::array<Bar, 24> plain_bars = bars_of(lines_of(plain), true);
  EXPECT_EQ(plain_bars[21].steps, 8);
  EXPECT_EQ(plain_bars[12].steps, 5);
  EXPECT_EQ(plain_bars[0].steps, 3);
  const std::vector<std::string> plain_texts = texts_of(plain);
  EXPECT_EQ(plain_texts[0], "== Caller statistics " + std::string(49, '=') + " BOARD ==");
  EXPECT_EQ(plain_texts[1], texts[1]);
  EXPECT_EQ(plain_texts[16], texts[16]);
  EXPECT_EQ(plain_texts[22], std::string(79, '-'));
}

// A count as the screen shows it: 45,270.
std::string grouped(std::int64_t count) {
  std::string digits = std::to_string(count);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

// A year's figures: the files stand at their column while they fit there, else as far right as
// they fit whole, else on the line below the calls (the blank line there), so that no number is
// cut and the screen keeps its 23 lines.
TEST(Bulletin, CallsAndFilesOfAYearAreNeverCut) {
  struct Case {
    std::int64_t user_calls, sysop_calls, downloads, uploads;
    std::string calls_line;
    std::string next_line;
  };
  const Case cases[] = {
      {5, 1, 4, 0, " Calls     5 by callers, 1 by the sysop           Downloads 4  Uploads 0", ""},
      {13, 1, 16, 1, " Calls     13 by callers, 1 by the sysop          Downloads 16  Uploads 1",
       ""},
      {41'876, 412, 45'270, 4'527,
       " Calls     41,876 by callers, 412 by the sysop  Downloads 45,270  Uploads 4,527", ""},
      {1'234'567, 12'345, 2'345'678, 123'456,
       " Calls     1,234,567 by callers, 12,345 by the sysop",
       std::string(43, ' ') + "Downloads 2,345,678  Uploads 123,456"},
      // The widest that the two lines hold: sixteen digits (a log of more than an exabyte).
      {9'999'999'999'999'999, 9'999'999'999'999'999, 9'999'999'999'999'999, 9'999'999'999'999'999,
       " Calls     9,999,999,999,999,999 by callers, 9,999,999,999,999,999 by the sysop",
       std::string(17, ' ') + "Downloads 9,999,999,999,999,999  Uploads 9,999,999,999,999,999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls_line);
    LogReport report = called_report("YEAR", hours_log);
    report.tally.calls.user_calls = c.user_calls;
    report.tally.calls.sysop_calls = c.sysop_calls;
    report.tally.statistics.files_downloaded = c.downloads;
    report.tally.statistics.files_uploaded = c.uploads;
    for (const bool ascii : {false, true}) {
      BulletinSettings settings;
      settings.ascii = ascii;
      const std::string screen = bulletin_screen(report, "YEAR", settings);
      expect_screen_shape(screen, ascii, "year");
      const std::vector<std::string> texts = texts_of(screen);
      ASSERT_EQ(texts.size(), std::size_t{bulletin_lines});
      EXPECT_EQ(texts[2], c.calls_line);
      EXPECT_EQ(texts[3], c.next_line);
      // Every figure stands whole on the two lines, and the hours' heading follows them.
      std::vector<std::string> words;
      std::istringstream both(texts[2] + "\n" + texts[3]);
      for (std::string word; both >> word;) words.push_back(word);
      for (const std::int64_t figure : {c.user_calls, c.sysop_calls, c.downloads, c.uploads}) {
        EXPECT_NE(std::find(words.begin(), words.end(), grouped(figure)), words.end()) << figure;
      }
      EXPECT_EQ(texts[4].substr(0, 25), " Calls by hour of the day");
      // With --compare the month takes the blank line, where the files leave it.
      settings.compare = true;
      settings.period = call_tables::Period::month;
      const std::vector<std::string> compared = texts_of(bulletin_screen(report, "YEAR", settings));
      expect_screen_shape(bulletin_screen(report, "YEAR", settings), ascii, "year compared");
      EXPECT_EQ(compared[3], c.next_line.empty() ? " Month     January 1986: 6 calls (5 of 31 days)"
                                                 : c.next_line);
      EXPECT_EQ(compared[4], texts[4]);
    }
  }
}

TEST(Bulletin, LogWithoutCallsSaysSo) {
  const LogReport report = called_report("QUIET", test::download("ONLY.ZIP"));
  const std::vector<std::string> texts = texts_of(bulletin_screen(report, "QUIET", {}));
  ASSERT_EQ(texts.size(), std::size_t{bulletin_lines});
  EXPECT_EQ(texts[1], " Period    no call logged");
  EXPECT_EQ(texts[4], " Calls by hour of the day  (no call with a readable time)");
  for (std::size_t row = 5; row < 13; ++row) EXPECT_EQ(texts[row], "") << row;
  // The lists' messages begin where their entries do.
  EXPECT_EQ(texts[16], "  1. ONLY.ZIP                        1   No call by a caller");
  const std::vector<std::string> empty = texts_of(bulletin_screen(called_report("E", ""), "E", {}));
  EXPECT_EQ(empty[16], " No file downloaded" + std::string(22, ' ') + "No call by a caller");
}

// Eight callers with 8 to 1 calls, fourteen files with 14 to 1 downloads.
std::string ranked_log() {
  std::string log;
  for (int caller = 1; caller <= 8; ++caller) {
    for (int k = 0; k < 9 - caller; ++k) {
      log += call("CALLER NUMBER " + std::to_string(caller),
                  "02-0" + std::to_string(caller) + "-86", "10:00 AM");
    }
  }
  for (int file = 1; file <= 14; ++file) {
    for (int k = 0; k < 15 - file; ++k)
      log += test::download("FILE" + std::to_string(file) + ".ZIP");
  }
  return log;
}

TEST(Bulletin, TopListsNoNamesAndTop) {
  const LogReport report = called_report("RANKED", ranked_log());
  struct Case {
    std::size_t top;
    bool no_names;
    std::size_t files;    // shown, the first in the left column
    std::size_t callers;  // shown in the right column
  };
  const Case cases[] = {
      {10, false, 6, 6}, {0, false, 6, 6}, {3, false, 3, 3},
      {10, true, 10, 0}, {0, true, 12, 0}, {1, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("top " + std::to_string(c.top) + (c.no_names ? " no names" : ""));
    BulletinSettings settings;
    settings.top = c.top;
    settings.no_names = c.no_names;
    const std::string screen = bulletin_screen(report, "RANKED", settings);
    const std::vector<std::string> texts = texts_of(screen);
    ASSERT_EQ(texts.size(), std::size_t{bulletin_lines});
    std::vector<std::string> entries;  // the left column down, then the right column down
    for (const std::size_t from : {std::size_t{0}, std::size_t{40}}) {
      for (std::size_t row = 16; row < 22; ++row) {
        const std::string half = texts[row].size() > from ? texts[row].substr(from, 39) : "";
        if (half.find_first_not_of(' ') != std::string::npos) entries.push_back(half);
      }
    }
    ASSERT_EQ(entries.size(), c.files + c.callers);
    // Each entry: its rank, its name, and its count ending in the column's last column.
    const auto expect_entry = [](const std::string& entry, std::size_t rank,
                                 const std::string& name, std::int64_t count) {
      const std::string begins =
          (rank < 10 ? "  " : " ") + std::to_string(rank) + ". " + name + " ";
      const std::string ends = " " + std::to_string(count);
      EXPECT_EQ(entry.substr(0, begins.size()), begins) << entry;
      EXPECT_EQ(entry.substr(38 - ends.size(), ends.size()), ends) << entry;
    };
    for (std::size_t k = 0; k < c.files; ++k) {
      expect_entry(entries[k], k + 1, "FILE" + std::to_string(k + 1) + ".ZIP",
                   static_cast<std::int64_t>(14 - k));
    }
    for (std::size_t k = 0; k < c.callers; ++k) {
      expect_entry(entries[c.files + k], k + 1, "CALLER NUMBER " + std::to_string(k + 1),
                   static_cast<std::int64_t>(8 - k));
    }
    // No caller is named anywhere on a screen without names.
    EXPECT_EQ(screen.find("CALLER") == std::string::npos, c.no_names);
    EXPECT_EQ(screen.find("Top callers") == std::string::npos, c.no_names);
  }
}

TEST(Bulletin, BytesThatWouldDriveATerminalAreDots) {
  // A caller named with escape sequences and a bell, a file name with ESC, a city and a date
  // field full of control bytes (the period shows the log's date and time texts), high bytes.
  const std::string log =
      call("EVIL\x1b[2J\x1b[31m\x07X", "01-05-86", "10:00 PM") + test::download("\x1b[5mBAD.ZIP") +
      test::download("\x1b[5mBAD.ZIP") + call("REN\x90 \x82T\xB0", "01-05-86", "11:00 PM") +
      test::download("CAF\x90.ZIP") +
      test::logon(
          "ZED on at \x1b[7m-\x07-8, \x1b[0m\x0d\x0a PM from \x1b]0;x\x07, 1200 BAUD, NO PARITY, 8 "
          "DATA BITS, 1 STOP BIT");
  const LogReport report = called_report("log\x1b]0;\x07\x7f", log);
  // Also a log named with the glyph of ESC (U+2190), which code page 437 has only as the byte 0x1B.
  for (const std::string& title : {report.name, std::string("a\xe2\x86\x90[2Jb")}) {
    for (const bool ascii : {false, true}) {
      SCOPED_TRACE(ascii ? "ascii" : "cp437");
      BulletinSettings settings;
      settings.ascii = ascii;
      const std::string screen = bulletin_screen(report, title, settings);
      expect_screen_shape(screen, ascii, "control bytes");
      const std::vector<std::string> texts = texts_of(screen);
      std::string all;
      for (const std::string& text : texts) all += text + "\n";
      EXPECT_NE(all.find(title == report.name ? " log.]0;.. " : " a.[2Jb "), std::string::npos)
          << texts[0];
      EXPECT_NE(all.find("1. .[5mBAD.ZIP  "), std::string::npos) << all;
      EXPECT_NE(all.find(". EVIL.[2J.[31m.X  "), std::string::npos) << all;
      EXPECT_NE(all.find(ascii ? ". RENE eT.  " : ". REN\x90 \x82T\xB0  "), std::string::npos)
          << all;
      EXPECT_NE(all.find(ascii ? ". CAFE.ZIP  " : ". CAF\x90.ZIP  "), std::string::npos) << all;
      // The last logon's time and date fields: ESC, CR and LF among them.
      EXPECT_EQ(texts[1], " Period    10:00 PM on 01-05-86 to .[0m.. P on .[7m-.-8  (1 day)");
    }
  }
}

TEST(Bulletin, ScreensOfSeveralLogsThenCombinedThenOneEndOfFile) {
  const std::vector<LogReport> logs = {
      called_report("FIRST", hours_log),
      test::failed_log("MISSING", "No such file or directory"),
      called_report("SECOND", ranked_log()),
  };
  const LogReport combined = test::combined_of(logs);
  for (const bool with_combined : {false, true}) {
    SCOPED_TRACE(with_combined ? "combined" : "logs");
    const std::string bulletin = bulletin_of(logs, with_combined ? &combined : nullptr, {});
    ASSERT_FALSE(bulletin.empty());
    EXPECT_EQ(bulletin.back(), '\x1A');
    EXPECT_EQ(bulletin.find('\x1A'), bulletin.size() - 1);
    const std::string screens = bulletin.substr(0, bulletin.size() - 1);
    const std::size_t count = with_combined ? 3 : 2;
    const std::vector<std::string> lines = lines_of(screens);
    ASSERT_EQ(lines.size(), count * bulletin_lines);
    const std::string titles[] = {" FIRST ", " SECOND ", " All logs together "};
    for (std::size_t k = 0; k < count; ++k) {
      const std::string screen_text = text_of(cells_of(lines[k * bulletin_lines]));
      EXPECT_NE(screen_text.find(titles[k]), std::string::npos) << screen_text;
    }
    EXPECT_EQ(screens.find("MISSING"), std::string::npos);
    if (with_combined) {
      // The combined screen counts the calls of both logs: 5 and 36 callers' calls.
      const std::string calls = text_of(cells_of(lines[2 * bulletin_lines + 2]));
      EXPECT_EQ(calls.substr(0, 30), " Calls     41 by callers, 1 by");
    }
  }
  // No log to show: the end of the file alone.
  EXPECT_EQ(bulletin_of({logs[1]}, nullptr, {}), "\x1A");
}

TEST(Bulletin, DatesOfTheRunInTheFooter) {
  BulletinSettings settings;
  settings.since = CivilDate{1986, 1, 6};
  settings.until = CivilDate{1986, 1, 31};
  const std::vector<std::string> texts =
      texts_of(bulletin_screen(called_report("B", hours_log), "B", settings));
  const std::string footer = "\xC4\xC4 Sessions logged from 1986-01-06 to 1986-01-31 only ";
  ASSERT_EQ(texts[22].size(), std::size_t{bulletin_columns});
  EXPECT_EQ(texts[22].substr(0, footer.size()), footer);
  EXPECT_EQ(texts[22].substr(footer.size()), std::string(79 - footer.size(), '\xC4'));
}

}  // namespace
}  // namespace lwt
