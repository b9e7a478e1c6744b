/*
 * Runs one table of errno values through error_number_for_errno, which returns the program's error
 * number, and through raise_errno, which throws it in a ProgramError.
 */
#include "base/os_errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/error.hpp"

namespace lwt {
namespace {

struct ErrnoCase {
  int errno_value;
  const char* name;
  int number;
};

// Several causes may share one number: a full disk, a used-up quota and a file too large all give
// 61. A row added here is checked by both tests.
const ErrnoCase errno_cases[] = {
    {ENOENT, "ENOENT", 53},
    {ENOSPC, "ENOSPC", 61},
    {EDQUOT, "EDQUOT", 61},
    {EFBIG, "EFBIG", 61},
    {EROFS, "EROFS", 70},
    {EACCES, "EACCES", 75},
    {EPERM, "EPERM", 75},
    {EISDIR, "EISDIR", 75},
    {ENOTDIR, "ENOTDIR", 76},
    {ENAMETOOLONG, "ENAMETOOLONG", 64},
    {ELOOP, "ELOOP", 64},
    {EINVAL, "EINVAL", 64},
    {EIO, "EIO", 57},
    {ENXIO, "ENXIO", 68},
    {ENODEV, "ENODEV", 68},
    {ETIMEDOUT, "ETIMEDOUT", 24},
    {EAGAIN, "EAGAIN", 24},
    {EPIPE, "EPIPE", 25},
    {EMFILE, "EMFILE", 67},
    {ENFILE, "ENFILE", 67},
    {ENOMEDIUM, "ENOMEDIUM", 71},
    {EBADMSG, "EBADMSG", 72},
    {EUCLEAN, "EUCLEAN", 72},
    // Anything the table does not name is a device input/output error.
    {EBADF, "EBADF", 57},
    {ECONNRESET, "ECONNRESET", 57},
    {0, "0", 57},
    {-1, "-1", 57},
    {99999, "99999", 57},
};

TEST(ErrnoTable, MapsEveryFailureToItsErrorNumber) {
  for (const ErrnoCase& c : errno_cases) {
    EXPECT_EQ(error_number_for_errno(c.errno_value), c.number) << c.name;
  }
}

TEST(ErrnoTable, RaiseErrnoRaisesTheMappedNumber) {
  for (const ErrnoCase& c : errno_cases) {
    try {
      raise_errno(c.errno_value);
      // raise_errno must not return for any row, not even for errno 0, which falls to 57 like
      // other values without an entry.
      ADD_FAILURE() << c.name << " raised nothing";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number(), c.number) << c.name;
    }
  }
}

}  // namespace
}  // namespace lwt
