#include "io/replacement_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>

#include "base/error.hpp"
#include "base/os_errors.hpp"

namespace lwt {

namespace {

// As many links as the system itself follows before it gives up on a name.
constexpr int most_links_followed = 40;
constexpr int most_names_tried = 100;
constexpr std::size_t random_characters = 6;
constexpr std::string_view name_characters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string link_text(const std::string& link) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
    if (length < 0) raise_last_errno();
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// The name with its last part followed through symbolic links to the file they name (which
// need not exist yet). Folders on the way are left to the system, which takes them the same way
// for the temporary file and for the rename.
std::string followed_links(const std::string& name) {
  std::string current = name;
  for (int followed = 0; followed <= most_links_followed; ++followed) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::string text = link_text(current);
    const std::size_t slash = current.rfind('/');
    // A relative link is taken from the folder that holds it.
    if (!text.empty() && text.front() != '/' && slash != std::string::npos) {
      text.insert(0, current, 0, slash + 1);
    }
    current = std::move(text);
  }
  raise_errno(ELOOP);
}

std::string folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

// Six characters for a temporary name; an unpredictable name is not needed for safety (the
// file is made with O_EXCL), only to make a clash with another writer unlikely.
std::string random_suffix() {
  std::array<unsigned char, random_characters> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) !=
      static_cast<ssize_t>(bytes.size())) {
    auto mix =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(::getpid()) << 16);
    for (unsigned char& byte : bytes) {
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string suffix(1, '.');
  for (const unsigned char byte : bytes) suffix += name_characters[byte % name_characters.size()];
  return suffix;
}

// The failures that mean no new file can be made in the folder, while the file itself may
// still be written where it stands.
bool no_room_beside(int errno_value) {
  return errno_value == EACCES || errno_value == EPERM || errno_value == ENAMETOOLONG;
}

}  // namespace

std::string replaced_file_name(const std::string& name) {
  return followed_links(name);
}

ReplacementFile::ReplacementFile(const std::string& name, Temporary temporary) {
  make(name, false, temporary);
}

std::optional<ReplacementFile> ReplacementFile::where_possible(const std::string& name) {
  ReplacementFile file;
  if (!file.make(name, true, Temporary::named)) return std::nullopt;
  return std::optional<ReplacementFile>(std::move(file));
}

bool ReplacementFile::is_temporary_of(std::string_view base_name, std::string_view entry_name) {
  return entry_name.size() == base_name.size() + random_characters + 1 &&
         entry_name.starts_with(base_name) && entry_name[base_name.size()] == '.' &&
         entry_name.substr(base_name.size() + 1).find_first_not_of(name_characters) ==
             std::string_view::npos;
}

bool ReplacementFile::make(const std::string& name, bool may_give_up, Temporary temporary) {
  check_file_name(name);
  target_ = followed_links(name);

  struct stat status {};
  const bool exists = ::stat(target_.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) raise_last_errno();
  if (exists) {
    // A folder, a device or a FIFO is not a file that a rename may replace.
    if (!S_ISREG(status.st_mode)) raise_error(error_code::path_file_access_error);
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) raise_last_errno();
  }

  if (temporary == Temporary::unnamed_where_possible) {
    // O_RDWR: should the system not link it in at the end, its bytes are read back into a
    // named one.
    UniqueFd fd(::open(folder_of(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (fd.get() >= 0) {
      fd_ = std::move(fd);
      unnamed_ = true;
      pending_ = true;
    }
    // Any failure: the named temporary file below meets it again and tells it.
  }
  if (!pending_ && !make_named(may_give_up)) return false;
  if (exists && ::fchmod(fd_.get(), status.st_mode & 0777) != 0) {
    const int failure = errno;
    discard();
    raise_errno(failure);
  }
  return true;
}

bool ReplacementFile::make_named(bool may_give_up) {
  for (int tried = 0;; ++tried) {
    std::string temporary = target_ + random_suffix();
    // 0666: the system takes the umask off, as for any file the program creates.
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() >= 0) {
      fd_ = std::move(fd);
      temporary_ = std::move(temporary);
      pending_ = true;
      return true;
    }
    if (errno == EEXIST && tried < most_names_tried) continue;
    if (may_give_up && no_room_beside(errno)) return false;
    raise_last_errno();
  }
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(std::move(other.fd_)),
      pending_(std::exchange(other.pending_, false)),
      unnamed_(std::exchange(other.unnamed_, false)) {}

ReplacementFile::~ReplacementFile() {
  discard();
}

void ReplacementFile::write(std::string_view bytes) {
  write_all(fd_.get(), bytes);
}

void ReplacementFile::name_unnamed() {
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd_.get());
  for (int tried = 0;; ++tried) {
    std::string temporary = target_ + random_suffix();
    int linked =
        ::linkat(AT_FDCWD, by_descriptor.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc the descriptor itself may be linked (a privilege not every process has).
    if (linked != 0 && errno == ENOENT) {
      linked = ::linkat(fd_.get(), "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH);
    }
    if (linked == 0) {
      temporary_ = std::move(temporary);
      unnamed_ = false;
      return;
    }
    if (errno == EEXIST && tried < most_names_tried) continue;
    break;
  }
  // Not linked: the bytes go into a named temporary file.
  UniqueFd unnamed = std::move(fd_);
  pending_ = false;
  unnamed_ = false;
  make_named(false);
  std::string block(1 << 16, '\0');
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(unnamed.get(), block.data(), block.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raise_last_errno();
    if (got == 0) break;
    write_all(fd_.get(), std::string_view(block.data(), static_cast<std::size_t>(got)));
    at += got;
  }
  struct stat status {};
  if (::fstat(unnamed.get(), &status) != 0 || ::fchmod(fd_.get(), status.st_mode & 0777) != 0) {
    raise_last_errno();
  }
  if (::fsync(fd_.get()) != 0) raise_last_errno();
}

void ReplacementFile::commit(bool flush_to_disk) {
  if (flush_to_disk && ::fsync(fd_.get()) != 0) raise_last_errno();
  if (unnamed_) name_unnamed();
  close_checked(fd_);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) raise_last_errno();
  pending_ = false;
}

void ReplacementFile::discard() {
  if (!pending_) return;
  pending_ = false;
  fd_.reset();
  if (!unnamed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  unnamed_ = false;
}

}  // namespace lwt
