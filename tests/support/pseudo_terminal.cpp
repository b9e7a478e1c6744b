/*
 * Opens a pseudo-terminal pair, stops the output of its slave end and reads what arrives at the
 * master end. grantpt and unlockpt have to succeed before the slave can be opened. Both
 * descriptors stay open in the object, and the other two methods work on them.
 */
#include "support/pseudo_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace lwt::test {

PseudoTerminal::PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
  if (master_.get() < 0 || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0)
    throw std::runtime_error("no pseudo-terminal");
  slave_path_ = ::ptsname(master_.get());
  slave_ = UniqueFd(::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  termios modes{};
  if (slave_.get() < 0 || ::tcgetattr(slave_.get(), &modes) != 0)
    throw std::runtime_error("cannot open the pseudo-terminal");
  ::cfmakeraw(&modes);
  // cfmakeraw clears IXON, so it is set again afterwards; without it the XOFF would pass through
  // as an ordinary byte.
  modes.c_iflag |= IXON;
  if (::tcsetattr(slave_.get(), TCSANOW, &modes) != 0)
    throw std::runtime_error("cannot set the pseudo-terminal's modes");
}

// The line discipline takes the XOFF after the write to the master has returned; until then a
// probe byte written to the slave still goes through (and is read away again).
void PseudoTerminal::suspend_output_by_ctrl_s() {
  if (::write(master_.get(), "\x13", 1) != 1) throw std::runtime_error("cannot send XOFF");
  for (int tries = 0; tries < 10'000; ++tries) {
    // The slave does not block, so a write to stopped output fails with EAGAIN.
    if (::write(slave_.get(), "?", 1) < 0 && errno == EAGAIN) return;
    pollfd readable{master_.get(), POLLIN, 0};
    ::poll(&readable, 1, 1);
    char probe[16];
    while (::poll(&readable, 1, 0) == 1 && ::read(master_.get(), probe, sizeof probe) > 0) {
    }
  }
  throw std::runtime_error("the pseudo-terminal's output was not held back");
}

std::string PseudoTerminal::received() {
  std::string bytes;
  pollfd readable{master_.get(), POLLIN, 0};
  int timeout_ms = 10'000;
  while (::poll(&readable, 1, timeout_ms) == 1) {
    char buffer[4096];
    const ssize_t n = ::read(master_.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // The long wait is for the first bytes; from here on the loop ends as soon as nothing more is
    // queued.
    timeout_ms = 0;
  }
  return bytes;
}

}  // namespace lwt::test
