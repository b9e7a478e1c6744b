// The first start in a folder without CONFIG.LWT: the three questions, their retries, the file
// written, and start-up going on with it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "interactive/program.hpp"
#include "io/items.hpp"
#include "io/sequential_input.hpp"
#include "terminal/scripted_terminal.hpp"
#include "support/screen_helpers.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using test::TempDir;

const char* const mode_question = "Do you want <C>olor or <M>onochrome or <E>xit program? ";
const char* const callers_question = "Enter the full name of your callers file? ";
const char* const hardcopy_question =
    "Enter file spec for hardcopy output, i.e., file name or device id? ";

// A log of one activity line, so that after the dialogue the program reaches its report.
const std::string one_record_log = std::string("   Exited to DOS").append(48, ' ');

struct Dialogue {
  ScriptedTerminal terminal;
  ProgramResult result;
  Screen first_screen;  // the screen shown while the mode question waited last

  void answer(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) terminal.type_line(line);
  }
  void then_leave_the_report() {
    terminal.queue_key(key::escape);
    terminal.type_line("N");
  }
  void run() { result = run_program(terminal); }
};

TEST(FirstRunDialogue, WritesTheOneLineFileAndStartUpReadsIt) {
  TempDir dir;
  dir.write("CALLERS", one_record_log);
  Dialogue dialogue;
  dialogue.answer({"C", "CALLERS", "LPT1:"});
  dialogue.then_leave_the_report();
  dialogue.run();
  EXPECT_EQ(dialogue.result.exit_status, 0);
  const std::string expected("\x22\x43\x22\x2C\x22\x43\x41\x4C\x4C\x45\x52\x53\x22\x2C\x22\x4C\x50"
                             "\x54\x31\x3A\x22\x0D\x0A\x1A",
                             24);
  EXPECT_EQ(dir.read("CONFIG.LWT"), expected);
  // Nothing but CONFIG.LWT is left besides the log: the new file came in by a rename.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CALLERS", "CONFIG.LWT"}));
}

TEST(FirstRunDialogue, RetriesEachQuestionAsOftenAsNeeded) {
  TempDir dir;
  dir.write("BOARD LOG", one_record_log);
  Dialogue dialogue;
  dialogue.answer({
      "Color", "cm", "",        // "Reply M,C or E." each
      "c, more",                // "?Redo from start"
      "  \"M\"  ",              // accepted as M
      "MY\"LOG", "BOARD LOG",   // a double quote cannot be stored: "Invalid reply, retry"
      "x", "", "\"A\"",         // fewer than two characters: "Invalid reply, retry"
      "ok",                     // two characters are enough
  });
  dialogue.then_leave_the_report();
  dialogue.run();
  EXPECT_EQ(dialogue.result.exit_status, 0);
  EXPECT_EQ(dir.read("CONFIG.LWT"), std::string("\"M\",\"BOARD LOG\",\"ok\"\r\n\x1a"));
}

// The screen as the program waits for the next key once the script has run out.
Screen screen_when_script_ends(Dialogue& dialogue) {
  EXPECT_THROW(dialogue.run(), ScriptExhausted);
  return dialogue.terminal.last_screen();
}

TEST(FirstRunDialogue, ScreenShowsTheQuestionsAndRepliesDownFromRowOne) {
  TempDir dir;
  Dialogue dialogue;
  dialogue.answer({"Color", "c, x", "m", "A\"B", "NOSUCH", "x"});
  const Screen screen = screen_when_script_ends(dialogue);
  const std::vector<std::string> rows = {
      "LOGWATCHTALLY configuration file not found, one will be created",
      std::string(mode_question) + "Color",
      "Reply M,C or E.",
      std::string(mode_question) + "c, x",
      "?Redo from start",
      std::string(mode_question) + "m",
      std::string(callers_question) + "A\"B",
      "Invalid reply, retry",
      std::string(callers_question) + "NOSUCH",
      std::string(hardcopy_question) + "x",
      "Invalid reply, retry",
      std::string(hardcopy_question),
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string expected = rows[i];
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(test::trimmed_row(screen, static_cast<int>(i) + 1), expected) << "row " << i + 1;
  }
  // The answer is typed on the prompt's row, after "? ".
  EXPECT_TRUE(test::cursor_at(screen, 12, 68));
  // The console's colours at program start.
  EXPECT_TRUE(test::has_colours(screen, 2, 1, 80, 7, 0));
  EXPECT_FALSE(dir.exists("CONFIG.LWT"));
}

