#include "io/log_inputs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/cp437.hpp"
#include "base/utf8.hpp"
#include "io/archive_records.hpp"
#include "io/memory_records.hpp"
#include "io/record_file.hpp"
#include "io/signal_watch.hpp"
#include "io/written_files.hpp"

namespace lwt {

namespace {

std::string errno_text(int errno_value) {
  return std::generic_category().message(errno_value);
}

std::string decode_part(std::string_view part) {
  if (is_valid_utf8(part)) return std::string(part);
  std::string text;
  for (const char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      text += cp437_utf8(byte);
    }
  }
  return text;
}

std::string base_name(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool ends_with_without_case(std::string_view name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - suffix.size());
  return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(a) == b;
  });
}

// The name of a lone compressed stream's content: its own name without the suffixes that
// name its compression.
std::string without_compression_suffixes(std::string name) {
  static constexpr std::string_view suffixes[] = {".gz",   ".z",   ".bz2",  ".bz", ".xz",
                                                  ".lzma", ".zst", ".zstd", ".lz"};
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const std::string_view suffix : suffixes) {
      if (ends_with_without_case(name, suffix)) {
        name.resize(name.size() - suffix.size());
        stripped = true;
        break;
      }
    }
  }
  return name;
}

std::string joined_path(const std::string& folder, const std::string& entry) {
  if (!folder.empty() && folder.back() == '/') return folder + entry;
  return folder + "/" + entry;
}

// Bytes of a member expanded between two looks at the run's signals: some 20 ms.
constexpr std::uint64_t signal_check_bytes = std::uint64_t{16} << 20;

// Takes the signals that have arrived: an ending one raises EndingSignal.
void check_signals(SignalWatch* signals) {
  if (signals == nullptr) return;
  pollfd waiting{signals->fd(), POLLIN, 0};
  if (::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0) signals->check();
}

std::string bomb_text(std::uint64_t max_member_size) {
  return "an archive bomb: it expands past --max-member-size (" + std::to_string(max_member_size) +
         " bytes)";
}

// Reads a descriptor into the Expansion up to its end, or until it would pass max_size (then
// false). Each read waits first for the input or an ending signal: the signals are held back,
// so a read that blocked in the system would hold an interrupted run up for as long as its
// writer stays silent.
bool read_whole(int fd, Expansion& into, std::uint64_t max_size, SignalWatch* signals) {
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    while (wait_for(signals, fd, POLLIN, -1) == 0) {
    }
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      throw std::system_error(errno, std::generic_category());
    }
    if (into.size() + static_cast<std::uint64_t>(got) > max_size) return false;
    into.append(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

LogItem log_item(std::string name, ExpandedBytes bytes) {
  LogItem item;
  item.name = std::move(name);
  item.size = bytes.size();
  item.open = [bytes = std::move(bytes)] { return bytes.open_records(); };
  return item;
}

// A plain log where it lies: each source reads through a duplicate of the descriptor opened
// when the log was found, and counts the records the file held then.
LogItem file_item(std::string name, std::shared_ptr<const UniqueFd> fd, std::uint64_t size) {
  LogItem item;
  item.name = std::move(name);
  item.size = size;
  item.plain_file = fd;
  item.open = [fd = std::move(fd), size]() -> std::unique_ptr<RecordSource> {
    UniqueFd copy(::fcntl(fd->get(), F_DUPFD_CLOEXEC, 0));
    if (copy.get() < 0) raise_last_errno();
    auto records = std::make_unique<RecordFile>();
    records->open(std::move(copy), size);
    return records;
  };
  return item;
}

}  // namespace

std::string decode_name(std::string_view bytes) {
  std::string text;
  for (;;) {
    const std::size_t slash = bytes.find('/');
    text += decode_part(bytes.substr(0, slash));
    if (slash == std::string_view::npos) return text;
    text.push_back('/');
    bytes.remove_prefix(slash + 1);
  }
}

