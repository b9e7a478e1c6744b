#pragma once
// A pseudo-terminal for tests: the slave end stands for a terminal or a serial port, the master
// end for what is on its other side.

#include <string>

#include "io/posix_file.hpp"

namespace lwt::test {

class PseudoTerminal {
 public:
  // The slave end is raw (bytes pass as they are) with output flow control (IXON) on, and
  // opened without blocking.
  PseudoTerminal();

  int master() const { return master_.get(); }
  int slave() const { return slave_.get(); }
  const std::string& slave_path() const { return slave_path_; }

  // Ctrl-S (XOFF) comes from the other side; returns once the slave's output is held back.
  void suspend_output_by_ctrl_s();
  // What has come out of the slave end, waiting at most 10 s for its first byte.
  std::string received();

 private:
  UniqueFd master_;
  UniqueFd slave_;
  std::string slave_path_;
};

}  // namespace lwt::test
