#include "io/state_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/error.hpp"
#include "io/replacement_file.hpp"

namespace lwt {
namespace {

constexpr std::string_view state_magic = "LWTSTATE";
constexpr std::uint32_t state_version = 1;
// Magic, version, count of logs; checksum at the end.
constexpr std::size_t header_bytes = 8 + 4 + 8;
constexpr std::size_t checksum_bytes = 8;

void put_u64(std::string& out, std::uint64_t value) {
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<char>(value >> (8 * k)));
}

void put_u32(std::string& out, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(value >> (8 * k)));
}

void put_text(std::string& out, std::string_view text) {
  put_u64(out, text.size());
  out.append(text);
}

std::uint64_t get_u64(std::string_view bytes) {
  std::uint64_t value = 0;
  for (int k = 0; k < 8; ++k) {
    value |= std::uint64_t{static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)])}
             << (8 * k);
  }
  return value;
}

// A checksum of the bytes, eight at a time (a state file of a large log is megabytes long):
// each word mixed as splitmix64 mixes, the length and the last bytes included.
std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t hash = 0x4C57545354415445u ^ bytes.size();
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
    hash *= 0x94D049BB133111EBu;
    hash ^= hash >> 29;
  };
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    mix(word);
  }
  std::uint64_t last = 0;
  for (std::size_t k = at; k < bytes.size(); ++k) {
    last |= std::uint64_t{static_cast<unsigned char>(bytes[k])} << (8 * (k - at));
  }
  mix(last);
  return hash;
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool good() const { return good_; }
  bool at_end() const { return bytes_.empty(); }
  std::uint64_t u64() {
    const std::string_view taken = take(8);
    return good_ ? get_u64(taken) : 0;
  }
  std::string text(std::size_t most) {
    const std::uint64_t length = u64();
    if (length > most || length > bytes_.size()) good_ = false;
    return std::string(take(good_ ? static_cast<std::size_t>(length) : 0));
  }

 private:
  std::string_view take(std::size_t length) {
    if (!good_ || length > bytes_.size()) {
      good_ = false;
      return {};
    }
    const std::string_view taken = bytes_.substr(0, length);
    bytes_.remove_prefix(length);
    return taken;
  }
  std::string_view bytes_;
  bool good_ = true;
};

StateContents unreadable(std::string reason) {
  StateContents contents;
  contents.status = StateContents::Status::unreadable;
  contents.reason = std::move(reason);
  return contents;
}

}  // namespace

std::string format_state(const std::vector<LogState>& logs) {
  std::size_t size = header_bytes + checksum_bytes;
  for (const LogState& log : logs) {
    size += 10 * 8 + log.name.size() + log.head.size() + log.tail.size() + log.tally.size();
  }
  std::string out;
  out.reserve(size);
  out.append(state_magic);
  put_u32(out, state_version);
  put_u64(out, logs.size());
  for (const LogState& log : logs) {
    put_text(out, log.name);
    put_u64(out, static_cast<std::uint64_t>(log.identity.device));
    put_u64(out, static_cast<std::uint64_t>(log.identity.inode));
    put_u64(out, log.length);
    put_text(out, log.head);
    put_text(out, log.tail);
    put_u64(out, static_cast<std::uint64_t>(log.since));
    put_u64(out, static_cast<std::uint64_t>(log.until));
    put_text(out, log.tally);
  }
  put_u64(out, checksum(out));
  return out;
}

StateContents parse_state(std::string_view bytes) {
  if (bytes.size() < state_magic.size() || bytes.substr(0, state_magic.size()) != state_magic) {
    return unreadable("not a state file of this program");
  }
  if (bytes.size() < header_bytes + checksum_bytes) return unreadable("damaged");
  std::uint32_t version = 0;
  for (int k = 0; k < 4; ++k) {
    version |= std::uint32_t{static_cast<unsigned char>(bytes[8 + static_cast<std::size_t>(k)])}
               << (8 * k);
  }
  if (version != state_version) {
    return unreadable(version > state_version ? "of a newer version of this program"
                                              : "of another version of this program");
  }
  const std::string_view body = bytes.substr(0, bytes.size() - checksum_bytes);
  if (get_u64(bytes.substr(body.size())) != checksum(body)) return unreadable("damaged");

  Reader in(body.substr(state_magic.size() + 4));
  const std::uint64_t count = in.u64();
  StateContents contents;
  contents.status = StateContents::Status::read;
  for (std::uint64_t k = 0; k < count && in.good(); ++k) {
    LogState log;
    log.name = in.text(body.size());
    log.identity.device = static_cast<dev_t>(in.u64());
    log.identity.inode = static_cast<ino_t>(in.u64());
    log.length = in.u64();
    log.head = in.text(state_check_bytes);
    log.tail = in.text(state_check_bytes);
    log.since = static_cast<std::int64_t>(in.u64());
    log.until = static_cast<std::int64_t>(in.u64());
    log.tally = in.text(body.size());
    if (log.head.size() > log.length || log.tail.size() > log.length) return unreadable("damaged");
    contents.logs.push_back(std::move(log));
  }
  if (!in.good() || !in.at_end()) return unreadable("damaged");
  return contents;
}

std::string state_lock_name(const std::string& state) {
  return state + ".lock";
}

StateLock::StateLock(const std::string& state) {
  check_file_name(state);
  fd_ = UniqueFd(
      ::open(state_lock_name(state).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
  if (fd_.get() < 0) raise_last_errno();
  int locked = 0;
  do {
    locked = ::flock(fd_.get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) raise_last_errno();
}

StateLock::~StateLock() {
  // Closing the descriptor lets the lock go.
}

StateContents read_state_file(const std::string& state) {
  check_file_name(state);
  UniqueFd fd(::open(state.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT) return StateContents{};
    raise_last_errno();
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) raise_last_errno();
  if (!S_ISREG(status.st_mode)) return unreadable("not a regular file");
  // Read at once into a string of the file's size (and more, should it have grown).
  std::string bytes(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == bytes.size()) bytes.resize(2 * bytes.size());
    const ssize_t got = ::read(fd.get(), bytes.data() + length, bytes.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raise_last_errno();
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  bytes.resize(length);
  return parse_state(bytes);
}

void write_state_file(const std::string& state, std::string_view bytes) {
  ReplacementFile file(state, ReplacementFile::Temporary::unnamed_where_possible);
  file.write(bytes);
  // Not flushed to the disk: the state only saves reading. One that a crash leaves cut or empty
  // fails its checksum, and its logs are read whole.
  file.commit(false);
}

}  // namespace lwt
