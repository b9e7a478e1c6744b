#pragma once
// The error number an operation raises, for tests of failures.

#include <utility>

#include "base/error.hpp"

namespace lwt::test {

// The number the operation raised, or 0 when it raised nothing.
template <typename Operation>
int error_raised_by(Operation&& operation) {
  try {
    std::forward<Operation>(operation)();
  } catch (const ProgramError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace lwt::test
