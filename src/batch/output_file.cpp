#include "batch/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lwt {

namespace {

constexpr std::size_t flush_at = 1 << 16;

[[noreturn]] void fail(int error) {
  throw OutputFileError(std::strerror(error));
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) fail(ENOENT);
  // The temporary file lies in the final file's folder, so that the rename stays on one file
  // system and is whole.
  temporary_ = path_ + ".XXXXXX";
  fd_ = UniqueFd(::mkostemp(temporary_.data(), O_CLOEXEC));
  if (fd_.get() < 0) {
    const int error = errno;
    temporary_.clear();
    fail(error);
  }
  // The report gets the permissions of any file a program creates, not mkstemp's 0600.
  if (::fchmod(fd_.get(), 0666 & ~current_umask()) != 0) fail(errno);
}

OutputFile::~OutputFile() {
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= flush_at) flush();
}

void OutputFile::flush() {
  std::string_view bytes = buffer_;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  buffer_.clear();
}

void OutputFile::commit() {
  flush();
  if (::fsync(fd_.get()) != 0) fail(errno);
  if (::close(fd_.release()) != 0 && errno != EINTR) fail(errno);
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
  committed_ = true;
}

}  // namespace lwt
