// The first start in a folder without CONFIG.LWT: the three questions, their retries, the file
// written, and start-up going on with it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "interactive/program.hpp"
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

}  // namespace
}  // namespace lwt
