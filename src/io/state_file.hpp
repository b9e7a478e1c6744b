#pragma once
// The state file of --state: for each plain-file log a run read, what tells the next run that
// the log is the same log it read (its device and inode, its length, its first bytes and the
// bytes before the end it read), the dates it counted, and the tally kept to go on from (bytes
// of the tally's own making, tally/resume.hpp). The layout is written down in
// doc/state-format.md; it carries a version and a checksum, so a file that is damaged, of
// another program or of a newer version is told as such and never read as state.
//
// The file is read and replaced under an exclusive lock (flock) on FILE.lock, a file of its own
// that is never renamed, so that two runs at once take turns; it is replaced whole (written
// beside itself and renamed), so a reader never sees a part of it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/posix_file.hpp"

namespace lwt {

// How many bytes at the start of a log, and before the end read, are compared.
inline constexpr std::size_t state_check_bytes = 4096;

struct LogState {
  std::string name;  // as shown in the report
  FileIdentity identity;
  std::uint64_t length = 0;  // bytes read
  std::string head;          // the first state_check_bytes bytes read (all of them, if fewer)
  std::string tail;          // the state_check_bytes bytes before `length` (all, if fewer)
  // The dates counted (--since, --until) as YYYYMMDD; 0: none.
  std::int64_t since = 0;
  std::int64_t until = 0;
  std::string tally;  // the kept tally's own bytes
  // The kept tally's addends: bytes of the addends file (state_addends_name) from addends_offset,
  // addends_length of them, whose addends_checksum tells them.
  std::uint64_t addends_offset = 0;
  std::uint64_t addends_length = 0;
  std::uint64_t addends_checksum = 0;
};

// A log's entry as a run leaves it: its addends are those the run read (kept, the region of the
// entry it went on from, or none) and those it appends to them.
struct NewLogState {
  LogState state;
  std::string_view kept_addends;
  std::optional<LogState> kept_from;  // the entry whose region the kept addends are
  std::string appended_addends;
};

// What a state file held.
struct StateContents {
  enum class Status { absent, read, unreadable };
  Status status = Status::absent;
  std::string reason;  // why it is unreadable
  std::vector<LogState> logs;
  std::uint64_t addends_bytes = 0;  // the bytes of the addends file the entries may refer to
};

// The bytes of a state file, and back.
std::string format_state(const std::vector<LogState>& logs, std::uint64_t addends_bytes);
StateContents parse_state(std::string_view bytes);

// The name of the lock file of a state file, and of its addends file.
std::string state_lock_name(const std::string& state);
std::string state_addends_name(const std::string& state);

// The checksum of a log's addends; and of kept addends with more appended, from the kept ones'.
std::uint64_t addends_checksum(std::string_view bytes);
std::uint64_t addends_checksum_after(std::uint64_t kept_checksum, std::string_view kept,
                                     std::string_view appended);

// A log's addends as read (megabytes of a large log's, not cleared before they are read).
class AddendsBytes {
 public:
  explicit AddendsBytes(std::size_t size) : data_(new char[size]), size_(size) {}
  char* data() { return data_.get(); }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

// An exclusive lock on the state's lock file, made if it is not there, held while this lives.
// Raises (the system's error number) when the lock file cannot be opened or locked.
class StateLock {
 public:
  explicit StateLock(const std::string& state);
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;
  ~StateLock();

 private:
  UniqueFd fd_;
};

// Reads the state file (under its lock): absent when there is none. Raises when it exists and
// cannot be read.
StateContents read_state_file(const std::string& state);
// The addends file of a state file, open to read (under the lock: the bytes the state file read
// then refers to are never changed while it is open); none when there is none.
UniqueFd open_state_addends(const std::string& state);
// The addends of an entry, read from the addends file: nothing when they are not all there or
// not those the entry tells.
std::optional<AddendsBytes> read_state_addends(int fd, const LogState& log);

// Replaces the state file (under its lock): `current` is what it holds now (read under the
// lock), whose entries not in `logs` stay. Each new entry's addends are appended to the
// addends file where the entry's kept ones end it, else written after its last byte; the file
// is written anew (beside itself, then renamed) when the bytes no entry refers to would be
// most of it. Written before the state file is renamed into place. Raises when it cannot be
// written.
// Gives the new entries as written.
std::vector<LogState> write_state_file(const std::string& state, StateContents current,
                                       std::vector<NewLogState> logs);

}  // namespace lwt
