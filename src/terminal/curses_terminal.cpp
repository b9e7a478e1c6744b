#include "terminal/curses_terminal.hpp"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/cp437.hpp"
#include "terminal/curses_terminal_type.hpp"
#include "terminal/typed_character.hpp"

namespace lwt {

namespace {

// Palette order is black, blue, green, cyan, red, magenta, brown, white; ANSI swaps blue with
// red and cyan with brown.
constexpr std::array<short, 8> ansi_of_palette = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view small_terminal_notice = "LOGWATCHTALLY needs a terminal of at least ";

// The locale's character set decides between the glyphs themselves and ASCII/ACS stand-ins.
// Only the character type is taken from the environment: numbers keep the C locale.
class CharacterLocale {
 public:
  CharacterLocale() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    previous_ = current != nullptr ? current : "C";
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
  ~CharacterLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  CharacterLocale(const CharacterLocale&) = delete;
  CharacterLocale& operator=(const CharacterLocale&) = delete;

  bool utf8() const { return utf8_; }

 private:
  std::string previous_;
  bool utf8_ = false;
};

// newterm in the constructor, endwin in the destructor. What they write to the terminal may
// wait for output suspended by Ctrl-S: an ending signal resumes it.
class CursesScreen {
 public:
  explicit CursesScreen(SignalWatch& signals) : signals_(signals) {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0)
      throw std::runtime_error("LOGWATCHTALLY needs a terminal for its input and output");
    // An unknown type, or one that cannot move the cursor (TERM=dumb, which would show the
    // key line and no report), is refused before curses takes the terminal.
    if (!terminal_type_usable()) throw std::runtime_error(unusable_terminal_type());
    const SignalWatch::TerminalWriting writing(signals_);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) throw std::runtime_error(unusable_terminal_type());
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    curs_set(0);
  }
  // Leaving does not wait for output suspended by Ctrl-S: it is resumed first.
  ~CursesScreen() {
    const SignalWatch::TerminalWriting writing(signals_);
    resume_terminal_output(STDOUT_FILENO);
    curs_set(1);
    endwin();
    delscreen(screen_);
  }
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

 private:
  // The value of TERM goes out as it is; main shows it as glyphs, as it shows log text.
  static std::string unusable_terminal_type() {
    const char* term = std::getenv("TERM");
    return std::string("cannot use the terminal type \"") + (term != nullptr ? term : "") + "\"";
  }

  SignalWatch& signals_;
  SCREEN* screen_ = nullptr;
};

// The key texts of the escape sequences that terminals send for Home, End, PgUp, PgDn and F1,
// for when the terminal description does not name them.
std::string key_of_sequence(std::string_view sequence) {
  struct Sequence {
    std::string_view bytes;
    const std::string* key_text;
  };
  static constexpr std::array<Sequence, 13> sequences = {{
      {"[1~", &key::home},
      {"[7~", &key::home},
      {"[H", &key::home},
      {"OH", &key::home},
      {"[4~", &key::end},
      {"[8~", &key::end},
      {"[F", &key::end},
      {"OF", &key::end},
      {"[5~", &key::page_up},
      {"[6~", &key::page_down},
      {"OP", &key::f1},
      {"[11~", &key::f1},
      {"[[A", &key::f1},
  }};
  for (const Sequence& s : sequences)
    if (s.bytes == sequence) return *s.key_text;
  return {};
}

}  // namespace

struct CursesTerminal::Session final : SignalWatch::Listener {
  CharacterLocale locale;
  SignalWatch& signals;
  CursesScreen curses;

  bool colours = false;
  bool sixteen_colours = false;
  // Colour pair numbers by terminal foreground and background, made when first needed.
  std::array<std::array<short, 16>, 16> pairs{};
  short next_pair = 1;

  Screen last;  // the screen as the program last presented it
  bool have_last = false;
  Screen drawn;  // what the terminal shows of it
  bool drawn_valid = false;
  bool notice_shown = false;
  int cursor_shown = -1;

