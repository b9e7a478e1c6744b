#include "terminal/console.hpp"

#include <chrono>

#include "io/items.hpp"
#include "base/error.hpp"
#include "base/number_format.hpp"

namespace lwt {

namespace {

constexpr std::uint64_t present_interval_ns = 1'000'000'000 / 30;
// The scan asks for every record; the clock is read only on every 256th of them.
constexpr unsigned clock_check_every = 256;
constexpr std::size_t soft_key_length = 15;
constexpr std::size_t typed_line_length = 255;
constexpr int first_function_key_code = 59;  // F1; F2 to F10 follow

std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

bool in_range(std::optional<int> value, int low, int high) {
  return !value || (*value >= low && *value <= high);
}

// The cursor is shown while a line is typed, and hidden again however the typing ends.
class CursorShown {
 public:
  explicit CursorShown(Screen& screen) : screen_(screen) { screen_.cursor_visible = true; }
  ~CursorShown() { screen_.cursor_visible = false; }
  CursorShown(const CursorShown&) = delete;
  CursorShown& operator=(const CursorShown&) = delete;

 private:
  Screen& screen_;
};

}  // namespace

Console::Console(Terminal& terminal) : terminal_(terminal) {}

void Console::clear_screen() {
  const Cell cell = blank();
  for (int row = 1; row <= bottom_row(); ++row)
    for (int column = 1; column <= Screen::columns; ++column) screen_.at(row, column) = cell;
  screen_.cursor_row = 1;
  screen_.cursor_column = 1;
}

void Console::set_colours(std::optional<int> foreground, std::optional<int> background,
                          std::optional<int> border) {
  if (!in_range(foreground, 0, 15) || !in_range(background, 0, 7) || !in_range(border, 0, 15))
    raise_error(error_code::argument_out_of_range);
  if (foreground) screen_.foreground = *foreground;
  if (background) screen_.background = *background;
  if (border) screen_.border = *border;
}

void Console::blank_key_line() {
  const Cell cell = blank();
  for (int column = 1; column <= Screen::columns; ++column) screen_.at(Screen::rows, column) = cell;
}

void Console::hide_key_line() {
  if (!screen_.key_line_shown) return;
  screen_.key_line_shown = false;
  blank_key_line();
}

void Console::show_key_line() {
  if (screen_.key_line_shown) return;
  screen_.key_line_shown = true;
  blank_key_line();
  if (screen_.cursor_row > bottom_row()) screen_.cursor_row = bottom_row();
}

void Console::set_soft_key(int key, std::string_view text) {
  if (key < 1 || key > static_cast<int>(soft_keys_.size()))
    raise_error(error_code::argument_out_of_range);
  soft_keys_[static_cast<std::size_t>(key - 1)] = std::string(text.substr(0, soft_key_length));
}

void Console::scroll_up() {
  const int bottom = bottom_row();
  for (int row = 1; row < bottom; ++row)
    for (int column = 1; column <= Screen::columns; ++column)
      screen_.at(row, column) = screen_.at(row + 1, column);
  const Cell cell = blank();
  for (int column = 1; column <= Screen::columns; ++column) screen_.at(bottom, column) = cell;
}

void Console::advance_row() {
  screen_.cursor_column = 1;
  if (screen_.cursor_row >= bottom_row()) {
    screen_.cursor_row = bottom_row();
    scroll_up();
  } else {
    ++screen_.cursor_row;
  }
}

void Console::put_byte(std::uint8_t byte) {
  Cell& cell = screen_.at(screen_.cursor_row, screen_.cursor_column);
  cell = blank();
  cell.ch = byte;
  if (screen_.cursor_column == Screen::columns) {
    advance_row();
  } else {
    ++screen_.cursor_column;
  }
}

void Console::erase_back() {
  if (screen_.cursor_column > 1) {
    --screen_.cursor_column;
  } else if (screen_.cursor_row > 1) {
    --screen_.cursor_row;
    screen_.cursor_column = Screen::columns;
  } else {
    return;
  }
  screen_.at(screen_.cursor_row, screen_.cursor_column) = blank();
}

// A text that reaches column 80 or past it: it starts on the next row unless the cursor is in
// column 1, and wraps and scrolls cell by cell.
void Console::print_text_across_rows(std::string_view text) {
  const auto room = static_cast<std::size_t>(Screen::columns - screen_.cursor_column + 1);
  if (text.size() > room && screen_.cursor_column != 1) advance_row();
  for (const char c : text) put_byte(static_cast<std::uint8_t>(c));
}

void Console::print_line_end() {
  advance_row();
}

void Console::print_number(float value) {
  print_text(number_text(value) + " ");
}

std::string Console::next_key(bool wait) {
  if (!pending_keys_.empty()) {
    std::string key_text(1, pending_keys_.front());
    pending_keys_.erase(0, 1);
    return key_text;
  }
  present();
  std::string key_text = terminal_.read_key(wait);
  if (key_text.size() == 2 && key_text[0] == '\0') {
    const int number = static_cast<std::uint8_t>(key_text[1]) - first_function_key_code;
    if (number >= 0 && number < static_cast<int>(soft_keys_.size())) {
      const std::string& text = soft_keys_[static_cast<std::size_t>(number)];
      // A soft key with a text types that text; an empty one is the key itself.
      if (!text.empty()) {
        pending_keys_ = text.substr(1);
        return text.substr(0, 1);
      }
    }
  }
  return key_text;
}

std::string Console::poll_key() {
  return next_key(false);
}

std::string Console::wait_key() {
  return next_key(true);
}

std::string Console::read_typed_line() {
  const CursorShown cursor(screen_);
  std::string line;
  for (;;) {
    const std::string key_text = next_key(true);
    if (key_text.size() != 1) continue;  // extended keys take no part in a typed line
    const auto c = static_cast<std::uint8_t>(key_text[0]);
    if (c == '\r' || c == '\n') return line;
    if (c == '\b' || c == 0x7F) {
      if (!line.empty()) {
        line.pop_back();
        erase_back();
      }
    } else if (c == 0x1B) {
      for (; !line.empty(); line.pop_back()) erase_back();
    } else if ((c >= 0x20 && c != 0x7F) && line.size() < typed_line_length) {
      line.push_back(static_cast<char>(c));
      put_byte(c);
    }
  }
}

std::string Console::prompt_line(std::string_view prompt, bool stay_on_line) {
  for (;;) {
    print_text(prompt);
    print_text("? ");
    const std::string line = read_typed_line();
    if (std::optional<std::string> item = parse_typed_item(line)) {
      if (!stay_on_line) print_line_end();
      return *item;
    }
    print_line_end();
    print_text("?Redo from start");
    print_line_end();
  }
}

void Console::present() {
  terminal_.present(screen_);
  last_present_ns_ = now_ns();
}

void Console::present_if_due() {
  present_countdown_ = clock_check_every - 1;
  const std::uint64_t now = now_ns();
  if (now - last_present_ns_ >= present_interval_ns) {
    terminal_.present(screen_);
    last_present_ns_ = now;
  }
}

}  // namespace lwt
