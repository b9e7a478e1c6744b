#pragma once
// Operating-system failures as the program's error numbers: one table, in one place.

namespace lwt {

// The error number for an errno value.
int error_number_for_errno(int errno_value);

// Raises the error number for an errno value.
[[noreturn]] void raise_errno(int errno_value);

}  // namespace lwt