  explicit Session(SignalWatch& watch) : signals(watch), curses(watch) {
    if (has_colors() == TRUE && start_color() == OK) {
      colours = true;
      sixteen_colours = COLORS >= 16;
    }
    signals.listen(this);
  }
  ~Session() { signals.listen(nullptr); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  short terminal_colour(int palette, bool bright_allowed) const {
    const short base = ansi_of_palette[static_cast<std::size_t>(palette & 7)];
    return (palette >= 8 && bright_allowed && sixteen_colours) ? static_cast<short>(base + 8)
                                                               : base;
  }

  short pair_for(short foreground, short background) {
    short& pair = pairs[static_cast<std::size_t>(foreground)][static_cast<std::size_t>(background)];
    if (pair == 0 && next_pair < COLOR_PAIRS) {
      if (init_pair(next_pair, foreground, background) == OK) pair = next_pair++;
    }
    return pair;  // 0, the terminal's own colours, when no pair is left
  }

  // The curses attributes and colour pair of a cell's colours.
  void look_of(int foreground, int background, attr_t& attributes, short& pair) {
    attributes = A_NORMAL;
    pair = 0;
    if (!colours) {
      // The monochrome look: bright as bold, a coloured background as reverse.
      if (foreground >= 8) attributes |= A_BOLD;
      if (background != 0) attributes |= A_REVERSE;
      return;
    }
    if (foreground >= 8 && !sixteen_colours) attributes |= A_BOLD;
    pair = pair_for(terminal_colour(foreground, true), terminal_colour(background, true));
  }

  void put(int y, int x, std::uint8_t byte, int foreground, int background) {
    attr_t attributes;
    short pair;
    look_of(foreground, background, attributes, pair);
    if (locale.utf8()) {
      const wchar_t text[2] = {static_cast<wchar_t>(cp437_code_point(byte)), L'\0'};
      cchar_t cell;
      setcchar(&cell, text, attributes, pair, nullptr);
      mvadd_wch(y, x, &cell);
    } else {
      const chtype colour = pair <= 255 ? static_cast<chtype>(COLOR_PAIR(pair)) : 0;
      mvaddch(y, x, ascii_form(byte) | attributes | colour);
    }
  }

  // Line drawing through the terminal's alternate characters where it has them.
  static chtype ascii_form(std::uint8_t byte) {
    switch (byte) {
      case 0xC4:
      case 0xCD:
        return ACS_HLINE;
      case 0xB3:
      case 0xBA:
        return ACS_VLINE;
      case 0xDA:
      case 0xC9:
      case 0xD5:
      case 0xD6:
        return ACS_ULCORNER;
      case 0xBF:
      case 0xBB:
      case 0xB8:
      case 0xB7:
        return ACS_URCORNER;
      case 0xC0:
      case 0xC8:
      case 0xD4:
      case 0xD3:
        return ACS_LLCORNER;
      case 0xD9:
      case 0xBC:
      case 0xBE:
      case 0xBD:
        return ACS_LRCORNER;
      case 0xC3:
      case 0xCC:
      case 0xC6:
      case 0xC7:
        return ACS_LTEE;
      case 0xB4:
      case 0xB9:
      case 0xB5:
      case 0xB6:
        return ACS_RTEE;
      case 0xC2:
      case 0xCB:
      case 0xD1:
      case 0xD2:
        return ACS_TTEE;
      case 0xC1:
      case 0xCA:
      case 0xCF:
      case 0xD0:
        return ACS_BTEE;
      case 0xC5:
      case 0xCE:
      case 0xD7:
      case 0xD8:
        return ACS_PLUS;
      case 0xB0:
      case 0xB1:
      case 0xB2:
        return ACS_CKBOARD;
      case 0xDB:
        return ACS_BLOCK;
      case 0xF8:
        return ACS_DEGREE;
      case 0xF1:
        return ACS_PLMINUS;
      case 0xF3:
        return ACS_LEQUAL;
      case 0xF2:
        return ACS_GEQUAL;
      case 0xE3:
        return ACS_PI;
      case 0x9C:
        return ACS_STERLING;
      default:
        return static_cast<chtype>(static_cast<unsigned char>(cp437_ascii(byte)));
    }
  }

  void fill_border(int border) {
    const int rows = LINES;
    const int columns = COLS;
    for (int y = 0; y < rows; ++y) {
      for (int x = y < Screen::rows ? Screen::columns : 0; x < columns; ++x) {
        attr_t attributes = A_NORMAL;
        short pair = 0;
        if (colours) {
          const short colour = terminal_colour(border, true);
          pair = pair_for(colour, colour);
        } else if (border != 0) {
          attributes = A_REVERSE;
        }
        if (locale.utf8()) {
          const wchar_t text[2] = {L' ', L'\0'};
          cchar_t cell;
          setcchar(&cell, text, attributes, pair, nullptr);
          mvadd_wch(y, x, &cell);
        } else {
          mvaddch(y, x,
                  ' ' | attributes | (pair <= 255 ? static_cast<chtype>(COLOR_PAIR(pair)) : 0));
        }
      }
    }
  }

  void show_cursor(bool visible) {
    if (cursor_shown == static_cast<int>(visible)) return;
    curs_set(visible ? 1 : 0);
    cursor_shown = visible;
  }

  void draw_notice() {
    drawn_valid = false;
    if (notice_shown) return;
    notice_shown = true;
    show_cursor(false);
    attrset(A_NORMAL);
    erase();
    const std::string text = std::string(small_terminal_notice) + "80x25; this one is " +
                             std::to_string(COLS) + "x" + std::to_string(LINES) + ".";
    // Word by word over as many rows as the width needs.
    int y = 0;
    std::size_t start = 0;
    const auto width = static_cast<std::size_t>(COLS > 0 ? COLS : 1);
    while (start < text.size() && y < LINES) {
      std::size_t length = std::min(width, text.size() - start);
      if (start + length < text.size()) {
        const std::size_t blank = text.rfind(' ', start + length);
        if (blank != std::string::npos && blank > start) length = blank - start;
      }
      mvaddnstr(y++, 0, text.c_str() + start, static_cast<int>(length));
      start += length;
      while (start < text.size() && text[start] == ' ') ++start;
    }
    wnoutrefresh(stdscr);
    doupdate();
  }

  void draw() {
    if (!have_last) return;
    const SignalWatch::TerminalWriting writing(signals);
    if (LINES < Screen::rows || COLS < Screen::columns) {
      draw_notice();
      return;
    }
    notice_shown = false;
    for (int row = 1; row <= Screen::rows; ++row) {
      for (int column = 1; column <= Screen::columns; ++column) {
        const Cell& cell = last.at(row, column);
        if (drawn_valid && drawn.at(row, column) == cell) continue;
        put(row - 1, column - 1, cell.ch, cell.fg & 15, cell.bg & 7);
      }
    }
    if (!drawn_valid || drawn.border != last.border) fill_border(last.border & 15);
    drawn = last;
    drawn_valid = true;
    show_cursor(last.cursor_visible);
    move(std::clamp(last.cursor_row, 1, Screen::rows) - 1,
         std::clamp(last.cursor_column, 1, Screen::columns) - 1);
    wnoutrefresh(stdscr);
    doupdate();
  }

  void resize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
      resizeterm(size.ws_row, size.ws_col);
    drawn_valid = false;
    notice_shown = false;
    clearok(curscr, TRUE);
    draw();
  }

