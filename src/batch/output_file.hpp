#pragma once
// The file of --output: written beside its final name and renamed into place when the report is
// complete, so that a reader never sees half a report; a run that ends any other way leaves no
// file (and no temporary file) behind.

#include <stdexcept>
#include <string>
#include <string_view>

#include "batch/report_writer.hpp"
#include "io/posix_file.hpp"

namespace lwt {

class OutputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile final : public ByteSink {
 public:
  // Makes the temporary file beside path; OutputFileError with the reason when it cannot.
  explicit OutputFile(std::string path);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // OutputFileError when the disk does not take it.
  void write(std::string_view bytes) override;
  // The report is complete: into place under its final name.
  void commit();

 private:
  void flush();

  std::string path_;
  std::string temporary_;
  UniqueFd fd_;
  std::string buffer_;
  bool committed_ = false;
};

}  // namespace lwt
