#pragma once
// The LOG arguments of a batch run, expanded into the logs to report, in output order and one
// at a time, so that memory stays bounded while parallel jobs read the logs already found.
//
// - A file named on the command line is always read: a plain log where it lies (through the
//   descriptor opened when it was found, with the records it held then), a compressed stream
//   or an archive (by its content, never its name) opened and searched.
// - `-` is standard input, read whole; it too may be compressed or an archive. A FIFO or a
//   device named on the command line is read the same way (a process substitution).
// - A folder is searched recursively, its members in byte order of their full paths. Only
//   regular files are read: a FIFO, a device or a socket in the walk is never opened. A
//   symbolic link to a regular file is read as that file under the link's own path; a symbolic
//   link to a folder is not followed, so a walk never loops.
// - In a folder or an archive, a member that is itself compressed or an archive is opened and
//   searched, whatever its name; a plain member is read when its base name matches the member
//   glob (case ignored: board archives come from systems where case carries no meaning). The
//   content of a lone compressed stream found in a folder or an archive is matched by the base
//   name without its compression suffixes (CALLERS.gz and CALLERS.Z are matched as CALLERS).
//   A compressed stream that holds only NUL bytes where a tar header would be (a log that
//   begins with 16 empty records) is a lone stream, not an empty tar archive.
// - Names: the path as given; a folder member is its path; an archive member is ARCHIVE!MEMBER,
//   nested ones A.zip!x.tar.gz!CALLERS; a lone compressed stream is named by its own path
//   (CALLERS.gz, A.zip!CALLERS.gz). Member names are only shown, never used as paths.
// - Failures are items too, in their place: a missing or unreadable file or folder, a folder
//   or an archive with no matching member, a corrupt or truncated archive (after the members
//   read before the fault), a member that expands past the largest member size (an archive
//   bomb), archives nested too deep.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/posix_file.hpp"
#include "io/record_source.hpp"

namespace lwt {

class SignalWatch;
class WrittenFiles;
struct ArchiveMember;
class ExpandedBytes;

// Plain members of folders and archives are read when their base name matches the member glob;
// by default, names beginning with CALLERS in any case.
inline constexpr std::string_view default_member_glob = "[Cc][Aa][Ll][Ll][Ee][Rr][Ss]*";
inline constexpr std::uint64_t default_max_member_size = std::uint64_t{64} << 30;  // 64 GiB

struct InputSettings {
  static constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

  // Matched against base names with case ignored (fnmatch with FNM_CASEFOLD).
  std::string member_glob{default_member_glob};
  // A member expanding past this goes on in an unlinked temporary file.
  std::uint64_t memory_limit = 256 * mebibyte;
  // A member expanding past this is an archive bomb: a failed log.
  std::uint64_t max_member_size = default_max_member_size;
  // Where temporary files are made; empty: $TMPDIR, else /tmp.
  std::string temporary_folder;
  // The descriptor that `-` reads.
  int standard_input = 0;
  // Wakes the waits for standard input and for a FIFO's writer; an ending signal ends them
  // (EndingSignal), and so does one that comes while a member expands. None: those waits are
  // woken by their input only.
  SignalWatch* signals = nullptr;
  // The files the run writes: a folder's walk passes over them. None: nothing is passed over.
  const WrittenFiles* written = nullptr;
  // Told the bytes of a member expanded so far, every so often while a large one expands (the
  // interactive title screen shows it); none: nobody is told.
  std::function<void(std::uint64_t)> on_expanding;
};

// The failure of a log that needs more memory than the system gives, to be read or tallied.
inline constexpr char not_enough_memory[] = "not enough memory";

// One log to report, or one that could not be read.
struct LogItem {
  // UTF-8; control characters stay in it as they are, for each output to escape in its way.
  std::string name;
  // Why the log could not be read ("No such file or directory", a short libarchive message,
  // ...), or empty.
  std::string failure;
  // Bytes of the log as it was found.
  std::uint64_t size = 0;
  // A new source over the log's records each time it is called; sources made from one item
  // can be read in parallel. Raises the program's error number when a descriptor cannot be
  // duplicated. Empty for a failure.
  std::function<std::unique_ptr<RecordSource>()> open;
  // A plain log in a file of its own (named, or found in a folder; not standard input, nor an
  // archive's member or a compressed stream): the descriptor opened when it was found.
  std::shared_ptr<const UniqueFd> plain_file;

  bool failed() const { return !failure.empty(); }
};

// A name held as bytes as text: each part between slashes as it is where it is valid UTF-8,
// else decoded as code page 437 (old zip archives hold CP437 names). Bytes below 0x80 stay as
// they are, control codes included.
std::string decode_name(std::string_view bytes);

// A text for standard error: C0 control characters, DEL and the C1 control characters become
// \u00XX, so that no name can drive the terminal, and the characters that turn the direction
// of the text or break its line (U+202A..U+202E, U+2066..U+2069, U+2028, U+2029) become
// \u20XX, so that no name can make a message read as another one.
std::string escape_controls(std::string_view text);

// Whether a base name matches a member glob, case ignored.
bool matches_member_glob(const std::string& glob, const std::string& base_name);

class LogInputs {
 public:
  static constexpr int max_nesting = 16;  // archives within archives

  LogInputs(std::vector<std::string> arguments, InputSettings settings);
  ~LogInputs();
  LogInputs(const LogInputs&) = delete;
  LogInputs& operator=(const LogInputs&) = delete;

  // The next log or failure, in output order; nothing after the last.
  std::optional<LogItem> next();

 private:
  struct DirectoryFrame;
  struct ArchiveFrame;
  using Frame = std::variant<std::unique_ptr<DirectoryFrame>, std::unique_ptr<ArchiveFrame>>;

  void start_argument(const std::string& argument);
  void read_standard_input(const std::string& name);
  void read_stream(int fd, const std::string& name);
  void step_directory(DirectoryFrame& frame);
  void step_archive(ArchiveFrame& frame);
  // The archive's next member, or false when the step ends there (the archive ended, failed,
  // or gave a plain log or a failure in its place).
  bool take_member(ArchiveFrame& frame, ArchiveMember& member);
  // The member's bytes expanded, and whether they are themselves compressed or an archive;
  // false when the step ends there (a failure said, or not a log when not wanted). frame may
  // be gone then.
  bool expand_member(ArchiveFrame& frame, const ArchiveMember& member, const std::string& name,
                     bool wanted, ExpandedBytes& bytes, bool& nested);
  void open_directory(const std::string& path, const std::string& name);
  void open_file(const std::string& path, const std::string& name, bool named);
  // A regular file, open: a plain log, or an archive or compressed stream to search.
  void take_file(UniqueFd fd, const std::string& path, const std::string& name, bool named);
  void push_archive(std::unique_ptr<ArchiveFrame> frame);
  // After a member that was not read whole: the archive goes on past it where that is cheap;
  // else it ends, with why_not.
  void pass_over_member(ArchiveFrame& frame, const ArchiveMember& member,
                        const std::string& why_not);
  void add_failure(const std::string& name, const std::string& reason);
  void add(LogItem item);
  int archive_depth() const;

  std::vector<std::string> arguments_;
  InputSettings settings_;
  std::size_t next_argument_ = 0;
  bool argument_open_ = false;
  std::size_t items_of_argument_ = 0;
  std::string argument_name_;
  std::vector<Frame> frames_;
  std::deque<LogItem> ready_;
};

}  // namespace lwt
