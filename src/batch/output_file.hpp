#pragma once
// The file of --output: written beside its final name and renamed into place when the report is
// complete (io/replacement_file), so that a reader never sees half a report; a run that ends any
// other way leaves no file, and no temporary file, behind. Unlike the interactive hardcopy there
// is no writing in place where no file can be made beside it: a batch output is complete or
// absent.

#include <stdexcept>
#include <string>
#include <string_view>

#include "io/replacement_file.hpp"
#include "render/byte_sink.hpp"

namespace lwt {

// Why the output could not be made or written, in the system's words.
class OutputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile final : public ByteSink {
 public:
  explicit OutputFile(std::string path);

  void write(std::string_view bytes) override;
  // The report is complete: into place under its final name.
  void commit();

 private:
  void flush();

  ReplacementFile file_;
  std::string buffer_;
};

}  // namespace lwt
