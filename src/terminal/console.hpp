#pragma once
// The console operations the program uses, on the virtual screen, with the terminal behind it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/screen.hpp"
#include "terminal/terminal.hpp"
#include "base/error.hpp"

namespace lwt {

// A typed line's item, as shown and as typed.
struct TypedItem {
  // In code page 437 bytes, the glyphs its cells show: what prompt_line returns.
  std::string shown;
  // The same item in the locale's encoding, the bytes a file name typed so holds on the system;
  // std::nullopt when a character of it has no encoding in the locale.
  std::optional<std::string> as_typed;
};

class Console {
 public:
  explicit Console(Terminal& terminal);

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // All cells blank in the current background (the key line row too while it is hidden;
  // row 25 keeps the key line while it is shown); cursor at row 1, column 1.
  void clear_screen();
  // Foreground 0-15, background 0-7, border 0-15; an omitted value stays. Out of range: error 5.
  void set_colours(std::optional<int> foreground, std::optional<int> background = std::nullopt,
                   std::optional<int> border = std::nullopt);
  // Row 1-25 (25 only while the key line is hidden), column 1-80; otherwise error 5.
  void move_cursor(int row, int column) {
    if (row < 1 || row > bottom_row() || column < 1 || column > Screen::columns)
      raise_error(error_code::argument_out_of_range);
    screen_.cursor_row = row;
    screen_.cursor_column = column;
  }
  void hide_key_line();
  void show_key_line();
  // Key 1-10; 15 characters kept. With an empty text the key arrives as its extended code.
  void set_soft_key(int key, std::string_view text);

  // Prints a text item at the cursor in the current colours. A text that does not fit in the
  // rest of the row starts on the next row unless the cursor is in column 1; a long text wraps,
  // and printing past the bottom of the scrolling area (row 24 while the key line is shown,
  // row 25 when hidden) scrolls it up one row.
  void print_text(std::string_view text) {
    const auto room = static_cast<std::size_t>(Screen::columns - screen_.cursor_column + 1);
    if (text.size() >= room) {
      print_text_across_rows(text);
      return;
    }
    // The whole text lands on this row before column 80 (the scan's record number, once for
    // every record; every report line): no wrapping to consider, the cells are written here.
    const Cell cell = blank();
    Cell* cells = &screen_.at(screen_.cursor_row, screen_.cursor_column);
    for (const char c : text) {
      cells->ch = static_cast<std::uint8_t>(c);
      cells->fg = cell.fg;
      cells->bg = cell.bg;
      ++cells;
    }
    screen_.cursor_column += static_cast<int>(text.size());
  }
  // Rewrites the characters of the text.size() cells just before the cursor, on its row, with
  // those of text; their colours and the cursor stay. A text printed at the cursor a moment
  // before, of which only the end changes (the scan's record number), costs a cell or two this
  // way. More cells than stand before the cursor: error 5.
  void overwrite_before_cursor(std::string_view text) {
    if (text.size() >= static_cast<std::size_t>(screen_.cursor_column))
      raise_error(error_code::argument_out_of_range);
    Cell* cells = &screen_.at(screen_.cursor_row, screen_.cursor_column) - text.size();
    for (const char c : text) (cells++)->ch = static_cast<std::uint8_t>(c);
  }
  // A line end: the cursor goes to column 1 of the next row, scrolling at the bottom.
  void print_line_end();
  // A number item: number_text of the value and one blank, by the same fitting rule.
  void print_number(float value);

  // Shows the prompt and "? ", reads a typed line of up to 255 characters with its echo, and
  // returns one item by the item rules; more than blanks after the item shows
  // "?Redo from start" and asks again. After Enter the cursor goes to the next row, or stays
  // on the row when stay_on_line is true.
  std::string prompt_line(std::string_view prompt, bool stay_on_line = false);
  // The same, with the item also in the locale's encoding.
  TypedItem prompt_item(std::string_view prompt, bool stay_on_line = false);

  // Does not wait: empty text, one character, or NUL plus scan code.
  std::string poll_key();
  // Presents the screen and sleeps in the terminal read until a key arrives.
  std::string wait_key();

  // Shows the screen now.
  void present();
  // Shows the screen if enough time has passed since it was last shown (for the scan's
  // progress); cheap to call for every record: the clock is read only on every 256th call.
  void present_at_bounded_rate() {
    if (present_countdown_ > 0) {
      --present_countdown_;
      return;
    }
    present_if_due();
  }

 private:
  void print_text_across_rows(std::string_view text);
  void present_if_due();
  void scroll_up();
  int bottom_row() const { return screen_.key_line_shown ? Screen::rows - 1 : Screen::rows; }
  void put_byte(std::uint8_t byte);
  void advance_row();
  // A blank cell in the current colours.
  Cell blank() const {
    return Cell{' ', static_cast<std::uint8_t>(screen_.foreground),
                static_cast<std::uint8_t>(screen_.background)};
  }
  void blank_key_line();
  // Steps the cursor back one cell and blanks it (the echo of a typed character).
  void erase_back();
  // The next key, with a soft key's text typed out one character at a time.
  TypedKey next_key(bool wait);
  struct TypedLine;
  TypedLine read_typed_line();

  Terminal& terminal_;
  Screen screen_;
  std::array<std::string, 10> soft_keys_{};
  std::string pending_keys_;  // the rest of a soft key's text still to be typed
  std::uint64_t last_present_ns_ = 0;
  unsigned present_countdown_ = 0;
};

}  // namespace lwt
