#include "terminal/curses_terminal_type.hpp"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
// term.h names every capability as a macro; it is kept to this file.
#include <term.h>
#include <unistd.h>

namespace lwt {

bool terminal_type_usable() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  const char* cursor_movement = tigetstr("cup");
  const bool usable =
      cursor_movement != nullptr && cursor_movement != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return usable;
}

}  // namespace lwt
