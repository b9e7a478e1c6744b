/*
 * Keeps what a run learned about each log between runs, in a state file and an addends file beside
 * it. The state file holds one checksummed entry per log, and each entry points by offset, length
 * and checksum into the addends file. A run takes StateLock, reads the state and the addends it
 * wants, and hands both back to write_state_file. That writes addends first and the state last, so
 * a state file in place never counts on bytes still to be written. Damage to either file shows in
 * a checksum and is reported as an unreadable state or as absent addends, not raised as an error.
 */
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
// Goes up whenever the order or width of the fields in format_state changes, as parse_state reads
// them by position alone.
constexpr std::uint32_t state_version = 2;
// Magic, version, the addends file's bytes, count of logs; checksum at the end.
constexpr std::size_t header_bytes = 8 + 4 + 8 + 8;
// The addends file is written anew when the bytes no entry refers to pass those referred to by
// this many (and the entries' own).
constexpr std::uint64_t spare_addends_bytes = std::uint64_t{1} << 20;
constexpr std::size_t checksum_bytes = 8;

// Low byte first whatever the machine: 258 becomes the bytes 2, 1 and six zeros. get_u64 reads the
// same order back.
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
    // The cast to unsigned char matters where char is signed: a byte 0xFF would otherwise widen to
    // all ones and overwrite the higher bytes of the value.
    value |= std::uint64_t{static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)])}
             << (8 * k);
  }
  return value;
}

// Declared ahead because checksum() needs it; the body stands in the second unnamed namespace,
// which is the same one within this source file.
std::uint64_t mixed_words(std::string_view bytes, std::uint64_t first);

// The state file's checksum: as the addends' (below), from its own start.
std::uint64_t checksum(std::string_view bytes) {
  // The size goes into the start because the last word is padded with zeros: "a" and "a" followed
  // by a zero byte have the same mixes and differ only by their length.
  return (0x4C57545354415445u ^ bytes.size()) + mixed_words(bytes, 0);
}

// Writes all of bytes or raises: a short write goes on from where it stopped. pwrite leaves the
// descriptor's own position alone.
void write_at(int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) raise_last_errno();
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
}

// Takes fields off the front of the bytes. The first field that does not fit clears good_ for the
// rest: later numbers come back as 0 and texts as empty, so a caller may read a whole entry and
// ask good() once afterwards.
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
    // The length comes from the file, so it is held against both the caller's limit and the bytes
    // left before anything is copied.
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

// A result without logs: write_state_file then carries no entry over and builds the addends file
// anew.
StateContents unreadable(std::string reason) {
  StateContents contents;
  contents.status = StateContents::Status::unreadable;
  contents.reason = std::move(reason);
  return contents;
}

}  // namespace

// The order of the fields here is the format, and parse_state must follow it step by step. The
// checksum is added last and covers every byte before it, magic and version included.
std::string format_state(const std::vector<LogState>& logs, std::uint64_t addends_bytes) {
  std::size_t size = header_bytes + checksum_bytes;
  for (const LogState& log : logs) {
    size += 13 * 8 + log.name.size() + log.head.size() + log.tail.size() + log.tally.size();
  }
  std::string out;
  out.reserve(size);
  out.append(state_magic);
  put_u32(out, state_version);
  put_u64(out, addends_bytes);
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
    put_u64(out, log.addends_offset);
    put_u64(out, log.addends_length);
    put_u64(out, log.addends_checksum);
  }
  put_u64(out, checksum(out));
  return out;
}