std::string escape_controls(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto code = static_cast<unsigned char>(text[i]);
    // A C1 control is U+0080..U+009F: 0xC2 then 0x80..0x9F.
    const bool c1 = code == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1) code = static_cast<unsigned char>(text[++i]);
    // U+202A..U+202E and U+2028, U+2029 are 0xE2 0x80 then 0xA8..0xAE; U+2066..U+2069 are
    // 0xE2 0x81 then 0xA6..0xA9.
    const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
    const bool mark = code == 0xE2 && i + 2 < text.size() &&
                      ((text[i + 1] == '\x80' && third >= 0xA8 && third <= 0xAE) ||
                       (text[i + 1] == '\x81' && third >= 0xA6 && third <= 0xA9));
    if (mark) {
      const unsigned low = (text[i + 1] == '\x80' ? 0x00 : 0x40) + (third - 0x80);
      escaped += "\\u20";
      escaped.push_back(hex[low >> 4]);
      escaped.push_back(hex[low & 0x0F]);
      i += 2;
    } else if (code < 0x20 || code == 0x7F || c1) {
      escaped += "\\u00";
      escaped.push_back(hex[code >> 4]);
      escaped.push_back(hex[code & 0x0F]);
    } else {
      escaped.push_back(text[i]);
    }
  }
  return escaped;
}

bool matches_member_glob(const std::string& glob, const std::string& base_name) {
  return ::fnmatch(glob.c_str(), base_name.c_str(), FNM_CASEFOLD) == 0;
}

struct LogInputs::DirectoryFrame {
  struct Entry {
    std::string name;  // bytes
    bool directory = false;
  };
  std::string path;  // bytes, as given
  struct stat status {};
  std::vector<Entry> entries;
  std::size_t next = 0;
};

struct LogInputs::ArchiveFrame {
  ArchiveFrame(std::string shown_name, std::string own_base_name, bool named_here)
      : name(std::move(shown_name)), base_name(std::move(own_base_name)), named(named_here) {}

  std::unique_ptr<ArchiveReader> reader;
  std::string name;       // as shown
  std::string base_name;  // bytes of the archive's own base name, to match a lone stream by
  bool named = false;     // named on the command line (or `-`): a lone stream is always read
  // What the archive was read from, for a stream that turns out plain after all.
  std::shared_ptr<const UniqueFd> file;
  std::uint64_t file_size = 0;
  ExpandedBytes bytes;
  std::size_t members = 0;  // headers read so far
};

LogInputs::LogInputs(std::vector<std::string> arguments, InputSettings settings)
    : arguments_(std::move(arguments)), settings_(std::move(settings)) {}

LogInputs::~LogInputs() = default;

std::optional<LogItem> LogInputs::next() {
  for (;;) {
    if (!ready_.empty()) {
      LogItem item = std::move(ready_.front());
      ready_.pop_front();
      return item;
    }
    if (!frames_.empty()) {
      Frame& top = frames_.back();
      if (auto* directory = std::get_if<std::unique_ptr<DirectoryFrame>>(&top)) {
        step_directory(**directory);
      } else {
        step_archive(*std::get<std::unique_ptr<ArchiveFrame>>(top));
      }
      continue;
    }
    if (argument_open_) {
      // A folder or an archive that gave nothing at all.
      argument_open_ = false;
      if (items_of_argument_ == 0) {
        add_failure(argument_name_, "no member matching " + decode_name(settings_.member_glob));
      }
      continue;
    }
    if (next_argument_ == arguments_.size()) return std::nullopt;
    start_argument(arguments_[next_argument_++]);
  }
}

void LogInputs::add(LogItem item) {
  ++items_of_argument_;
  ready_.push_back(std::move(item));
}

void LogInputs::add_failure(const std::string& name, const std::string& reason) {
  LogItem item;
  item.name = name;
  item.failure = reason;
  add(std::move(item));
}

int LogInputs::archive_depth() const {
  return static_cast<int>(std::count_if(frames_.begin(), frames_.end(), [](const Frame& frame) {
    return std::holds_alternative<std::unique_ptr<ArchiveFrame>>(frame);
  }));
}

