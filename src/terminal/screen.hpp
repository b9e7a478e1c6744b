#pragma once
// The virtual 80x25 text screen the program writes to. Each cell holds one code page 437 byte
// with its foreground (0-15) and background (0-7). Rows and columns are 1-based.

#include <array>
#include <cstdint>
#include <string>

namespace lwt {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;

  Cell& at(int row, int column) { return cells_[index(row, column)]; }
  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }

  // The glyphs of one row as UTF-8 (code page 437), all 80 columns.
  std::string row_text(int row) const;
  // The bytes of one row as they are held.
  std::string row_bytes(int row) const;
  // All 25 rows as UTF-8, one line each, each ended by '\n'.
  std::string to_string() const;

  int cursor_row = 1;
  int cursor_column = 1;
  int foreground = 7;
  int background = 0;
  int border = 0;
  bool key_line_shown = true;
  bool cursor_visible = false;  // shown while a line is typed

 private:
  static constexpr int index(int row, int column) { return (row - 1) * columns + (column - 1); }
  std::array<Cell, rows * columns> cells_{};
};

}  // namespace lwt