StateContents parse_state(std::string_view bytes) {
  if (bytes.size() < state_magic.size() || bytes.substr(0, state_magic.size()) != state_magic) {
    return unreadable("not a state file of this program");
  }
  // At least 28 bytes of header and 8 of checksum, so the fixed positions read below exist even in
  // a file cut short.
  if (bytes.size() < header_bytes + checksum_bytes) return unreadable("damaged");
  std::uint32_t version = 0;
  for (int k = 0; k < 4; ++k) {
    version |= std::uint32_t{static_cast<unsigned char>(bytes[8 + static_cast<std::size_t>(k)])}
               << (8 * k);
  }
  // Looked at before the checksum, so that a file of another version is named as such and not
  // called damaged.
  if (version != state_version) {
    return unreadable(version > state_version ? "of a newer version of this program"
                                              : "of another version of this program");
  }
  const std::string_view body = bytes.substr(0, bytes.size() - checksum_bytes);
  if (get_u64(bytes.substr(body.size())) != checksum(body)) return unreadable("damaged");

  Reader in(body.substr(state_magic.size() + 4));
  StateContents contents;
  contents.status = StateContents::Status::read;
  contents.addends_bytes = in.u64();
  const std::uint64_t count = in.u64();
  // The count is not used to reserve memory, and a failed read ends the loop, so a count larger
  // than the entries present costs nothing.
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
    log.addends_offset = in.u64();
    log.addends_length = in.u64();
    log.addends_checksum = in.u64();
    if (log.head.size() > log.length || log.tail.size() > log.length) return unreadable("damaged");
    // Compared by subtraction because offset + length could wrap around. With 100 bytes of addends
    // and an offset of 60, a length of 40 passes and 41 is damage.
    if (log.addends_offset > contents.addends_bytes ||
        log.addends_length > contents.addends_bytes - log.addends_offset) {
      return unreadable("damaged");
    }
    contents.logs.push_back(std::move(log));
  }
  // Bytes left over are damage as much as missing ones: the count and the entries must use up the
  // body exactly.
  if (!in.good() || !in.at_end()) return unreadable("damaged");
  return contents;
}

std::string state_lock_name(const std::string& state) {
  return state + ".lock";
}

std::string state_addends_name(const std::string& state) {
  return state + ".addends";
}

namespace {

constexpr std::uint64_t addends_start = 0x4C57544144444E44u;
// Added once per word, so equal words at different places get different mixes. The mixes are only
// summed, and without this two words could change places unnoticed.
constexpr std::uint64_t word_place = 0x9E3779B97F4A7C15u;

// The mixes of the words of bytes that begin at word `first`, the last one padded (there is
// always one such word).
std::uint64_t mixed_words(std::string_view bytes, std::uint64_t first) {
  const auto mix = [](std::uint64_t word) {
    word = (word ^ (word >> 30)) * 0xBF58476D1CE4E5B9u;
    word = (word ^ (word >> 27)) * 0x94D049BB133111EBu;
    return word ^ (word >> 31);
  };
  std::uint64_t sum = 0;
  std::size_t at = 0;
  std::uint64_t place = first * word_place;
  for (; at + 8 <= bytes.size(); at += 8, place += word_place) {
    std::uint64_t word;
    // Copied, not read through a cast pointer, since the bytes may begin at any address.
    std::memcpy(&word, bytes.data() + at, sizeof word);
    sum += mix(word + place);
  }
  std::uint64_t last = 0;
  for (std::size_t k = at; k < bytes.size(); ++k) {
    last |= std::uint64_t{static_cast<unsigned char>(bytes[k])} << (8 * (k - at));
  }
  return sum + mix(last + place);
}

}  // namespace

// Each word of eight bytes mixed with its place on its own, and the mixes added: a log's
// addends are megabytes, no word waits for the one before it, and appended bytes change only
// the mixes of the words they fall into.
std::uint64_t addends_checksum(std::string_view bytes) {
  return (addends_start ^ bytes.size()) + mixed_words(bytes, 0);
}

// The checksum of kept and appended together, without reading kept again beyond its last part
// word. With 20 bytes kept and 10 appended, the mix of bytes 16 to 19 at place 2 is taken out, and
// the 14 bytes from 16 on are mixed at places 2 and 3. Unsigned sums wrap, so the subtraction
// undoes exactly what was added. If kept does not match kept_checksum, the result is off by the
// same amount and the mismatch stays visible.
std::uint64_t addends_checksum_after(std::uint64_t kept_checksum, std::string_view kept,
                                     std::string_view appended) {
  const std::size_t last_word = kept.size() / 8;
  std::string tail(kept.substr(8 * last_word));
  const std::uint64_t old_tail = mixed_words(tail, last_word);
  tail.append(appended);
  return kept_checksum - (addends_start ^ kept.size()) - old_tail +
         (addends_start ^ (kept.size() + appended.size())) + mixed_words(tail, last_word);
}

