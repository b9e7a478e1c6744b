/*
 * Translates errno values into the program's error numbers by a linear search of a constant table,
 * and throws the result as a ProgramError that still carries the original errno.
 */
#include "base/os_errors.hpp"

#include <cerrno>

#include "base/error.hpp"

namespace lwt {

namespace {

struct ErrnoNumber {
  int errno_value;
  int number;
};

// Every operating-system failure the program can meet, as the error number its messages
// print. A failure not named here is a device input/output error.
constexpr ErrnoNumber errno_numbers[] = {
    {ENOENT, error_code::file_not_found},
    {ENOSPC, error_code::disk_full},
    {EDQUOT, error_code::disk_full},
    {EFBIG, error_code::disk_full},
    {EROFS, error_code::disk_write_protected},
    {EACCES, error_code::path_file_access_error},
    {EPERM, error_code::path_file_access_error},
    {EISDIR, error_code::path_file_access_error},
    {ENOTDIR, error_code::path_not_found},
    {ENAMETOOLONG, error_code::bad_file_name},
    {ELOOP, error_code::bad_file_name},
    {EINVAL, error_code::bad_file_name},
    {EIO, error_code::device_io_error},
    {ENXIO, error_code::device_unavailable},
    {ENODEV, error_code::device_unavailable},
    {ETIMEDOUT, error_code::device_timeout},
    {EAGAIN, error_code::device_timeout},
    {EWOULDBLOCK, error_code::device_timeout},
    {EPIPE, error_code::device_fault},
    {EMFILE, error_code::too_many_files},
    {ENFILE, error_code::too_many_files},
    {ENOMEDIUM, error_code::disk_not_ready},
    {EBADMSG, error_code::disk_media_error},
    {EUCLEAN, error_code::disk_media_error},
};

}  // namespace

int error_number_for_errno(int errno_value) {
  // The first matching row wins, so a repeated value does no harm: EAGAIN and EWOULDBLOCK are the
  // same number on Linux, which a switch would reject as duplicate cases.
  for (const ErrnoNumber& entry : errno_numbers) {
    if (entry.errno_value == errno_value) return entry.number;
  }
  // An errno of 0 ends here too and gives 57.
  return error_code::device_io_error;
}

void raise_errno(int errno_value) {
  // The errno travels along because several share one number; StandardOutput::flush needs it to
  // recognise EPIPE and to print the system's own words.
  throw ProgramError(error_number_for_errno(errno_value), errno_value);
}

}  // namespace lwt