TEST(FirstRunDialogue, ExitLeavesEverythingAsItWas) {
  for (const char* reply : {"E", "e"}) {
    SCOPED_TRACE(reply);
    TempDir dir;
    Dialogue dialogue;
    dialogue.answer({reply});
    dialogue.run();
    EXPECT_EQ(dialogue.result.exit_status, 0);
    EXPECT_TRUE(dialogue.result.error_lines.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // The screen is not cleared: the question stays on view.
    EXPECT_TRUE(test::shows(dialogue.terminal.last_screen(), 2, 1, mode_question));
  }
}

TEST(FirstRunDialogue, MonochromeAnswerGivesTheMonochromeReport) {
  TempDir dir;
  dir.write("CALLERS", one_record_log);
  Dialogue dialogue;
  dialogue.answer({"m", "CALLERS", "REPORT.TXT"});
  const Screen screen = screen_when_script_ends(dialogue);  // the pager waits for a key
  EXPECT_TRUE(test::shows(screen, 3, 1, "Communications Statistics:"));
  EXPECT_TRUE(test::has_colours(screen, 3, 1, 26, 15, 0));   // heading
  EXPECT_TRUE(test::has_colours(screen, 4, 1, 52, 7, 0));    // figures
  EXPECT_TRUE(test::has_colours(screen, 25, 1, 78, 15, 0));  // key help line
  EXPECT_EQ(screen.border, 0);
}

TEST(FirstRunDialogue, FailedWriteOfTheNewFileEndsWithStep115) {
  TempDir dir;
  // The working folder is gone: CONFIG.LWT cannot be created in it.
  std::filesystem::create_directory(dir.path() / "gone");
  ASSERT_EQ(chdir((dir.path() / "gone").c_str()), 0);
  std::filesystem::remove(dir.path() / "gone");
  Dialogue dialogue;
  dialogue.answer({"C", "CALLERS", "LPT1:"});
  dialogue.run();
  EXPECT_EQ(dialogue.result.exit_status, 1);
  ASSERT_EQ(dialogue.result.error_lines.size(), 2u);
  EXPECT_EQ(dialogue.result.error_lines[0], "Error  53  occured at line  115 ");
}

// The three items of CONFIG.LWT as the program reads them at start-up.
std::vector<std::string> items_read_back() {
  SequentialInput input = SequentialInput::open("CONFIG.LWT");
  return read_items(input, 3);
}

// CONFIG.LWT holds every answer the dialogue takes and reads it back the same: a quoted item
// keeps 254 characters, and one of 254 leaves its closing quote to the next item, so the
// callers file name may have 253 bytes and the hardcopy destination, the last item, 254.
// Longer answers are asked again. Lengths count stored bytes: "é" is two in UTF-8.
TEST(FirstRunDialogue, TakesOnlyAnswersThatReadBackTheSameAtTheBoundaryLengths) {
  const std::string e_acute = "\xC3\xA9";
  struct Case {
    std::string callers;   // typed as UTF-8
    std::string hardcopy;  // typed as UTF-8
  };
  std::string accented_253;  // 126 times é and one x: 253 bytes
  for (int k = 0; k < 126; ++k) accented_253 += e_acute;
  accented_253 += 'x';
  std::string accented_254;  // 127 times é
  for (int k = 0; k < 127; ++k) accented_254 += e_acute;
  const Case cases[] = {
      {std::string(253, 'c'), std::string(254, 'h')},
      {std::string(252, 'c'), std::string(253, 'h')},
      {accented_253, accented_254},
      {std::string(254, 'c'), std::string(255, 'h')},  // both asked again
      {std::string(255, 'c'), accented_254 + "h"},
      {accented_254, std::string(254, 'h')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("callers " + std::to_string(c.callers.size()) + " bytes, hardcopy " +
                 std::to_string(c.hardcopy.size()));
    TempDir dir;
    Dialogue dialogue;
    dialogue.answer({"C"});
    const bool callers_refused = c.callers.size() > 253;
    const bool hardcopy_refused = c.hardcopy.size() > 254;
    dialogue.terminal.type_utf8_line(c.callers);
    if (callers_refused) dialogue.terminal.type_line("CALLERS");
    dialogue.terminal.type_utf8_line(c.hardcopy);
    if (hardcopy_refused) dialogue.terminal.type_line("HARDCOPY.TXT");
    dialogue.run();  // the CALLERS file is not there: the run ends at step 200
    const std::string callers = callers_refused ? "CALLERS" : c.callers;
    const std::string hardcopy = hardcopy_refused ? "HARDCOPY.TXT" : c.hardcopy;
    EXPECT_EQ(dir.read("CONFIG.LWT"), "\"C\",\"" + callers + "\",\"" + hardcopy + "\"\r\n\x1a");
    EXPECT_EQ(items_read_back(), (std::vector<std::string>{"C", callers, hardcopy}));
    ASSERT_FALSE(dialogue.result.error_lines.empty());
    EXPECT_EQ(dialogue.result.error_lines[0],
              "Configuration named callers file not found, file name=" + callers);
    EXPECT_EQ(dialogue.result.exit_status, 1);
  }
}

TEST(FirstRunDialogue, SaysWhyALongAnswerIsAskedAgain) {
  TempDir dir;
  Dialogue dialogue;
  dialogue.answer({"C", std::string(254, 'c'), "CALLERS", std::string(255, 'h')});
  const Screen screen = screen_when_script_ends(dialogue);
  // The question and 254 characters take rows 3 to 6; the hardcopy question and 255 characters
  // rows 9 to 13.
  EXPECT_EQ(test::trimmed_row(screen, 7), "Reply longer than 253 bytes, retry");
  EXPECT_EQ(test::trimmed_row(screen, 8), std::string(callers_question) + "CALLERS");
  EXPECT_EQ(test::trimmed_row(screen, 13), "hh");
  EXPECT_EQ(test::trimmed_row(screen, 14), "Reply longer than 254 bytes, retry");
  EXPECT_EQ(test::trimmed_row(screen, 15) + " ", hardcopy_question);
  EXPECT_FALSE(dir.exists("CONFIG.LWT"));
}

// Names typed in a UTF-8 locale are stored as typed, so the files of those names are the ones
// opened and written; the screen shows code page 437 glyphs, and a stand-in for a character
// without one. A character the locale cannot encode is refused, saying so.
TEST(FirstRunDialogue, NamesAreStoredAsTypedInTheLocalesEncoding) {
  TempDir dir;
  const std::string callers = "CALL\xC3\x89RS_\xC3\xBC";    // CALLÉRS_ü
  const std::string hardcopy = "\xE2\x82\xAC\xC5\x82.TXT";  // €ł.TXT
  dir.write(callers, one_record_log);
  Dialogue dialogue;
  dialogue.answer({"C"});
  // A byte that is no character of the locale (as é typed into the C locale arrives).
  dialogue.terminal.queue_typed_key("\xC3", "");
  dialogue.terminal.queue_key(key::enter);
  dialogue.terminal.type_utf8_line(callers);
  dialogue.terminal.type_utf8_line(hardcopy);
  const Screen dialogue_screen = screen_when_script_ends(dialogue);  // the pager waits
  EXPECT_EQ(dir.read("CONFIG.LWT"), "\"C\",\"" + callers + "\",\"" + hardcopy + "\"\r\n\x1a");
  EXPECT_TRUE(test::shows(dialogue_screen, 3, 1, "Communications Statistics:"))
      << "the CALLERS file of the typed name was not read";

  // Once more to the end, with the hardcopy written under the typed name.
  TempDir again;
  again.write(callers, one_record_log);
  Dialogue second;
  second.answer({"C"});
  second.terminal.queue_typed_key("\xC3", "");
  second.terminal.queue_key(key::enter);
  second.terminal.type_utf8_line(callers);
  second.terminal.type_utf8_line(hardcopy);
  second.terminal.queue_key(key::escape);
  second.terminal.type_line("Y");
  second.run();
  EXPECT_EQ(second.result.exit_status, 0);
  ASSERT_TRUE(again.exists(hardcopy));
  EXPECT_EQ(again.read(hardcopy).substr(0, 31), "RBBS-PC caller statistics from ");
}

TEST(FirstRunDialogue, ShowsTypedNamesAsCodePage437AndRefusesWhatTheLocaleCannotEncode) {
  TempDir dir;
  Dialogue dialogue;
  dialogue.answer({"C"});
  dialogue.terminal.queue_typed_key("\xC3", "");
  dialogue.terminal.queue_key(key::enter);
  dialogue.terminal.type_utf8_line("CALLÉRS_ü");
  dialogue.terminal.type_utf8_line("€ł\".TXT");  // a double quote cannot be stored
  const Screen screen = screen_when_script_ends(dialogue);
  const std::vector<std::string> rows = {
      "LOGWATCHTALLY configuration file not found, one will be created",
      std::string(mode_question) + "C",
      std::string(callers_question) + "├",
      "Reply holds a character the locale cannot encode, retry",
      std::string(callers_question) + "CALLÉRS_ü",
      std::string(hardcopy_question) + "■■\".TXT",
      "Invalid reply, retry",
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(test::trimmed_row(screen, static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
  EXPECT_FALSE(dir.exists("CONFIG.LWT"));
}

}  // namespace
}  // namespace lwt