  // Back after a stop: whatever ran meanwhile may have changed the terminal's modes and what it
  // shows. The program's modes are set again and the whole screen drawn afresh.
  void continued() {
    {
      const SignalWatch::TerminalWriting writing(signals);
      reset_prog_mode();
    }
    drawn_valid = false;
    notice_shown = false;
    cursor_shown = -1;
    clearok(curscr, TRUE);
    draw();
  }

  void on_signal(int signal_number) override {
    if (signal_number == SIGWINCH) resize();
    if (signal_number == SIGCONT) continued();
  }

  void handle_signals() { signals.check(); }

  // The next character or key code from curses, without waiting beyond the escape delay.
  // Returns false when nothing is there.
  bool next_input(bool& is_key_code, wint_t& value) {
    if (locale.utf8()) {
      const int result = wget_wch(stdscr, &value);
      if (result == ERR) return false;
      is_key_code = result == KEY_CODE_YES;
      return true;
    }
    const int c = wgetch(stdscr);
    if (c == ERR) return false;
    is_key_code = c >= KEY_MIN;
    value = static_cast<wint_t>(c);
    return true;
  }

  // Esc alone, or the rest of a sequence that curses did not recognise.
  std::string escape_or_sequence() {
    bool is_key_code = false;
    wint_t value = 0;
    if (!next_input(is_key_code, value)) return key::escape;
    if (is_key_code) return {};
    std::string sequence(1, static_cast<char>(value));
    if (value == '[' || value == 'O') {
      // Up to the final byte of a control sequence; "[[" takes one more (the Linux console).
      while (sequence.size() < 16 && next_input(is_key_code, value) && !is_key_code) {
        sequence.push_back(static_cast<char>(value));
        if (sequence == "[[") continue;
        if (sequence.size() >= 2 && value >= 0x40 && value <= 0x7E) break;
        if (sequence[0] == 'O') break;
      }
    }
    return key_of_sequence(sequence);  // an Alt key or an unknown sequence gives nothing
  }

