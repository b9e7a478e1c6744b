#pragma once
// The ending signal an operation leaves with, for tests of the waits that signals wake.

#include <utility>

#include "io/signal_watch.hpp"

namespace lwt::test {

// The number of the EndingSignal the operation threw, or 0 when it threw none.
template <typename Operation>
int ending_signal_of(Operation&& operation) {
  try {
    std::forward<Operation>(operation)();
  } catch (const EndingSignal& ending) {
    return ending.signal_number();
  }
  return 0;
}

}  // namespace lwt::test
