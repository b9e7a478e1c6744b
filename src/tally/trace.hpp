#pragma once
// What an error message tells of the work in hand: the step in force, set where each step's work
// begins, and the record or logon pair handled last. The error traps read both.

#include <string>

#include "base/error.hpp"

namespace lwt {

struct Trace {
  Step step = Step::open_console;
  std::string current_line;  // the record or logon pair handled last; empty before the first read

  void set_step(Step s) { step = s; }
};

}  // namespace lwt