  // The key with its character in the locale's encoding: an ASCII character is its own byte.
  TypedKey typed_key(bool is_key_code, wint_t value) {
    if (is_key_code || value < 0x80) {
      std::string text = key_text(is_key_code, value);
      std::string locale_bytes = !is_key_code && text.size() == 1 ? text : std::string();
      return TypedKey{std::move(text), std::move(locale_bytes)};
    }
    if (!locale.utf8()) return typed_byte(static_cast<unsigned char>(value));
    // The glyphs of the control codes (such as ← for Esc) type nothing: they must not act as keys.
    return typed_wide_character(static_cast<wchar_t>(value)).value_or(TypedKey{});
  }

  std::string key_text(bool is_key_code, wint_t value) {
    if (is_key_code) {
      switch (static_cast<int>(value)) {
        case KEY_F(1):
          return key::f1;
        case KEY_HOME:
        case KEY_FIND:
        case KEY_A1:
          return key::home;
        case KEY_END:
        case KEY_SELECT:
        case KEY_C1:
          return key::end;
        case KEY_PPAGE:
        case KEY_A3:
          return key::page_up;
        case KEY_NPAGE:
        case KEY_C3:
          return key::page_down;
        case KEY_ENTER:
          return key::enter;
        case KEY_BACKSPACE:
          return key::backspace;
        default:
          return {};
      }
    }
    switch (value) {
      case 27:
        return escape_or_sequence();
      case '\r':
      case '\n':
        return key::enter;
      case 8:
      case 127:
        return key::backspace;
      default:
        break;
    }
    return std::string(1, static_cast<char>(value));
  }

  TypedKey read_key(bool wait) {
    for (;;) {
      handle_signals();
      bool is_key_code = false;
      wint_t value = 0;
      if (next_input(is_key_code, value)) {
        TypedKey key = typed_key(is_key_code, value);
        if (!key.text.empty()) return key;
        continue;  // a key this program has no use for
      }
      if (!wait) return {};
      pollfd waiting[2] = {{STDIN_FILENO, POLLIN, 0}, {signals.fd(), POLLIN, 0}};
      if (poll(waiting, 2, -1) < 0 && errno != EINTR)
        throw std::runtime_error("cannot wait for the keyboard");
      // A terminal that has gone away would wake poll for ever: take it as the hangup it is.
      if ((waiting[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw EndingSignal(SIGHUP);
    }
  }
};

CursesTerminal::CursesTerminal(SignalWatch& signals)
    : session_(std::make_unique<Session>(signals)) {}

CursesTerminal::~CursesTerminal() = default;

void CursesTerminal::present(const Screen& screen) {
  session_->last = screen;
  session_->have_last = true;
  session_->handle_signals();
  session_->draw();
}

std::string CursesTerminal::read_key(bool wait) {
  return session_->read_key(wait).text;
}

TypedKey CursesTerminal::read_typed_key(bool wait) {
  return session_->read_key(wait);
}

}  // namespace lwt
