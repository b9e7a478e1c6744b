// The whole program, start to end, against a scripted terminal in a scratch folder.

#include "interactive/program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interactive/configuration.hpp"
#include "interactive/program_state.hpp"
#include "interactive/title_screen.hpp"
#include "report_fixture.hpp"
#include "support/process_limits.hpp"
#include "support/screen_helpers.hpp"
#include "support/temp_dir.hpp"
#include "terminal/scripted_terminal.hpp"

namespace lwt {
namespace {

using test::TempDir;

// Resizing works both ways: a short text is filled with blanks, and a text longer than the length
// is cut. The result therefore has exactly the requested number of bytes, which the records built
// from it rely on.
std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// One activity record.
std::string activity(const std::string& text) {
  // Logs here are made by joining records with no separator, so the 64 bytes must be exact. One
  // record a byte too long would shift the start of those after it.
  return padded(text, 64);
}

// One logon line as its two records, the call's duration at positions 121 to 128.
// The text must run into the second record, as the board's lines do, so that the second record
// does not begin with blanks.
std::string logon(const std::string& text, const std::string& duration = "00:10:00") {
  // A text of 67 characters is the shortest that passes: "JOE on at 01-02-86, 10:00 AM from
  // SPRINGFIELD, IL, 1200 BAUD, N,8,1" has 67, so its last three, "8,1", open the second record.
  // The check is an EXPECT because a fatal ASSERT needs a function returning void.
  EXPECT_GT(text.size(), 66u) << text;
  // 120 bytes and a duration of eight, hh:mm:ss, give 128, two whole records. A duration of
  // another length would misalign the records that follow.
  return padded(text, 120) + duration;
}

// A record for the scan to treat as empty: a non-blank first byte, NUL bytes at positions 5 to 7,
// blanks elsewhere. The NULs are set by index in a string that already has its length, so they
// cannot end it early as they would in a C string literal.
std::string empty_record() {
  std::string record(64, ' ');
  record[0] = 'X';
  record[4] = record[5] = record[6] = '\0';
  return record;
}

const std::string config_line = std::string("\"C\",\"CALLERS\",\"HARDCOPY.TXT\"\r\n\x1a");

// The screen is held by value, so it can still be inspected after the terminal it came from has
// gone, as happens when session returns.
struct Outcome {
  ProgramResult result;
  Screen screen;
};

// Keys have to be queued before this call, since nothing can be typed once the program runs. A
// program that asks for more keys than the script holds ends in a ScriptExhausted exception, so a
// wrong script fails the test instead of hanging it.
Outcome run(ScriptedTerminal& terminal) {
  Outcome outcome;
  outcome.result = run_program(terminal);
  outcome.screen = terminal.last_screen();
  return outcome;
}

// Turns literals into the string vector that error_lines is compared with, so that expected output
// can be written inline, also inside the case tables.
std::vector<std::string> lines(std::initializer_list<const char*> texts) {
  return std::vector<std::string>(texts.begin(), texts.end());
}

// No key is queued in these cases: the program has to end before it waits for input. With fewer
// than three items the run stops at step 20. Three items with an empty file name get past that and
// stop at step 200. REC= stays blank because no log record has been read yet.
TEST(ProgramErrors, ConfigurationProblemsEndWithTheGeneralMessage) {
  struct Case {
    const char* name;
    std::string config;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"empty", "", lines({"Error  62  occured at line  20 ", "REC="})},
      {"two items", "\"C\",\"CALLERS\"\r\n\x1a",
       lines({"Error  62  occured at line  20 ", "REC="})},
      {"only an end byte", "\x1a", lines({"Error  62  occured at line  20 ", "REC="})},
      {"empty callers file name", "\"C\",\"\",\"LPT1:\"\r\n\x1a",
       lines({"Error  64  occured at line  200 ", "REC="})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("CONFIG.LWT", c.config);
    ScriptedTerminal terminal;
    const Outcome outcome = run(terminal);
    EXPECT_EQ(outcome.result.exit_status, 1);
    EXPECT_EQ(outcome.result.error_lines, c.expected);
    // row_text gives the full 80 columns, so just the length of the message is compared. The
    // message's own trailing blank is part of that.
    EXPECT_EQ(outcome.screen.row_text(1).substr(0, c.expected[0].size()), c.expected[0]);
    EXPECT_EQ(dir.read("CONFIG.LWT"), c.config) << "CONFIG.LWT must not be changed";
  }
}

// A log that does not exist gets its own two-line message in place of the general "Error" and
// "REC=" pair. The first line is 64 characters here and fits one row, which puts the second line
// on row 2; its 50 characters are compared there.
TEST(ProgramErrors, MissingCallersFileNamesIt) {
  TempDir dir;
  dir.write("CONFIG.LWT", "\"M\",\"NOSUCH.LOG\",\"LPT1:\"\r\n\x1a");
  ScriptedTerminal terminal;
  const Outcome outcome = run(terminal);
  EXPECT_EQ(outcome.result.exit_status, 1);
  EXPECT_EQ(outcome.result.error_lines,
            lines({"Configuration named callers file not found, file name=NOSUCH.LOG",
                   "Delete CONFIG.LWT file and rerun the LOGWATCHTALLY"}));
  EXPECT_EQ(outcome.screen.row_text(2).substr(0, 50),
            "Delete CONFIG.LWT file and rerun the LOGWATCHTALLY");
}

TEST(ProgramErrors, DirectoryAsCallersFileIsAnAccessError) {
  TempDir dir;
  dir.write("CONFIG.LWT", "\"C\",\"LOGS\",\"LPT1:\"\r\n\x1a");
  // A folder of that name does exist, so the message for a missing file does not apply. The
  // failure comes out in the general form, at the same step 200.
  std::filesystem::create_directory(dir.path() / "LOGS");
  ScriptedTerminal terminal;
  const Outcome outcome = run(terminal);
  EXPECT_EQ(outcome.result.exit_status, 1);
  EXPECT_EQ(outcome.result.error_lines, lines({"Error  75  occured at line  200 ", "REC="}));
}

TEST(ProgramErrors, FiveHundredAndFirstFileNameEndsTheScan) {
  TempDir dir;
  dir.write("CONFIG.LWT", config_line);
  std::string log;
  // The counter is part of the name, so F0 to F500 are 501 different files, one more than the
  // table takes. As the log is read backwards, F0 in the first record is the name that no longer
  // fits.
  for (int i = 0; i < 501; ++i) {
    log += activity("     B:F" + std::to_string(i) + ".ZIP Downloaded at 10:00 AM using X");
  }
  dir.write("CALLERS", log);
  ScriptedTerminal terminal;
  const Outcome outcome = run(terminal);
  EXPECT_EQ(outcome.result.exit_status, 1);
  EXPECT_EQ(outcome.result.error_lines,
            lines({"More than 500 different download files found",
                   "This version of LOGWATCHTALLY can't handle a callers file as large as this."}));
  EXPECT_FALSE(dir.exists("HARDCOPY.TXT"));
}

TEST(ProgramErrors, RecLineShowsTheLastRecordBytesAsHeld) {
  // A month field of 14 in the most recent logon: error 4 at step 2700 after the scan, with
  // the record handled last (the oldest logon pair) in the REC= line.
  TempDir dir;
  dir.write("CONFIG.LWT", config_line);
  // Control bytes and bytes above 7F stand in the caller's name: an escape sequence that clears a
  // terminal, a bell, CR, LF, a tab, 80 and FF. The text has 70 bytes, enough to reach into the
  // second record.
  const std::string hostile =
      "A\x1b[2J\x07\x0d\x0a\x09\x80\xff on at 01-01-86, 10:00 AM from SOMEWHERE FAR, TX, 1200 BAUD";
  // The order matters. Read backwards, B's logon comes first and supplies the latest date with its
  // month 14, while the pair with the control bytes is handled last and is therefore the one held
  // when the error occurs.
  const std::string log =
      logon(hostile) +
      logon("B on at 14-02-86, 11:00 AM from SOMEWHERE ELSE, TX, 1200 BAUD, N,8,1");
  dir.write("CALLERS", log);
  ScriptedTerminal terminal;
  const Outcome outcome = run(terminal);
  EXPECT_EQ(outcome.result.exit_status, 1);
  ASSERT_EQ(outcome.result.error_lines.size(), 2u);
  EXPECT_EQ(outcome.result.error_lines[0], "Error  4  occured at line  2700 ");
  // All 128 bytes of the pair are expected unchanged, with nothing escaped, dropped or trimmed.
  EXPECT_EQ(outcome.result.error_lines[1], "REC=" + logon(hostile));
  EXPECT_EQ(dir.read("CALLERS"), log);
}

// A normal session: the report, Esc, and the answer typed to the output question.
Outcome session(TempDir& dir, const std::string& answer) {
  (void)dir;
  ScriptedTerminal terminal;
  // Esc leaves the report and brings up the output question, which then reads the typed line. The
  // keys are consumed in the order queued, so Esc must come first.
  terminal.queue_key(key::escape);
  terminal.type_line(answer);
  return run(terminal);
}

TEST(ProgramSession, OddLogsEndNormally) {
  struct Case {
    const char* name;
    std::string log;
  };
  // The half logon at record 1 starts with a non-blank, as a second record does, but has no record
  // before it to pair with. The incomplete log is 64 + 7 = 71 bytes, one whole record and a
  // remainder. Each of these must still reach the report and end with status 0.
  const Case cases[] = {
      {"length 0", ""},
      {"only empty records", empty_record() + empty_record() + empty_record()},
      {"a logon half at record 1", padded("LATE PART", 64) + activity("   SV! x")},
      {"an incomplete last record", activity("   Exited to DOS") + "partial"},
      {"one logon line",
       logon("JOE on at 01-02-86, 10:00 AM from SPRINGFIELD, IL, 1200 BAUD, N,8,1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("CONFIG.LWT", config_line);
    dir.write("CALLERS", c.log);
    const Outcome outcome = session(dir, "N");
    EXPECT_EQ(outcome.result.exit_status, 0);
    EXPECT_TRUE(outcome.result.error_lines.empty());
    EXPECT_FALSE(dir.exists("HARDCOPY.TXT"));
    EXPECT_EQ(dir.read("CALLERS"), c.log);
    // finish_program leaves a cleared screen in 7 on 0.
    EXPECT_EQ(outcome.screen.at(1, 1).bg, 0);
    EXPECT_EQ(outcome.screen.row_text(1), std::string(80, ' '));
  }
}

TEST(ProgramSession, YesWritesTheHardcopyAndLeavesTheLogAsItWas) {
  TempDir dir;
  dir.write("CONFIG.LWT", config_line);
  // The second logon is also 67 characters: SPRINGFIELDS has one letter more than SPRINGFIELD, and
  // 300 one digit less than 1200. Shortening either text would trip the length check in logon.
  const std::string log =
      logon("ANN on at 01-02-86, 09:00 AM from SPRINGFIELD, IL, 1200 BAUD, N,8,1", "00:30:00") +
      activity("     B:GAME.ZIP Downloaded at 09:10 AM using X") +
      logon("BOB on at 01-02-86,  2:00 PM from SPRINGFIELDS, IL, 300 BAUD, E,7,1", "01:00:00");
  dir.write("CALLERS", log);
  const Outcome outcome = session(dir, "Y");
  EXPECT_EQ(outcome.result.exit_status, 0);
  const std::string hardcopy = dir.read("HARDCOPY.TXT");
  ASSERT_FALSE(hardcopy.empty());
  // The heading runs from the first logon to the last. Times take eight columns, so 2:00 PM keeps
  // its leading blank and two blanks follow "to". That gives 31 + 20 + 4 + 20 = 75 characters.
  EXPECT_EQ(hardcopy.substr(0, 75),
            "RBBS-PC caller statistics from 09:00 AM on 01-02-86 to  2:00 PM on 01-02-86");
  EXPECT_EQ(hardcopy.back(), '\x1a');
  EXPECT_NE(hardcopy.find("GAME.ZIP               1\r\n"), std::string::npos);
  EXPECT_EQ(dir.read("CALLERS"), log);
}

// Writing the report would replace the log it was made from. The refusal comes after the question
// is answered, here with a lower-case y, and the log must still hold its bytes afterwards.
TEST(ProgramSession, HardcopyNamingTheLogIsRefusedAndTheLogKept) {
  TempDir dir;
  dir.write("CONFIG.LWT", "\"C\",\"CALLERS\",\"CALLERS\"\r\n\x1a");
  const std::string log = activity("   Exited to DOS");
  dir.write("CALLERS", log);
  const Outcome outcome = session(dir, "y");
  EXPECT_EQ(outcome.result.exit_status, 1);
  ASSERT_FALSE(outcome.result.error_lines.empty());
  EXPECT_EQ(outcome.result.error_lines[0], "Error  70  occured at line  2618 ");
  EXPECT_EQ(dir.read("CALLERS"), log);
}

TEST(ProgramSession, HardcopyNamingTheSettingsFileIsRefusedAndTheSettingsKept) {
  // Four routes to one file: its plain name, a path with a folder prefix, a symbolic link and a
  // hard link. Comparing the destination's text with CONFIG.LWT would catch just the first, so the
  // refusal has to depend on the file itself.
  for (const char* destination : {"CONFIG.LWT", "./CONFIG.LWT", "LINK", "HARD"}) {
    SCOPED_TRACE(destination);
    TempDir dir;
    const std::string settings = std::string("\"C\",\"CALLERS\",\"") + destination + "\"\r\n\x1a";
    dir.write("CONFIG.LWT", settings);
    // These names are relative, so the scratch folder must be the working folder at this point.
    // Both links are made in all four cases, which keeps the expected folder listing independent
    // of the destination.
    std::filesystem::create_symlink("CONFIG.LWT", "LINK");
    std::filesystem::create_hard_link("CONFIG.LWT", "HARD");
    const std::string log = activity("   Exited to DOS");
    dir.write("CALLERS", log);
    // Listed before the run and compared after it, so that a leftover temporary file or a lost
    // link shows up even though the settings still read the same.
    const std::vector<std::string> files = test::folder_entries(dir.path());
    const Outcome outcome = session(dir, "y");
    EXPECT_EQ(outcome.result.exit_status, 1);
    EXPECT_EQ(outcome.result.error_lines,
              (std::vector<std::string>{"Error  70  occured at line  2618 ", "REC=" + log}));
    EXPECT_EQ(dir.read("CONFIG.LWT"), settings);
    EXPECT_EQ(test::folder_entries(dir.path()), files);
    // The next start reads the settings as before.
    EXPECT_EQ(session(dir, "n").result.exit_status, 0);
  }
}

// A hardcopy that fails part-way: the old one stays whole, no temporary file is left, and the
// failure is reported once (the destination is not closed with another byte that would fail).
TEST(ProgramSession, AHardcopyThatFailsKeepsTheOldOneAndIsReportedOnce) {
  // Two ways to run out of room. A limit of 1000 bytes lets a regular file take the start of the
  // report and then fails, while /dev/full refuses written data with no limit set. The listing is
  // the same for both, since neither may leave a file behind.
  const struct {
    const char* destination;
    rlim_t file_size_limit;
    std::vector<std::string> files;
  } cases[] = {
      {"HARDCOPY.TXT", 1000, {"CALLERS", "CONFIG.LWT", "HARDCOPY.TXT"}},
      {"/dev/full", RLIM_INFINITY, {"CALLERS", "CONFIG.LWT", "HARDCOPY.TXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    TempDir dir;
    dir.write("CONFIG.LWT", std::string("\"C\",\"CALLERS\",\"") + c.destination + "\"\r\n\x1a");
    const std::string log = activity("   Exited to DOS");
    dir.write("CALLERS", log);
    const std::string old_hardcopy = "the report of last month\r\n\x1a";
    dir.write("HARDCOPY.TXT", old_hardcopy);
    Outcome outcome;
    {
      test::FileSizeLimit limit(c.file_size_limit);
      outcome = session(dir, "Y");
    }
    EXPECT_EQ(outcome.result.exit_status, 1);
    ASSERT_FALSE(outcome.result.error_lines.empty());
    EXPECT_EQ(outcome.result.error_lines.back(), "REC=" + log);
    // One failure gives one pair of lines, the error and its REC=. A second failing write while
    // closing would add to them.
    EXPECT_EQ(outcome.result.error_lines.size(), 2u) << outcome.result.error_lines.back();
    // The 27 characters compared stop just before the step number, which is left open because it
    // depends on which write fails.
    EXPECT_EQ(outcome.result.error_lines[0].substr(0, 27), "Error  61  occured at line ");
    EXPECT_EQ(dir.read("HARDCOPY.TXT"), old_hardcopy);
    EXPECT_EQ(test::folder_entries(dir.path()), c.files);
  }
}

// The title screen as the scan leaves it, before the report phase.
struct TitleFixture : ::testing::Test {
  // Members are built in the order declared: the console takes the terminal and the state takes
  // the console, so each must stand after the one it uses.
  TempDir dir;
  ScriptedTerminal terminal;
  Console console{terminal};
  ProgramState state{console};

  // Sets by hand what the scan needs from start-up, then runs the steps in the program's order:
  // the log is opened, the title and the status label are drawn, and the scan puts its record
  // numbers after that label. Of the statistics it resets just last_logon_date itself, which
  // matters to a test that scans more than once with the same state.
  void scan(const std::string& log) {
    dir.write("CALLERS", log);
    state.config.callers_file_name = "CALLERS";
    state.colours = ColourScheme{};
    state.tally.statistics.last_logon_date = " ";
    state.report_channel.open("SCRN:");
    open_callers_file(state);
    draw_title_screen(state);
    write_status_label(state);
    scan_callers_file(state);
  }
};

TEST_F(TitleFixture, ScanLeavesTheTitleScreenWithRecordOne) {
  std::string log;
  for (int i = 0; i < 1000; ++i) log += activity("   Operator paged");
  scan(log);
  const Screen& screen = terminal.last_screen();
  EXPECT_TRUE(test::shows(screen, 9, 21, "╔═══════════════════════════════════════╗"));
  EXPECT_TRUE(test::shows(screen, 10, 21, "║     RBBS-PC LOGWATCHTALLY  Ver 1.0    ║"));
  EXPECT_TRUE(test::shows(screen, 11, 21, "║ Statistics of the board's CALLERS log ║"));
  EXPECT_TRUE(test::shows(screen, 12, 21, "╚═══════════════════════════════════════╝"));
  EXPECT_TRUE(test::has_colours(screen, 9, 21, 41, 9, 0));
  EXPECT_TRUE(test::has_colours(screen, 12, 21, 41, 9, 0));
  // The label takes 49 columns from column 13, that is 13 to 61, so the record number starts at
  // column 62.
  EXPECT_TRUE(test::shows(screen, 25, 13, "Reading CALLERS file backwards, current record # "));
  EXPECT_TRUE(test::has_colours(screen, 25, 13, 49, 14, 0));
  // After 1000 the shorter numbers leave no old digit visible.
  EXPECT_TRUE(test::shows(screen, 25, 62, " 1    "));
  EXPECT_TRUE(test::has_colours(screen, 25, 62, 3, 15, 0));
  EXPECT_EQ(test::trimmed_row(screen, 1), "");
  // Counts are held as floats. Whole numbers of this size are exact in a float, so plain equality
  // is enough.
  EXPECT_EQ(state.tally.statistics.operator_pages, 1000.0f);
}

TEST_F(TitleFixture, ScanEndedByTheDownloadTableKeepsTheRecordAndNumberOfItsEnd) {
  // Records 734 to 1234 name 501 different files: the scan, reading backwards, ends at 734.
  std::string log;
  for (int i = 1; i <= 733; ++i) log += activity("   Operator paged");
  for (int i = 734; i <= 1234; ++i) {
    log += activity("     B:F" + std::to_string(i) + ".ZIP Downloaded at 10:00 AM using X");
  }
  EXPECT_THROW(scan(log), DownloadTableOverflow);
  // Record 734 starts at byte 733 * 64, as records are numbered from 1. It is the record whose
  // name did not fit, and it must still be the current one after the exception.
  EXPECT_EQ(state.trace.current_line, log.substr(733 * 64, 64));
  // " 734 " over " 999 " over " 1000 ": the blank " 1000 " left in column 67 stays.
  EXPECT_TRUE(test::shows(console.screen(), 25, 62, " 734   "));
  EXPECT_TRUE(test::has_colours(console.screen(), 25, 62, 6, 15, 0));
  // The number was written from column 62 and " 734 " has five characters, which leaves the cursor
  // at 67.
  EXPECT_TRUE(test::cursor_at(console.screen(), 25, 67));
  // The 733 operator lines stand before the point where the backward scan stopped, so none of them
  // may have been counted.
  EXPECT_EQ(state.tally.statistics.operator_pages, 0.0f);
}

TEST_F(TitleFixture, CurrentLineHoldsTheLastRecordOrPairHandled) {
  const std::string pair =
      logon("A on at 01-01-86, 10:00 AM from SOMEWHERE, TX, 1200 BAUD, N,8,1 and more");
  struct Case {
    const char* name;
    std::string log;
    std::string last;
  };
  // The first entry in the file is the last one handled. A logon counts as one unit of 128 bytes,
  // and an empty record replaces the current line just as an activity line does.
  const Case cases[] = {
      {"an activity line first", activity("   SV! here") + pair, activity("   SV! here")},
      {"a logon pair first", pair + activity("   SV! here"), pair},
      {"an empty record first", empty_record() + pair, empty_record()},
  };
  for (const Case& c : cases) {
    // A marker that no record contains, so that a value left by the previous case cannot pass for
    // this one's result.
    state.trace.current_line = "before";
    scan(c.log);
    EXPECT_EQ(state.trace.current_line, c.last) << c.name;
  }
  state.trace.current_line = "before";
  scan("");
  EXPECT_EQ(state.trace.current_line, "before") << "no record read";
}

TEST_F(TitleFixture, LogsPastSixteenBitRecordNumbersAreReadWhole) {
  std::string log;
  log.reserve(40000 * 64);
  // 40000 is past 32767, the highest signed 16-bit number; wrapped, it would become -25536. Odd
  // and even indexes alternate between two kinds of line, so a complete scan counts 20000 of each,
  // and a stretch that is skipped or read twice shows in the totals.
  for (int i = 0; i < 40000; ++i) log += activity(i % 2 ? "   SV! x" : "   Exited to DOS");
  scan(log);
  EXPECT_EQ(state.tally.statistics.security_violations, 20000.0f);
  EXPECT_EQ(state.tally.statistics.exits_to_dos, 20000.0f);
}

TEST_F(TitleFixture, LogonHalfPairsWithWhateverRecordPrecedesIt) {
  // Record 1 is an activity line, record 2 a logon half: they form one pair.
  scan(activity("   on at 03-04-86, 10:15 AM") + padded("1200 BAUD, N,8,1", 56) + "00:01:05");
  EXPECT_EQ(state.tally.statistics.calls_1200_baud, 1.0f);
  EXPECT_EQ(state.tally.statistics.security_violations, 0.0f);
  EXPECT_EQ(state.tally.statistics.last_logon_date, "03-04-86");
  EXPECT_EQ(state.tally.statistics.session_seconds, 65.0f);
}

}  // namespace
}  // namespace lwt

namespace lwt {
namespace {

// The interactive report on a log named on the command line: CONFIG.LWT's settings where the
// folder has one, the command line's where it gives them, no dialogue, and no output question
// without a destination.
TEST(LogOnCommandLine, SettingsFromTheFileAndTheCommandLine) {
  const std::string log =
      logon("JOE on at 01-02-86, 10:00 AM from SPRINGFIELD, IL, 1200 BAUD, N,8,1") +
      activity("       GAME.ZIP     Downloaded by JOE using Xmodem") +
      logon("ANN SMITH on at 01-03-86, 11:00 AM from SALEM, OREGON, 300 BAUD, E,7,1");
  struct Case {
    const char* what;
    const char* config;  // nullptr: no CONFIG.LWT
    std::optional<std::string> hardcopy;
    bool mono;
    bool asked;              // the output question is asked
    const char* written;     // the hardcopy file a Y writes, or nullptr
    bool monochrome_report;  // the report screen in the monochrome scheme
  };
  // The question is expected exactly where a destination is known from either source. A hardcopy
  // named on the command line wins over the one in CONFIG.LWT, and --mono turns a "C" there into
  // the monochrome scheme. The file's log name, OTHER, does not exist, so a run that used it would
  // end in an error.
  const Case cases[] = {
      {"no CONFIG.LWT", nullptr, std::nullopt, false, false, nullptr, false},
      {"no CONFIG.LWT, --hardcopy", nullptr, "COPY.TXT", false, true, "COPY.TXT", false},
      {"no CONFIG.LWT, --mono", nullptr, std::nullopt, true, false, nullptr, true},
      {"CONFIG.LWT", "\"M\",\"OTHER\",\"FROMFILE.TXT\"\r\n\x1a", std::nullopt, false, true,
       "FROMFILE.TXT", true},
      {"CONFIG.LWT and --hardcopy", "\"C\",\"OTHER\",\"FROMFILE.TXT\"\r\n\x1a", "COPY.TXT", false,
       true, "COPY.TXT", false},
      {"CONFIG.LWT and --mono", "\"C\",\"OTHER\",\"FROMFILE.TXT\"\r\n\x1a", std::nullopt, true,
       true, "FROMFILE.TXT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("THE.LOG", log);
    if (c.config != nullptr) dir.write("CONFIG.LWT", c.config);
    LogOnCommandLine named;
    named.callers_file_name = "THE.LOG";
    named.hardcopy_spec = c.hardcopy;
    named.monochrome = c.mono;

    test::RecordingTerminal terminal;
    terminal.queue_key(key::escape);
    // Typed just where the question is due. A question that is not asked leaves these keys over,
    // which keys_left reports; one asked unexpectedly finds no key to read.
    if (c.asked) terminal.type_line("Y");
    const ProgramResult result = run_program(terminal, nullptr, &named);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(terminal.keys_left(), 0u) << "keys left: the question was not asked as expected";
    ASSERT_FALSE(terminal.screens_at_wait.empty());
    // The first screen the program waited on, which is the report before Esc is taken.
    const Screen& report = terminal.screens_at_wait.front();
    EXPECT_EQ(test::trimmed_row(report, 1).substr(0, 31), "RBBS-PC caller statistics from ");
    // Background 1 marks the colour scheme and 0 the monochrome one, so a single cell tells them
    // apart.
    EXPECT_EQ(report.at(1, 1).bg, c.monochrome_report ? 0 : 1);
    // The report is the named log's: two calls, one download.
    EXPECT_EQ(test::trimmed_row(report, 11).substr(0, 52),
              "Total calls during period                          2");
    EXPECT_FALSE(dir.exists("OTHER"));
    if (c.written != nullptr) {
      EXPECT_TRUE(dir.exists(c.written));
      EXPECT_NE(dir.read(c.written).find("GAME.ZIP"), std::string::npos);
    }
    std::vector<std::string> expected_files = {"THE.LOG"};
    if (c.config != nullptr) expected_files.push_back("CONFIG.LWT");
    if (c.written != nullptr) expected_files.push_back(c.written);
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(test::folder_entries(dir.path()), expected_files) << "no CONFIG.LWT is written";
  }
}

// Naming a log does not bypass the settings file. An absent CONFIG.LWT is accepted, but one that
// is present and empty ends the run at step 20, although the named log could be read.
TEST(LogOnCommandLine, ABrokenConfigurationEndsAsAlways) {
  TempDir dir;
  dir.write("THE.LOG", activity("   Exited to DOS"));
  dir.write("CONFIG.LWT", "");
  LogOnCommandLine named;
  named.callers_file_name = "THE.LOG";
  ScriptedTerminal terminal;
  const ProgramResult result = run_program(terminal, nullptr, &named);
  EXPECT_EQ(result.exit_status, 1);
  ASSERT_FALSE(result.error_lines.empty());
  EXPECT_EQ(result.error_lines.front(), "Error  62  occured at line  20 ");
}

// Row 25 from column 13 to 79 at every present: where the expanding notice stands.
class Row25Terminal : public test::RecordingTerminal {
 public:
  // Both vectors get one entry per present, so an index found in rows_25 also selects its colours.
  // The call to the base class must stay, since the tests also read the screens it records at each
  // wait.
  void present(const Screen& screen) override {
    rows_25.push_back(test::text_at(screen, 25, 13, 67));
    colours_25.push_back({screen.at(25, 13).fg, screen.at(25, 13).bg});
    test::RecordingTerminal::present(screen);
  }
  std::vector<std::string> rows_25;
  std::vector<std::pair<int, int>> colours_25;
};

void shell(const std::string& command) {
  // A fatal failure in here returns from this helper alone, and the calling test goes on. The
  // commands run in the working folder and need gzip, zip and tar to be installed.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A CALLERS file that is compressed or an archive is read as a batch run reads it: the report
// of its log, with the title screen saying that it expands. Named on the command line or in
// CONFIG.LWT.
TEST(CompressedLog, IsReportedAsItsContentWithTheExpandingNotice) {
  const std::string log =
      logon("JOE on at 01-02-86, 10:00 AM from SPRINGFIELD, IL, 1200 BAUD, N,8,1") +
      activity("       GAME.ZIP     Downloaded by JOE using Xmodem") +
      logon("ANN SMITH on at 01-03-86, 11:00 AM from SALEM, OREGON, 300 BAUD, E,7,1");
  TempDir dir;
  dir.write("CALLERS", log);
  dir.write("README", "not a log");
  // -k keeps the plain CALLERS, which the first run reads for comparison. README stands ahead of
  // the log in both archives, so taking the first member would give the wrong content.
  shell("gzip -k CALLERS && zip -q logs.zip README CALLERS && tar czf logs.tar.gz README CALLERS");
  // Runs one session and returns its report screen. With a name the log comes from the command
  // line; without one it comes from the config text, and the output question then has to be
  // answered too.
  const auto report_of = [&](const char* name, const char* config, Row25Terminal& terminal) {
    if (config != nullptr) dir.write("CONFIG.LWT", config);
    LogOnCommandLine named;
    if (name != nullptr) named.callers_file_name = name;
    terminal.queue_key(key::escape);
    if (name == nullptr) terminal.type_line("N");  // the output question
    const ProgramResult result = run_program(terminal, nullptr, name != nullptr ? &named : nullptr);
    // Removed so that the settings of one run do not reach the next. Where no file was written,
    // remove finds nothing and reports no error.
    std::filesystem::remove(dir.path() / "CONFIG.LWT");
    EXPECT_EQ(result.exit_status, 0) << (name ? name : config);
    EXPECT_TRUE(result.error_lines.empty());
    // A run that showed nothing gives a blank screen, which fails the later comparisons without
    // reading the front of an empty vector.
    return terminal.screens_at_wait.empty() ? Screen{} : terminal.screens_at_wait.front();
  };
  Row25Terminal plain_terminal;
  const Screen plain = report_of("CALLERS", nullptr, plain_terminal);
  EXPECT_EQ(test::trimmed_row(plain, 11).substr(0, 52),
            "Total calls during period                          2");
  // Padded to 67 because the recorded rows are exactly that wide and are compared as whole
  // strings.
  const std::string notice = padded("Expanding the compressed CALLERS file, 0 MiB so far", 67);
  const std::string label = padded("Reading CALLERS file backwards, current record # ", 67);
  EXPECT_EQ(std::count(plain_terminal.rows_25.begin(), plain_terminal.rows_25.end(), notice), 0);
  struct Case {
    const char* name;
    const char* config;
  };
  for (const Case c :
       {Case{"CALLERS.gz", nullptr}, Case{"logs.zip", nullptr}, Case{"logs.tar.gz", nullptr},
        Case{nullptr, "\"C\",\"CALLERS.gz\",\"\"\r\n\x1a"}}) {
    SCOPED_TRACE(c.name != nullptr ? c.name : c.config);
    Row25Terminal terminal;
    const Screen report = report_of(c.name, c.config, terminal);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(test::trimmed_row(report, row), test::trimmed_row(plain, row)) << "row " << row;
    }
    // The notice was shown in the status label's colours, then the label again with the last
    // record number after it.
    const auto shown = std::find(terminal.rows_25.begin(), terminal.rows_25.end(), notice);
    // Fatal, because the index worked out next and the search after it both need a position that
    // was found.
    ASSERT_NE(shown, terminal.rows_25.end());
    const auto at = static_cast<std::size_t>(shown - terminal.rows_25.begin());
    EXPECT_EQ(terminal.colours_25[at], (std::pair<int, int>{14, 0}));
    // The label is 49 characters with "# " as its last two, at offset 47. The search starts at the
    // notice, so a label drawn before it does not count.
    const auto before_report = std::find_if(
        shown, terminal.rows_25.end(), [](const std::string& row) { return row.find("# ") == 47; });
    ASSERT_NE(before_report, terminal.rows_25.end());
    EXPECT_EQ(before_report->substr(0, 49), label.substr(0, 49));
  }
}

// A large member: the notice counts its MiB as they come.
TEST(CompressedLog, TheNoticeCountsTheMebibytesOfALargeMember) {
  TempDir dir;
  // 40 MiB of blanks pass the marks at 16 and 32 MiB and end before 48. They also compress to very
  // little, which keeps the file on disk small.
  dir.write("CALLERS", std::string(40 << 20, ' '));
  shell("gzip -1 CALLERS");
  LogOnCommandLine named;
  named.callers_file_name = "CALLERS.gz";
  Row25Terminal terminal;
  terminal.queue_key(key::escape);
  // There is no CONFIG.LWT and no hardcopy destination, so Esc is all the input the session needs.
  EXPECT_EQ(run_program(terminal, nullptr, &named).exit_status, 0);
  for (const char* so_far : {"16 MiB so far", "32 MiB so far"}) {
    // Exactly one present may carry each figure: none means the count was skipped, more means the
    // same notice was drawn again.
    EXPECT_EQ(
        std::count(terminal.rows_25.begin(), terminal.rows_25.end(),
                   padded("Expanding the compressed CALLERS file, " + std::string(so_far), 67)),
        1)
        << so_far;
  }
}

// An archive without the one matching member is a usage error naming what it holds; a log that
// cannot be read is an error end with its reason. Never a report of zeros.
TEST(CompressedLog, AnArchiveWithoutOneLogOrADamagedStreamEndsWithoutAReport) {
  TempDir dir;
  dir.write("CALLERS", activity("   Exited to DOS"));
  dir.write("README", "not a log");
  // The 20 bytes kept of the gzip stream hold its header, 10 bytes and the stored name CALLERS
  // with its NUL, 18 in all, and two bytes of data. The format is therefore recognised and the
  // failure comes while expanding.
  shell(
      "cp CALLERS CALLERS.2 && zip -q two.zip CALLERS CALLERS.2 && zip -q none.zip README &&"
      " gzip -c CALLERS | head -c 20 > cut.gz");
  const std::string usage = "Usage: logwatchtally [OPTION]... [LOG]...";
  const std::string try_help = "Try 'logwatchtally --help' for more information.";
  struct Case {
    const char* name;
    int status;
    std::vector<std::string> lines;
  };
  // Status 2 goes with a request that cannot be met as given and adds the two usage lines. Status
  // 1 goes with a log that could not be read and gives just the reason. None of them uses the
  // general "Error" and "REC=" pair.
  const Case cases[] = {
      {"two.zip",
       2,
       {"logwatchtally: two.zip: 2 members match [Cc][Aa][Ll][Ll][Ee][Rr][Ss]*, and the report "
        "reads one: two.zip!CALLERS, two.zip!CALLERS.2",
        usage, try_help}},
      {"none.zip",
       2,
       {"logwatchtally: none.zip: no member matching [Cc][Aa][Ll][Ll][Ee][Rr][Ss]*", usage,
        try_help}},
      {"cut.gz", 1, {"logwatchtally: cut.gz: truncated gzip input"}},
  };
  for (const Case& c : cases) {
    LogOnCommandLine named;
    named.callers_file_name = c.name;
    test::RecordingTerminal terminal;
    const ProgramResult result = run_program(terminal, nullptr, &named);
    EXPECT_EQ(result.exit_status, c.status) << c.name;
    EXPECT_EQ(result.error_lines, c.lines) << c.name;
    // No key is queued, and the program must not have waited for one: a recorded wait would mean
    // that a report came up before the error.
    EXPECT_TRUE(terminal.screens_at_wait.empty()) << c.name << ": a report was shown";
  }
}

}  // namespace
}  // namespace lwt
