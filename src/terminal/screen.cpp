/*
 * Flattens the cells of the virtual screen into strings, leaving colours out: to_string joins the
 * rows that row_text converts from row_bytes.
 */
#include "terminal/screen.hpp"

#include "base/cp437.hpp"

namespace lwt {

std::string Screen::row_text(int row) const {
  return cp437_to_utf8(row_bytes(row));
}

std::string Screen::row_bytes(int row) const {
  std::string bytes(columns, ' ');
  // Columns count from 1, so column 80 lands at index 79.
  for (int column = 1; column <= columns; ++column)
    bytes[static_cast<std::size_t>(column - 1)] = static_cast<char>(at(row, column).ch);
  return bytes;
}

std::string Screen::to_string() const {
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    text += row_text(row);
    text += '\n';
  }
  return text;
}

}  // namespace lwt