void LogInputs::start_argument(const std::string& argument) {
  argument_open_ = true;
  items_of_argument_ = 0;
  argument_name_ = decode_name(argument);
  if (argument == "-") {
    read_standard_input(argument_name_);
    return;
  }
  struct stat status {};
  if (::stat(argument.c_str(), &status) != 0) {
    add_failure(argument_name_, errno_text(errno));
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    open_directory(argument, argument_name_);
    return;
  }
  if (!S_ISREG(status.st_mode)) {
    // A FIFO or a device named on the command line is read like standard input (a process
    // substitution, /dev/stdin), waiting for its writer as the user named it. It is opened
    // without waiting and the wait is the first read's, which an ending signal wakes: a FIFO
    // opened that way shows no end until a writer has come and gone.
    UniqueFd fd(::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
      add_failure(argument_name_, errno_text(errno));
      return;
    }
    read_stream(fd.get(), argument_name_);
    return;
  }
  open_file(argument, argument_name_, true);
}

void LogInputs::open_file(const std::string& path, const std::string& name, bool named) {
  // Without waiting: a FIFO put in the file's place since it was looked at cannot hold the
  // run up.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    add_failure(name, errno_text(errno));
    return;
  }
  take_file(std::move(fd), path, name, named);
}

void LogInputs::read_standard_input(const std::string& name) {
  const int input = settings_.standard_input;
  struct stat status {};
  // Standard input redirected from a file at its start: read where it lies, as a named file.
  if (::fstat(input, &status) == 0 && S_ISREG(status.st_mode) && ::lseek(input, 0, SEEK_CUR) == 0) {
    UniqueFd copy(::fcntl(input, F_DUPFD_CLOEXEC, 0));
    if (copy.get() >= 0) {
      take_file(std::move(copy), name, name, true);
      // Standard input is read whole every time, whatever it is redirected from.
      if (!ready_.empty() && ready_.back().name == name) ready_.back().plain_file.reset();
      return;
    }
  }
  read_stream(input, name);
}

void LogInputs::read_stream(int fd, const std::string& name) {
  ExpandedBytes bytes;
  std::string head;
  try {
    Expansion expansion(settings_.memory_limit, settings_.temporary_folder);
    if (!read_whole(fd, expansion, settings_.max_member_size, settings_.signals)) {
      add_failure(name, bomb_text(settings_.max_member_size));
      return;
    }
    head = std::string(expansion.head());
    bytes = expansion.finish();
  } catch (const std::system_error& error) {
    add_failure(name, errno_text(error.code().value()));
    return;
  } catch (const std::bad_alloc&) {
    add_failure(name, not_enough_memory);
    return;
  } catch (const TemporaryFolderFull& full) {
    add_failure(name, full.what());
    return;
  }
  if (!is_compressed_or_archive(head)) {
    add(log_item(name, std::move(bytes)));
    return;
  }
  auto frame = std::make_unique<ArchiveFrame>(name, base_name(name), true);
  frame->bytes = std::move(bytes);
  push_archive(std::move(frame));
}

