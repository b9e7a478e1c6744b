/*
 * Recognises a run's own output by two keys: the device and inode of a file that exists, and the
 * identity of a folder paired with a base name, which also covers a file not made yet. The add
 * calls of WrittenFiles only append to these two lists and the holds calls search them, so a file
 * must be added before a walk asks about it. log_naming_output uses neither list: it first
 * compares the output's identity with each log's, then looks for a searched folder above the
 * output's name.
 */
#include "io/written_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "base/error.hpp"
#include "io/log_inputs.hpp"
#include "io/replacement_file.hpp"

namespace lwt {

namespace {

// The result can be opened as a folder: "logs/out.txt" gives "logs", "out.txt" gives "." and
// "/out.txt" gives "/", where the plain cut would leave an empty string.
std::string folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

std::string base_name_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Whether the folder, or a folder above it, is one of the folders searched.
bool lies_in(const std::string& folder, const std::vector<FileIdentity>& searched) {
  UniqueFd current(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current.get() < 0) return false;
  std::optional<FileIdentity> identity = identity_of_descriptor(current.get());
  // Climbs by opening ".." from the open folder instead of shortening the path text, so a folder
  // reached through a symbolic link is followed up its real parents. A parent that cannot be
  // opened ends the climb with false.
  while (identity) {
    if (std::find(searched.begin(), searched.end(), *identity) != searched.end()) return true;
    UniqueFd parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) return false;
    const std::optional<FileIdentity> above = identity_of_descriptor(parent.get());
    if (!above || *above == *identity) return false;  // the root is its own parent
    current = std::move(parent);
    identity = above;
  }
  return false;
}

}  // namespace

void WrittenFiles::add_name(const std::string& name) {
  if (name.empty() || name.back() == '/') return;
  // The folder is kept by identity, so the name matches by whatever path a walk comes to it.
  if (const std::optional<FileIdentity> folder = identity_of_name(folder_of(name))) {
    names_.push_back({*folder, base_name_of(name)});
  }
  // The report a run before left there, met in the walk under another name (a link to it).
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    files_.push_back(identity_of(status));
  }
}

void WrittenFiles::add_descriptor(int fd) {
  if (const std::optional<FileIdentity> file = identity_of_descriptor(fd)) {
    files_.push_back(*file);
  }
}

bool WrittenFiles::holds_name(const struct stat& folder, std::string_view entry_name) const {
  const FileIdentity identity = identity_of(folder);
  return std::any_of(names_.begin(), names_.end(), [&](const Name& name) {
    return name.folder == identity &&
           (entry_name == name.base_name ||
            ReplacementFile::is_temporary_of(name.base_name, entry_name));
  });
}

bool WrittenFiles::holds_file(const struct stat& file) const {
  return std::find(files_.begin(), files_.end(), identity_of(file)) != files_.end();
}

std::optional<std::string> log_naming_output(const std::string& output,
                                             const std::vector<std::string>& logs,
                                             const std::string& member_glob, int standard_input) {
  if (output.empty()) return std::nullopt;
  struct stat status {};
  const bool exists = ::stat(output.c_str(), &status) == 0;
  const std::optional<FileIdentity> existing =
      exists ? std::optional<FileIdentity>(identity_of(status)) : std::nullopt;

  std::vector<FileIdentity> folders;
  for (const std::string& log : logs) {
    struct stat log_status {};
    // A "-" has no path to look up, so its descriptor is asked; a directory there is not taken as
    // a folder to search.
    const bool found = log == "-" ? ::fstat(standard_input, &log_status) == 0
                                  : ::stat(log.c_str(), &log_status) == 0;
    if (!found) continue;
    if (S_ISDIR(log_status.st_mode) && log != "-") {
      folders.push_back(identity_of(log_status));
    } else if (existing && identity_of(log_status) == *existing) {
      return log;
    }
  }
  // A folder's walk reads regular files only, a symbolic link to one among them.
  if (folders.empty() || (exists && !S_ISREG(status.st_mode))) return std::nullopt;
  // With out.txt a link to logs/day.log, the first name lies in "." and the second in logs, so
  // both are tried.
  std::vector<std::string> names{output};
  try {
    names.push_back(replaced_file_name(output));
  } catch (const ProgramError&) {
    // A link that cannot be followed: making the output meets it and tells it.
  }
  for (const std::string& name : names) {
    if (name.back() == '/' || !matches_member_glob(member_glob, base_name_of(name))) continue;
    const std::string folder = folder_of(name);
    for (std::size_t k = 0; k < logs.size(); ++k) {
      struct stat log_status {};
      if (logs[k] == "-" || ::stat(logs[k].c_str(), &log_status) != 0 ||
          !S_ISDIR(log_status.st_mode)) {
        continue;
      }
      // Folders are tried one at a time, so that the log argument to return is known; the first in
      // argument order wins.
      if (lies_in(folder, {identity_of(log_status)})) return logs[k];
    }
  }
  return std::nullopt;
}

}  // namespace lwt
