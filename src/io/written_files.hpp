#pragma once
// The files a batch run writes, and the check that its output is none of the logs it reads.
//
// A run never reads what it writes: the folder walk passes over every file of the set (the
// output, under its name and its links' target, the output's temporary file, a named temporary
// left beside the output by a run that was killed), so a report is never tallied as a log. An
// output that the run would read as a log is refused before anything is read.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/posix_file.hpp"

namespace lwt {

class WrittenFiles {
 public:
  // A file the run writes under this name, whether it exists yet or not, and the temporary
  // files (NAME.XXXXXX) that are made beside it. A name in a folder that does not exist
  // holds nothing a walk could find. A file already there is passed over under any name.
  void add_name(const std::string& name);
  // A file the run holds open for writing (a temporary file, named or not).
  void add_descriptor(int fd);

  // Whether entry_name in the folder (by its stat) is a name of the set.
  bool holds_name(const struct stat& folder, std::string_view entry_name) const;
  // Whether an open file is one of the set.
  bool holds_file(const struct stat& file) const;

 private:
  struct Name {
    FileIdentity folder;
    std::string base_name;
  };
  std::vector<Name> names_;
  std::vector<FileIdentity> files_;
};

// The log argument that names the output, or whose folder walk would read it: the same file
// (device and inode, through links), standard input redirected from it, or a name in a folder
// searched (at any depth) whose base name matches the member glob, whether it exists yet or
// not. None when the output is none of them.
std::optional<std::string> log_naming_output(const std::string& output,
                                             const std::vector<std::string>& logs,
                                             const std::string& member_glob,
                                             int standard_input = 0);

}  // namespace lwt