void LogInputs::take_file(UniqueFd opened, const std::string& path, const std::string& name,
                          bool named) {
  auto fd = std::make_shared<UniqueFd>(std::move(opened));
  struct stat status {};
  if (::fstat(fd->get(), &status) != 0) {
    add_failure(name, errno_text(errno));
    return;
  }
  if (!S_ISREG(status.st_mode)) return;  // replaced by something else since the walk saw it
  if (settings_.written != nullptr && settings_.written->holds_file(status)) return;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  char head[Expansion::head_length];
  ssize_t got = 0;
  do {
    got = ::pread(fd->get(), head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    add_failure(name, errno_text(errno));
    return;
  }
  if (!is_compressed_or_archive(std::string_view(head, static_cast<std::size_t>(got)))) {
    if (named || matches_member_glob(settings_.member_glob, base_name(path))) {
      add(file_item(name, std::move(fd), size));
    }
    return;
  }
  auto frame = std::make_unique<ArchiveFrame>(name, base_name(path), named);
  frame->file = std::move(fd);
  frame->file_size = size;
  push_archive(std::move(frame));
}

void LogInputs::push_archive(std::unique_ptr<ArchiveFrame> frame) {
  if (archive_depth() >= max_nesting) {
    add_failure(frame->name, "archives nested more than " + std::to_string(max_nesting) + " deep");
    return;
  }
  try {
    frame->reader = frame->file ? std::make_unique<ArchiveReader>(frame->file)
                                : std::make_unique<ArchiveReader>(frame->bytes);
  } catch (const ArchiveFault& fault) {
    add_failure(frame->name, fault.what());
    return;
  }
  frames_.emplace_back(std::move(frame));
}

void LogInputs::open_directory(const std::string& path, const std::string& name) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) {
    add_failure(name, errno_text(errno));
    return;
  }
  auto frame = std::make_unique<DirectoryFrame>();
  frame->path = path;
  ::fstat(::dirfd(folder), &frame->status);
  // Each entry's kind is known before the sort: a folder sorts as its name and a slash, so that
  // the walk gives its members in byte order of their full paths ("a.txt" before "a/b").
  std::vector<std::pair<std::string, DirectoryFrame::Entry>> keyed;
  int read_errno = 0;
  for (;;) {
    // readdir tells its failure only through errno.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      read_errno = errno;
      break;
    }
    const std::string entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat status {};
      // A link is followed to see what it names: a regular file is read, nothing else is.
      const int flags = type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
      if (::fstatat(::dirfd(folder), entry->d_name, &status, flags) != 0) continue;
      if (S_ISREG(status.st_mode)) {
        type = DT_REG;
      } else if (S_ISDIR(status.st_mode) && type == DT_UNKNOWN) {
        type = DT_DIR;
      } else {
        continue;
      }
    }
    if (type != DT_REG && type != DT_DIR) continue;
    const bool is_directory = type == DT_DIR;
    keyed.push_back({is_directory ? entry_name + "/" : entry_name, {entry_name, is_directory}});
  }
  ::closedir(folder);
  if (read_errno != 0) {
    add_failure(name, errno_text(read_errno));
    return;
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [key, entry] : keyed) frame->entries.push_back(std::move(entry));
  frames_.emplace_back(std::move(frame));
}

void LogInputs::step_directory(DirectoryFrame& frame) {
  if (frame.next == frame.entries.size()) {
    frames_.pop_back();
    return;
  }
  const DirectoryFrame::Entry& entry = frame.entries[frame.next++];
  if (settings_.written != nullptr && settings_.written->holds_name(frame.status, entry.name)) {
    return;
  }
  const std::string path = joined_path(frame.path, entry.name);
  const std::string name = decode_name(path);
  if (entry.directory) {
    open_directory(path, name);
    return;
  }
  open_file(path, name, false);
}

void LogInputs::pass_over_member(ArchiveFrame& frame, const ArchiveMember& member,
                                 const std::string& why_not) {
  // Passing over the rest of a compressed member means expanding it all.
  if (member.lone_stream) {
    frames_.pop_back();
  } else if (!frame.reader->skips_cheaply()) {
    add_failure(frame.name, why_not);
    frames_.pop_back();
  }
}

bool LogInputs::take_member(ArchiveFrame& frame, ArchiveMember& member) {
  ArchiveReader& reader = *frame.reader;
  try {
    if (!reader.next_member(member)) {
      if (frame.members == 0 && reader.compressed_tar()) {
        // Read again as one compressed stream (a log that begins with empty records).
        frame.reader =
            frame.file ? std::make_unique<ArchiveReader>(frame.file, ArchiveKinds::lone_stream)
                       : std::make_unique<ArchiveReader>(frame.bytes, ArchiveKinds::lone_stream);
        frame.members = 1;
        return false;
      }
      frames_.pop_back();
      return false;
    }
    ++frame.members;
  } catch (const ArchiveFault& fault) {
    add_failure(frame.name, fault.what());
    frames_.pop_back();
    return false;
  }
  if (member.lone_stream && reader.plain_after_all()) {
    // Its first bytes promised more than the stream holds: a plain log after all.
    if (frame.named || matches_member_glob(settings_.member_glob, frame.base_name)) {
      add(frame.file ? file_item(frame.name, frame.file, frame.file_size)
                     : log_item(frame.name, frame.bytes));
    }
    frames_.pop_back();
    return false;
  }
  if (member.damaged_header) {
    // Passed over to the next header that reads: the members it hid are lost, the rest read.
    add_failure(frame.name, member.fault);
    return false;
  }
  return true;
}

