#pragma once
// One-line checks of the virtual screen for screen tests: the text at a row and column, the
// colours of a cell or a run, the cursor, and whole screens against golden files.
//
// Golden files live in tests/golden/: 25 lines, one per screen row, all 80 columns, glyphs as
// UTF-8. A golden file that is missing or differs fails the test with a readable diff and the
// screen as it stands is written to <build>/golden-actual/<name> for review; golden files are
// never written by the tests themselves.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "terminal/screen.hpp"

namespace lwt::test {

// The glyphs (UTF-8) of length cells from row, column on.
std::string text_at(const Screen& screen, int row, int column, int length);
// The code page 437 bytes of length cells from row, column on.
std::string bytes_at(const Screen& screen, int row, int column, int length);
// A row as UTF-8 with its trailing blanks removed.
std::string trimmed_row(const Screen& screen, int row);

// The screen shows expected (UTF-8, as written in the test) from row, column on.
::testing::AssertionResult shows(const Screen& screen, int row, int column,
                                 std::string_view expected);
// Every cell of length cells from row, column on has this foreground and background.
::testing::AssertionResult has_colours(const Screen& screen, int row, int column, int length,
                                       int foreground, int background);
::testing::AssertionResult cursor_at(const Screen& screen, int row, int column);

// The colour runs of a row, "1-20 7/1, 21-80 15/0": columns, then foreground/background.
std::string colour_runs(const Screen& screen, int row);

// The whole screen equals the golden file tests/golden/<name>.
::testing::AssertionResult matches_golden(const Screen& screen, const std::string& name);

}  // namespace lwt::test
