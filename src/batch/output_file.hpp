#pragma once
// The file of --output: written beside its final name and renamed into place when the report is
// complete (io/replacement_file), so that a reader never sees half a report; a run that ends any
// other way leaves no file, and no temporary file, behind. Unlike the interactive hardcopy there
// is no writing in place where no file can be made beside it: a batch output is complete or
// absent. The temporary file is an unnamed one where the file system has them.
//
// A name that holds a device or a FIFO (/dev/null, /dev/stdout, a pipe to another program)
// takes the report as it comes, as standard output does: there is no file to replace.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/posix_file.hpp"
#include "io/replacement_file.hpp"
#include "render/byte_sink.hpp"

namespace lwt {

class SignalWatch;

// Why the output could not be made or written, in the system's words.
class OutputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile final : public ByteSink {
 public:
  // signals wake the waits of a device or FIFO that takes no more for the moment.
  explicit OutputFile(const std::string& path, SignalWatch* signals = nullptr);

  void write(std::string_view bytes) override;
  // The report is complete: into place under its final name.
  void commit();
  // The report is not wanted: the file under the name stays as it was.
  void discard();

  // Whether the output is a file replaced when complete (not a device or a FIFO).
  bool replaces_file() const { return file_.has_value(); }
  // The temporary file, or the device, written to.
  int descriptor() const;

 private:
  void flush();

  std::optional<ReplacementFile> file_;
  UniqueFd device_;
  SignalWatch* signals_;
  std::string buffer_;
};

}  // namespace lwt