// Waits until no other run holds the lock. It is taken on a file of its own because the state file
// is replaced at each write: a lock on it would stay with the old file while the next run locked
// the new one.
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
  // O_NONBLOCK keeps the open from waiting for a writer if the name is a pipe; the check for a
  // regular file then refuses it.
  UniqueFd fd(::open(state.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    // No file yet is no error: the caller gets a StateContents as it is by default.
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
    // A read into no room returns 0 and would pass for the end of the file. The one byte beyond
    // the size lets the usual last read see the end without growing the string.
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

// Gives a descriptor below 0 when there is no such file; read_state_addends takes that and finds
// nothing for an entry that has addends.
UniqueFd open_state_addends(const std::string& state) {
  UniqueFd fd(
      ::open(state_addends_name(state).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0 && errno != ENOENT) raise_last_errno();
  return fd;
}

// Nothing when the file is missing, too short or holds other bytes than the entry was written for.
// An entry of length 0 needs no file, but its checksum must still be that of no bytes.
std::optional<AddendsBytes> read_state_addends(int fd, const LogState& log) {
  AddendsBytes bytes(static_cast<std::size_t>(log.addends_length));
  if (log.addends_length > 0) {
    if (fd < 0) return std::nullopt;
    if (read_block(fd, bytes.data(), bytes.view().size(), log.addends_offset) !=
        bytes.view().size()) {
      return std::nullopt;
    }
  }
  if (addends_checksum(bytes.view()) != log.addends_checksum) return std::nullopt;
  return bytes;
}

// Entries of other logs are carried over from current, those named in logs are replaced. The
// addends are either appended to the file or the file is written anew, then the state file is
// replaced. No lock is taken here: the caller must hold the StateLock from reading current until
// this returns, or two runs would write to the same place in the addends file.
std::vector<LogState> write_state_file(const std::string& state, StateContents current,
                                       std::vector<NewLogState> logs) {
  const std::string side = state_addends_name(state);
  std::vector<LogState> entries;
  std::uint64_t live = 0;
  if (current.status == StateContents::Status::read) {
    for (LogState& log : current.logs) {
      const bool replaced = std::any_of(logs.begin(), logs.end(), [&](const NewLogState& mine) {
        return mine.state.name == log.name;
      });
      // A replaced entry is left in current.logs and not moved away, because the search for
      // in-place entries below still reads it.
      if (replaced) continue;
      live += log.addends_length;
      entries.push_back(std::move(log));
    }
  }
  for (const NewLogState& log : logs) live += log.kept_addends.size() + log.appended_addends.size();

  // The addends file as the state file read now knows it: appended to from its end.
  UniqueFd fd(::open(side.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0 && errno != ENOENT) raise_last_errno();
  struct stat status {};
  if (fd.get() >= 0 && ::fstat(fd.get(), &status) != 0) raise_last_errno();
  // A longer file is fine: the bytes past addends_bytes belong to no entry, such as those of a run
  // that ended before its state was written, and are written over. A shorter one has lost bytes
  // that entries may refer to.
  const bool goes_on = fd.get() >= 0 && S_ISREG(status.st_mode) &&
                       current.status == StateContents::Status::read &&
                       static_cast<std::uint64_t>(status.st_size) >= current.addends_bytes;
  std::uint64_t end = goes_on ? current.addends_bytes : 0;
  // Where each new entry's addends go: after its kept ones where they end the file and are
  // still those the entry read; else whole, after the last byte.
  std::vector<bool> in_place(logs.size(), false);
  if (goes_on) {
    for (std::size_t k = 0; k < logs.size(); ++k) {
      const NewLogState& log = logs[k];
      if (!log.kept_from) continue;
      const auto now =
          std::find_if(current.logs.begin(), current.logs.end(),
                       [&](const LogState& entry) { return entry.name == log.state.name; });
      // Another run may have replaced the entry since this one read it, so it must still be the
      // same one. Example: with 1000 bytes of addends, an entry at 600 of length 400 and 50 bytes
      // appended, only those 50 are written, at 1000, and the entry becomes 600 with length 450.
      in_place[k] = now != current.logs.end() &&
                    now->addends_offset == log.kept_from->addends_offset &&
                    now->addends_length == log.kept_from->addends_length &&
                    now->addends_checksum == log.kept_from->addends_checksum &&
                    now->addends_length == log.kept_addends.size() &&
                    now->addends_offset + now->addends_length == end;
      if (in_place[k]) end += log.appended_addends.size();
      // Only one entry can grow at the end of the file; the others are copied whole behind it.
      if (in_place[k]) break;
    }
  }
  // The size the file would have after appending, including bytes that no entry refers to any
  // more.
  std::uint64_t grown = end;
  for (std::size_t k = 0; k < logs.size(); ++k) {
    if (!in_place[k]) grown += logs[k].kept_addends.size() + logs[k].appended_addends.size();
  }

  // Both ways give the checksum of kept and appended bytes as one text, without joining them. With
  // kept_from the stored checksum is carried on.
  const auto checksum_of = [](const NewLogState& log) {
    if (log.kept_from) {
      return addends_checksum_after(log.kept_from->addends_checksum, log.kept_addends,
                                    log.appended_addends);
    }
    return addends_checksum_after(addends_checksum(log.kept_addends), log.kept_addends,
                                  log.appended_addends);
  };
  // With 3,000,000 live bytes the file may grow to 7,048,576 before it is written anew, so the
  // cost of copying everything is spread over many runs.
  if (goes_on && grown <= 2 * live + spare_addends_bytes) {
    // Starts after the bytes appended in place, which end already counts. Nothing below the old
    // addends_bytes is touched, so the old state file stays valid if the run stops here.
    std::uint64_t at = end;
    for (std::size_t k = 0; k < logs.size(); ++k) {
      NewLogState& log = logs[k];
      if (in_place[k]) {
        write_at(fd.get(), log.appended_addends,
                 log.kept_from->addends_offset + log.kept_from->addends_length);
        log.state.addends_offset = log.kept_from->addends_offset;
      } else {
        write_at(fd.get(), log.kept_addends, at);
        write_at(fd.get(), log.appended_addends, at + log.kept_addends.size());
        log.state.addends_offset = at;
        at += log.kept_addends.size() + log.appended_addends.size();
      }
      log.state.addends_length = log.kept_addends.size() + log.appended_addends.size();
      log.state.addends_checksum = checksum_of(log);
    }
    end = at;
  } else {
    // Written anew, every entry's addends one after another, the others' read from the file.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(live));
    for (LogState& entry : entries) {
      const std::optional<AddendsBytes> kept =
          goes_on ? read_state_addends(fd.get(), entry) : std::nullopt;
      entry.addends_offset = bytes.size();
      if (kept) {
        bytes.append(kept->view());
      } else {
        // Not there: the entry keeps a length that its checksum will refuse.
        entry.addends_length = 0;
        // For length 0 the check computes the checksum of no bytes, which never equals its own
        // complement. The entry stays refused through later rewrites too, until its log is stored
        // again.
        entry.addends_checksum = ~addends_checksum({});
      }
    }
    for (NewLogState& log : logs) {
      log.state.addends_offset = bytes.size();
      bytes.append(log.kept_addends);
      bytes.append(log.appended_addends);
      log.state.addends_length = bytes.size() - log.state.addends_offset;
      log.state.addends_checksum = addends_checksum(
          std::string_view(bytes).substr(static_cast<std::size_t>(log.state.addends_offset)));
    }
    // Between this commit and that of the state file, the old state points into the new addends
    // file. Entries whose bytes have moved then fail their checksum.
    ReplacementFile file(side, ReplacementFile::Temporary::unnamed_where_possible);
    file.write(bytes);
    file.commit(false);
    end = bytes.size();
  }
  // Added last and in the order of logs, which is what lets the return below take them from the
  // end.
  for (NewLogState& log : logs) entries.push_back(std::move(log.state));

  ReplacementFile file(state, ReplacementFile::Temporary::unnamed_where_possible);
  file.write(format_state(entries, end));
  // Not flushed to the disk: the state only saves reading. One that a crash leaves cut or empty
  // fails its checksum, and so do addends that did not reach the disk: its logs are read whole.
  file.commit(false);
  return std::vector<LogState>(entries.end() - static_cast<std::ptrdiff_t>(logs.size()),
                               entries.end());
}

}  // namespace lwt
