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
//
// An unnamed temporary file (O_TMPFILE, where the file system has them) is seen by no one until
// commit() gives it a name, and a process killed before then leaves nothing behind; it is named
// only for the moment of the rename. Elsewhere the temporary file is named from the start.
class ReplacementFile;

// The file a ReplacementFile of this name replaces: the name with its last part followed
// through symbolic links (the file need not exist yet).
std::string replaced_file_name(const std::string& name);

class ReplacementFile {
 public:
  enum class Temporary { named, unnamed_where_possible };

  // Raises what stops the temporary file being made (a folder that takes no new file: 75).
  explicit ReplacementFile(const std::string& name, Temporary temporary = Temporary::named);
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
  // Empty while the temporary file is unnamed.
  const std::string& temporary_name() const { return temporary_; }
  // The temporary file, open for writing.
  int descriptor() const { return fd_.get(); }

  // Whether entry_name is the name of a temporary file made beside a file named base_name (the
  // name, a dot and six letters or digits), as a run ended by SIGKILL may leave one.
  static bool is_temporary_of(std::string_view base_name, std::string_view entry_name);

  // Writes every byte to the temporary file.
  void write(std::string_view bytes);
  // Flushes the temporary file to the disk (unless flush_to_disk is false: a file that is only
  // a cache, which a crash may leave empty or cut, and whose reader tells so) and renames it onto
  // the target. On failure the temporary file is removed (at the latest when this object goes)
  // and the target is untouched.
  void commit(bool flush_to_disk = true);
  // Removes the temporary file now; the target stays as it was.
  void discard();

 private:
  ReplacementFile() = default;
  // Makes the temporary file; false (nothing made) where it cannot be made beside the file and
  // the caller may give up, else the failure raises.
  bool make(const std::string& name, bool may_give_up, Temporary temporary);
  bool make_named(bool may_give_up);
  // Gives the unnamed temporary file its name beside the target.
  void name_unnamed();

  std::string target_;
  std::string temporary_;
  UniqueFd fd_;
  bool pending_ = false;  // a temporary file is there to be committed or removed
  bool unnamed_ = false;  // the temporary file has no name yet
};

}  // namespace lwt
