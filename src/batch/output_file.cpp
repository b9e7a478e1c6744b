/*
 * Collects a report's bytes in memory and hands them to a ReplacementFile in large blocks, turning
 * each ProgramError on the way into an OutputFileError; commit passes on what is left before it
 * commits the file.
 */
#include "batch/output_file.hpp"

#include <cstring>
#include <utility>

#include "base/error.hpp"

namespace lwt {

namespace {

constexpr std::size_t flush_at = 1 << 16;

// The reason of a failure in the words of the system ("No such file or directory").
[[noreturn]] void fail(const ProgramError& error) {
  if (error.system_error() != 0) throw OutputFileError(std::strerror(error.system_error()));
  throw OutputFileError("cannot be written (error " + std::to_string(error.number()) + ")");
}

ReplacementFile made_beside(const std::string& path) {
  try {
    return ReplacementFile(path);
  } catch (const ProgramError& error) {
    fail(error);
  }
}

}  // namespace

OutputFile::OutputFile(std::string path) : file_(made_beside(path)) {}

void OutputFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= flush_at) flush();
}

void OutputFile::flush() {
  try {
    file_.write(buffer_);
  } catch (const ProgramError& error) {
    fail(error);
  }
  // Reached only when the write did not throw, so after a failure the bytes are still in the
  // buffer.
  buffer_.clear();
}

void OutputFile::commit() {
  flush();
  try {
    file_.commit();
  } catch (const ProgramError& error) {
    fail(error);
  }
}

}  // namespace lwt
