#pragma once
// Sets what a signal does for one test and puts back what was there.

#include <signal.h>

namespace lwt::test {

class Disposition {
 public:
  Disposition(int signal_number, void (*handler)(int)) : signal_number_(signal_number) {
    previous_ = ::signal(signal_number, handler);
  }
  ~Disposition() { ::signal(signal_number_, previous_); }
  Disposition(const Disposition&) = delete;
  Disposition& operator=(const Disposition&) = delete;

 private:
  int signal_number_;
  void (*previous_)(int);
};

// SIGPIPE ignored, as the program has it from its start.
class IgnoredBrokenPipe : public Disposition {
 public:
  IgnoredBrokenPipe() : Disposition(SIGPIPE, SIG_IGN) {}
};

}  // namespace lwt::test
