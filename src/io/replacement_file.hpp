#pragma once
// A file written beside its final name and renamed into place when it is complete, so that the
// name holds the old file or the whole new one, never a part of either.

#include <optional>
#include <string>
#include <string_view>

#include "io/posix_file.hpp"

namespace lwt {

// The temporary file lies in the folder of the file it replaces (the name given, or the file a
// symbolic link there names: the link stays and keeps pointing where it pointed), named after
// it with a dot and six characters. It takes the old file's permission bits; a new file gets
// those of any file the program creates (0666 less the umask). An existing file that may not be
// written is refused as writing it in place would be. commit() makes it the file of that name;
// destroyed or discarded before that, it is removed and the old file is as it was.
class ReplacementFile {
 public:
  // Raises what stops the temporary file being made (a folder that takes no new file: 75).
  explicit ReplacementFile(const std::string& name);
  // The same, but std::nullopt where no temporary file can be made beside the file (its folder
  // is not writable, or the longer name is too long), for a caller that then writes the file in
  // place. Every other failure raises.
  static std::optional<ReplacementFile> where_possible(const std::string& name);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  // The file that commit() replaces or creates: the name given, links followed.
  const std::string& target() const { return target_; }
  const std::string& temporary_name() const { return temporary_; }

  // Writes every byte to the temporary file.
  void write(std::string_view bytes);
  // Flushes the temporary file to the disk and renames it onto the target. On failure the
  // temporary file is removed (at the latest when this object goes) and the target is untouched.
  void commit();
  // Removes the temporary file now; the target stays as it was.
  void discard();

 private:
  ReplacementFile() = default;
  // Makes the temporary file; false (nothing made) where it cannot be made beside the file and
  // the caller may give up, else the failure raises.
  bool make(const std::string& name, bool may_give_up);

  std::string target_;
  std::string temporary_;
  UniqueFd fd_;
  bool pending_ = false;  // a temporary file is there to be committed or removed
};

}  // namespace lwt
