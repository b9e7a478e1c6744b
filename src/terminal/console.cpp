#include "terminal/console.hpp"

#include <chrono>
#include <utility>
#include <vector>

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

TypedKey Console::next_key(bool wait) {
  if (!pending_keys_.empty()) {
    // A soft key's text is code page 437 bytes, typed as themselves.
    std::string key_text(1, pending_keys_.front());
    pending_keys_.erase(0, 1);
    return TypedKey{key_text, key_text};
  }
  present();
  TypedKey key = terminal_.read_typed_key(wait);
  const std::string& key_text = key.text;
  if (key_text.size() == 2 && key_text[0] == '\0') {
    const int number = static_cast<std::uint8_t>(key_text[1]) - first_function_key_code;
    if (number >= 0 && number < static_cast<int>(soft_keys_.size())) {
      const std::string& text = soft_keys_[static_cast<std::size_t>(number)];
      // A soft key with a text types that text; an empty one is the key itself.
      if (!text.empty()) {
        pending_keys_ = text.substr(1);
        return TypedKey{text.substr(0, 1), text.substr(0, 1)};
      }
    }
  }
  return key;
}

std::string Console::poll_key() {
  return next_key(false).text;
}

std::string Console::wait_key() {
  return next_key(true).text;
}

// A typed line twice: as its cells show it and in the locale's encoding, where a character
// may take more than one byte.
struct Console::TypedLine {
  std::string shown;
  std::string typed;
  std::vector<std::size_t> typed_lengths;  // of each character, for Backspace
  std::size_t not_encodable = 0;           // characters the locale has no encoding for

  void push(char shown_byte, const std::string& locale_bytes) {
    shown.push_back(shown_byte);
    typed += locale_bytes;
    typed_lengths.push_back(locale_bytes.size());
    if (locale_bytes.empty()) ++not_encodable;
  }
  void pop() {
    shown.pop_back();
    const std::size_t length = typed_lengths.back();
    typed_lengths.pop_back();
    typed.resize(typed.size() - length);
    if (length == 0) --not_encodable;
  }
};

Console::TypedLine Console::read_typed_line() {
  const CursorShown cursor(screen_);
  TypedLine line;
  for (;;) {
    const TypedKey key = next_key(true);
    if (key.text.size() != 1) continue;  // extended keys take no part in a typed line
    const auto c = static_cast<std::uint8_t>(key.text[0]);
    if (c == '\r' || c == '\n') return line;
    if (c == '\b' || c == 0x7F) {
      if (!line.shown.empty()) {
        line.pop();
        erase_back();
      }
    } else if (c == 0x1B) {
      for (; !line.shown.empty(); line.pop()) erase_back();
    } else if ((c >= 0x20 && c != 0x7F) && line.shown.size() < typed_line_length) {
      line.push(static_cast<char>(c), key.locale_bytes);
      put_byte(c);
    }
  }
}

std::string Console::prompt_line(std::string_view prompt, bool stay_on_line) {
  return prompt_item(prompt, stay_on_line).shown;
}

TypedItem Console::prompt_item(std::string_view prompt, bool stay_on_line) {
  for (;;) {
    print_text(prompt);
    print_text("? ");
    const TypedLine line = read_typed_line();
    if (std::optional<std::string> item = parse_typed_item(line.shown)) {
      if (!stay_on_line) print_line_end();
      // Blanks, double quotes and commas are single bytes of their own in the locale's
      // encoding too, and no other character's bytes include them: the item rules find the
      // same item in it. A character the locale cannot encode lies inside the item, since
      // only blanks may stand outside it.
      std::optional<std::string> as_typed;
      if (line.not_encodable == 0) as_typed = parse_typed_item(line.typed);
      return TypedItem{std::move(*item), std::move(as_typed)};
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
