// The record number on the title screen, as the scan's observer shows it: after every record the
// screen and the cursor are those that printing the number by itself at row 25, column 62 leaves.

#include "interactive/title_screen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interactive/configuration.hpp"
#include "terminal/scripted_terminal.hpp"

namespace lwt {
namespace {

// The shown screen and the reference are both built here, so a later difference can only come from
// how the number was written. The members are initialised in the order they are declared: the
// console needs the terminal, and the state needs the console.
struct TitleScreen {
  explicit TitleScreen(bool monochrome) {
    state.colours = monochrome ? monochrome_scheme() : colour_scheme();
    state.report_channel.open("SCRN:");
    draw_title_screen(state);
    // The text has 49 characters, so from column 13 it leaves the cursor at 13 + 49 = 62, the
    // column where the number begins.
    console.move_cursor(25, 13);
    state.report_channel.print_text("Reading CALLERS file backwards, current record # ");
  }
  ScriptedTerminal terminal;
  Console console{terminal};
  ProgramState state{console};
};

TEST(TitleScreenProgress, EveryFrameIsTheNumberPrintedByItself) {
  struct Run {
    std::int64_t from;
    std::int64_t to;
  };
  // In each run the number loses a digit on the way down, at 1000 to 999, 10 to 9 and 100000 to
  // 99999, where a digit of the longer number could stay behind.
  const Run runs[] = {{1003, 996}, {12, 1}, {100001, 99998}};
  for (const bool monochrome : {false, true}) {
    for (const Run& run : runs) {
      TitleScreen shown(monochrome);
      TitleScreen reference(monochrome);
      TitleScreenProgress progress(shown.state);
      progress.on_begin();
      // No progress object runs on the reference, so its colours are set by hand.
      reference.console.set_colours(reference.state.colours.progress_colour,
                                    reference.state.colours.title_background);
      for (std::int64_t n = run.from; n >= run.to; --n) {
        progress.on_record(n);
        reference.console.move_cursor(25, 62);
        reference.state.report_channel.print_number(static_cast<float>(n));
        const Screen& a = shown.console.screen();
        const Screen& b = reference.console.screen();
        ASSERT_EQ(a.to_string(), b.to_string()) << n;
        // The comparison above covers the text only; colours are compared cell by cell on row 25,
        // where the number stands.
        for (int column = 1; column <= 80; ++column) {
          ASSERT_EQ(a.at(25, column).fg, b.at(25, column).fg) << n << " column " << column;
          ASSERT_EQ(a.at(25, column).bg, b.at(25, column).bg) << n << " column " << column;
        }
        ASSERT_EQ(a.cursor_row, b.cursor_row) << n;
        ASSERT_EQ(a.cursor_column, b.cursor_column) << n;
      }
      progress.on_end();
      // The last frame is shown.
      EXPECT_EQ(shown.terminal.last_screen().to_string(), reference.console.screen().to_string());
    }
  }
}

}  // namespace
}  // namespace lwt