bool LogInputs::expand_member(ArchiveFrame& frame, const ArchiveMember& member,
                              const std::string& name, bool wanted, ExpandedBytes& bytes,
                              bool& nested) {
  ArchiveReader& reader = *frame.reader;
  try {
    Expansion expansion(settings_.memory_limit, settings_.temporary_folder);
    MemberRead read =
        reader.read_member(expansion, Expansion::head_length, settings_.max_member_size);
    nested = is_compressed_or_archive(expansion.head());
    if (!nested && !wanted) {
      // Not a log: the reader passes over the rest of it.
      if (member.lone_stream) frames_.pop_back();
      return false;
    }
    if (read == MemberRead::reached) {
      expansion.reserve(member.declared_size > 0 ? static_cast<std::uint64_t>(member.declared_size)
                                                 : member.size_hint);
    }
    // A piece at a time, with the run's signals looked at in between, as the scan does: a
    // member of gigabytes takes seconds to expand.
    while (read == MemberRead::reached) {
      check_signals(settings_.signals);
      if (settings_.on_expanding) settings_.on_expanding(expansion.size());
      read = reader.read_member(expansion, expansion.size() + signal_check_bytes,
                                settings_.max_member_size);
    }
    if (read == MemberRead::too_large) {
      add_failure(name, bomb_text(settings_.max_member_size));
      pass_over_member(frame, member, "not read past an archive bomb");
      return false;
    }
    bytes = expansion.finish();
  } catch (const TemporaryFolderFull& full) {
    add_failure(name, full.what());
    pass_over_member(frame, member, "not read past a member too large for the temporary folder");
    return false;
  } catch (const ArchiveFault& fault) {
    // Met in the member's bytes: the member is named, and the archive is not read past it.
    add_failure(name, fault.what());
    frames_.pop_back();
    return false;
  } catch (const std::system_error& error) {
    add_failure(name, errno_text(error.code().value()));
    if (member.lone_stream) frames_.pop_back();
    return false;
  } catch (const std::runtime_error& error) {
    add_failure(name, error.what());
    if (member.lone_stream) frames_.pop_back();
    return false;
  } catch (const std::bad_alloc&) {
    // The member's bytes are given back; the members after it are still read.
    add_failure(name, not_enough_memory);
    if (member.lone_stream) frames_.pop_back();
    return false;
  }
  return true;
}

void LogInputs::step_archive(ArchiveFrame& frame) {
  ArchiveMember member;
  if (!take_member(frame, member)) return;
  const std::string name =
      member.lone_stream ? frame.name : frame.name + "!" + decode_name(member.path);
  const std::string member_base =
      member.lone_stream ? without_compression_suffixes(frame.base_name) : base_name(member.path);
  const bool might_be_a_log = matches_member_glob(settings_.member_glob, member_base);
  if (member.named_like_folder) {
    if (might_be_a_log) add_failure(name, member.fault);
    return;
  }
  if (!member.fault.empty()) {
    add_failure(name, member.fault);
    return;
  }
  if (!member.hard_link_to.empty()) {
    // Its bytes are those of an earlier member, which is read under its own name.
    if (might_be_a_log) {
      add_failure(name, "a hard link to " + decode_name(member.hard_link_to) + ": skipped");
    }
    return;
  }
  if (!member.regular) return;
  const bool named_stream = member.lone_stream && frame.named;

  ExpandedBytes bytes;
  bool nested = false;
  if (!expand_member(frame, member, name, named_stream || might_be_a_log, bytes, nested)) return;
  if (!nested) {
    add(log_item(name, std::move(bytes)));
    if (member.lone_stream) frames_.pop_back();
    return;
  }
  auto inner = std::make_unique<ArchiveFrame>(
      name, member.lone_stream ? member_base : base_name(member.path), named_stream);
  inner->bytes = std::move(bytes);
  // frame may go with the pop below: nothing of it is used after this.
  if (member.lone_stream) frames_.pop_back();
  push_archive(std::move(inner));
}

}  // namespace lwt
