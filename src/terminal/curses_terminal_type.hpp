#pragma once
// The terminal type that TERM names, as the terminal database describes it; part of the curses
// terminal (the one place that knows about curses).

namespace lwt {

// Whether the terminal database knows the terminal type of TERM and it can move its cursor.
// Looked at before curses takes the terminal, so that nothing of curses is set up for a type
// that cannot be used (an unknown one, or one like "dumb" that would show the key line and no
// report).
bool terminal_type_usable();

}  // namespace lwt
