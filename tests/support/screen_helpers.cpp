/*
 * Reads cells of the virtual screen and turns them into text, colour runs or gtest results that
 * explain a mismatch. Rows and columns count from 1. Text is taken from the cells as code page 437
 * bytes, one per cell, and becomes UTF-8 for callers and messages. The golden comparison works on
 * the UTF-8 text of the whole screen instead, and splits it into lines and characters when a
 * difference has to be described.
 */
#include "support/screen_helpers.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/cp437.hpp"

namespace lwt::test {

namespace {

bool in_screen(int row, int column) {
  return row >= 1 && row <= Screen::rows && column >= 1 && column <= Screen::columns;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The UTF-8 characters of a line, one string each.
std::vector<std::string> characters_of(const std::string& line) {
  // A byte of the form 10xxxxxx continues the character before it, so it is added to that one. The
  // bytes C3 A9 give one string, not two, and a column counted from the result is a screen column.
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 1;
    while (i + length < line.size() &&
           (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80)
      ++length;
    characters.push_back(line.substr(i, length));
    i += length;
  }
  return characters;
}

int first_difference(const std::string& expected, const std::string& actual) {
  const auto a = characters_of(expected);
  const auto b = characters_of(actual);
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // When one line is the beginning of the other, this is the column after the shorter one: "ab"
  // against "abc" gives 3.
  return static_cast<int>(i) + 1;
}

}  // namespace

std::string bytes_at(const Screen& screen, int row, int column, int length) {
  std::string bytes;
  // The run stops at the right edge, so the result can be shorter than length; a start outside the
  // screen gives an empty string.
  for (int c = column; c < column + length && in_screen(row, c); ++c)
    bytes.push_back(static_cast<char>(screen.at(row, c).ch));
  return bytes;
}

std::string text_at(const Screen& screen, int row, int column, int length) {
  return cp437_to_utf8(bytes_at(screen, row, column, length));
}

std::string trimmed_row(const Screen& screen, int row) {
  std::string bytes = screen.row_bytes(row);
  // For a row of blanks the search returns npos, and npos + 1 wraps to 0, so the whole row is
  // erased.
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return cp437_to_utf8(bytes);
}

::testing::AssertionResult shows(const Screen& screen, int row, int column,
                                 std::string_view expected) {
  // The conversion makes the byte count equal the number of cells. An "é" is two bytes in UTF-8
  // but one here.
  const std::string wanted = utf8_to_cp437(expected);
  const auto length = static_cast<int>(wanted.size());
  // The last cell is column + length - 1. An empty text is treated as one cell long, so its
  // starting position still has to be on the screen.
  if (!in_screen(row, column) || !in_screen(row, column + std::max(length, 1) - 1))
    return ::testing::AssertionFailure() << "\"" << expected << "\" at row " << row << ", column "
                                         << column << " lies outside the screen";
  const std::string found = bytes_at(screen, row, column, length);
  if (found == wanted) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "at row " << row << ", column " << column << "\n  expected: \"" << expected
         << "\"\n  found:    \"" << cp437_to_utf8(found) << "\"\n  the row:  |"
         << screen.row_text(row) << "|";
}

::testing::AssertionResult has_colours(const Screen& screen, int row, int column, int length,
                                       int foreground, int background) {
  for (int c = column; c < column + length; ++c) {
    // The check comes before the cell is read, and also keeps colour_runs below from getting a bad
    // row.
    if (!in_screen(row, c))
      return ::testing::AssertionFailure()
             << "row " << row << ", column " << c << " lies outside the screen";
    const Cell& cell = screen.at(row, c);
    if (cell.fg != foreground || cell.bg != background)
      return ::testing::AssertionFailure()
             << "row " << row << ", column " << c << " is " << int{cell.fg} << " on "
             << int{cell.bg} << ", expected " << foreground << " on " << background
             << "\n  runs of the row: " << colour_runs(screen, row);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult cursor_at(const Screen& screen, int row, int column) {
  if (screen.cursor_row == row && screen.cursor_column == column)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the cursor is at row " << screen.cursor_row << ", column " << screen.cursor_column
         << ", expected row " << row << ", column " << column;
}

std::string colour_runs(const Screen& screen, int row) {
  std::ostringstream out;
  int start = 1;
  // The loop goes one column past the edge to close the last run. With a colour change at 21 on 80
  // columns, column 21 writes "1-20" and moves start to 21, and column 81 writes "21-80". The row
  // itself is not checked here, so the caller must pass a valid one.
  for (int column = 2; column <= Screen::columns + 1; ++column) {
    const Cell& first = screen.at(row, start);
    if (column <= Screen::columns) {
      const Cell& cell = screen.at(row, column);
      if (cell.fg == first.fg && cell.bg == first.bg) continue;
    }
    if (start > 1) out << ", ";
    out << start << "-" << column - 1 << " " << int{first.fg} << "/" << int{first.bg};
    start = column;
  }
  return out.str();
}

::testing::AssertionResult matches_golden(const Screen& screen, const std::string& name) {
  const std::string actual = screen.to_string();
  const std::filesystem::path golden = std::filesystem::path(LWT_GOLDEN_DIR) / name;
  std::string expected;
  // Kept apart from the text, so that an empty golden file counts as different and not as missing.
  bool found = false;
  if (std::ifstream in(golden, std::ios::binary); in) {
    std::ostringstream content;
    content << in.rdbuf();
    expected = content.str();
    found = true;
  }
  if (found && expected == actual) return ::testing::AssertionSuccess();

  const std::filesystem::path actual_dir = std::filesystem::path(LWT_BINARY_DIR) / "golden-actual";
  // A folder that cannot be created must not throw here, or the description of the mismatch would
  // be lost.
  std::error_code ignored;
  std::filesystem::create_directories(actual_dir, ignored);
  std::ofstream(actual_dir / name, std::ios::binary) << actual;

  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (!found) {
    failure << "golden file " << golden.string() << " is missing; the screen is in "
            << (actual_dir / name).string() << ":\n"
            << actual;
    return failure;
  }
  const auto want = lines_of(expected);
  const auto have = lines_of(actual);
  failure << "the screen differs from " << golden.string() << " (screen written to "
          << (actual_dir / name).string() << ")";
  // The longer of the two decides, so surplus or absent lines are reported as well.
  for (std::size_t i = 0; i < std::max(want.size(), have.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(no line)";
    const std::string h = i < have.size() ? have[i] : "(no line)";
    if (w == h) continue;
    failure << "\nrow " << i + 1 << ", from column " << first_difference(w, h) << "\n  expected |"
            << w << "|\n  actual   |" << h << "|";
  }
  return failure;
}

}  // namespace lwt::test
