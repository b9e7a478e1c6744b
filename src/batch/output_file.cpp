#include "batch/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/error.hpp"
#include "base/os_errors.hpp"
#include "io/interruptible_io.hpp"

namespace lwt {

namespace {

constexpr std::size_t flush_at = 1 << 16;

// The reason of a failure in the words of the system ("No such file or directory").
[[noreturn]] void fail(const ProgramError& error) {
  if (error.system_error() != 0) throw OutputFileError(std::strerror(error.system_error()));
  // The program's own refusals, in the words the system has for them.
  if (error.number() == error_code::bad_file_name) throw OutputFileError(std::strerror(ENOENT));
  if (error.number() == error_code::path_file_access_error) {
    throw OutputFileError("not a regular file");
  }
  throw OutputFileError("cannot be written (error " + std::to_string(error.number()) + ")");
}

}  // namespace

OutputFile::OutputFile(const std::string& path, SignalWatch* signals) : signals_(signals) {
  try {
    // An empty name names no file, as the system says of it.
    if (path.empty()) raise_errno(ENOENT);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) raise_errno(EISDIR);
      if (!S_ISREG(status.st_mode)) {
        device_ = open_without_blocking(path, O_WRONLY | O_NOCTTY | O_CLOEXEC, 0, signals);
        return;
      }
    }
    file_.emplace(path, ReplacementFile::Temporary::unnamed_where_possible);
  } catch (const ProgramError& error) {
    fail(error);
  }
}

int OutputFile::descriptor() const {
  return file_ ? file_->descriptor() : device_.get();
}

void OutputFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= flush_at) flush();
}

void OutputFile::flush() {
  try {
    if (file_) {
      file_->write(buffer_);
    } else {
      write_all_waiting(device_.get(), buffer_, signals_);
    }
  } catch (const ProgramError& error) {
    fail(error);
  }
  buffer_.clear();
}

void OutputFile::commit() {
  flush();
  try {
    if (file_) {
      file_->commit();
    } else {
      close_checked(device_);
    }
  } catch (const ProgramError& error) {
    fail(error);
  }
}

void OutputFile::discard() {
  buffer_.clear();
  if (file_) file_->discard();
}

}  // namespace lwt
