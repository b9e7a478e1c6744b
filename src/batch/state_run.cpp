/*
 * Carries what was counted of each log from one run to the next. The constructor loads the old
 * entries, start checks a log against its entry and gives the point to go on from, finish collects
 * the new entry, and save stores the new entries and makes them the old ones. mutex_ guards the
 * maps while jobs call start and finish. save must wait until those calls are over, because start
 * goes on using an old entry after releasing the lock.
 */
#include "batch/state_run.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/error.hpp"

namespace lwt {
namespace {

// Packs a date into one number that can be stored and compared: 9 March 2024 gives 20240309. No
// date gives 0, so two runs without a limit match.
std::int64_t date_number(const std::optional<CivilDate>& date) {
  if (!date) return 0;
  return std::int64_t{date->year} * 10000 + date->month * 100 + date->day;
}

std::string bytes_at(int fd, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  read_block(fd, bytes.data(), length, offset);
  return bytes;
}

// The length of the open log now, and what the state file keeps of it at `length`.
LogState entry_of(const LogItem& item) {
  const int fd = item.plain_file->get();
  struct stat status {};
  if (::fstat(fd, &status) != 0) raise_last_errno();
  LogState log;
  log.name = item.name;
  log.identity = identity_of(status);
  // The size the run read up to, not the file's size now: records appended meanwhile are left for
  // the next run.
  log.length = item.size;
  const std::size_t head =
      static_cast<std::size_t>(std::min<std::uint64_t>(item.size, state_check_bytes));
  log.head = bytes_at(fd, 0, head);
  // head is never more than item.size, so the offset cannot go below 0. With 4096 bytes checked, a
  // log of 10000 has its tail at 5904; one of 1000 has head and tail both covering all of it.
  log.tail = bytes_at(fd, item.size - head, head);
  return log;
}

// Why the log is not the one its entry was made of; nothing when it is.
std::optional<std::string> change_of(const LogItem& item, const LogState& entry) {
  const int fd = item.plain_file->get();
  struct stat status {};
  if (::fstat(fd, &status) != 0) raise_last_errno();
  if (!(identity_of(status) == entry.identity)) return "it is another file than the one last read";
  // The file may have been cut since item.size was taken, so the smaller size counts: item.size
  // 9000, file now 5000 and entry length 8000 make the log shorter.
  const std::uint64_t length = std::min<std::uint64_t>(
      item.size, static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)));
  // Comes before the byte comparisons, which read up to entry.length.
  if (length < entry.length) return "it is shorter than when last read";
  if (bytes_at(fd, 0, entry.head.size()) != entry.head) {
    return "its first bytes are not those last read";
  }
  // Measured back from the end last read, not from the present end, so appended records do not
  // matter.
  if (bytes_at(fd, entry.length - entry.tail.size(), entry.tail.size()) != entry.tail) {
    return "its bytes before the end last read are not those last read";
  }
  return std::nullopt;
}

}  // namespace

StateRun::StateRun(std::string path, const DateRange& dates, bool quiet, std::FILE* err)
    : path_(std::move(path)),
      since_(date_number(dates.since)),
      until_(date_number(dates.until)),
      quiet_(quiet),
      err_(err) {
  if (path_.empty()) return;
  StateContents contents;
  {
    // One lock covers both steps, so that the entries and the addends opened belong to the same
    // save.
    const StateLock lock(path_);
    contents = read_state_file(path_);
    addends_fd_ = open_state_addends(path_);
  }
  if (contents.status == StateContents::Status::unreadable) {
    const std::string line = "logwatchtally: " + escape_controls(decode_name(path_)) + ": " +
                             contents.reason +
                             ": every log is read whole and the state written anew\n";
    std::fputs(line.c_str(), err_);
    // old_ stays empty, so start finds no entry for any log.
    return;
  }
  for (LogState& log : contents.logs) {
    std::string name = log.name;
    old_.insert_or_assign(std::move(name), std::move(log));
  }
}

ResumePoint StateRun::start(const LogItem& item) {
  const LogState* entry = nullptr;
  {
    const std::lock_guard lock(mutex_);
    const auto found = old_.find(item.name);
    // The pointer outlives the lock: a std::map does not move its elements.
    if (found != old_.end()) entry = &found->second;
  }
  // The entries read at the start are not changed while the run lasts.
  if (entry == nullptr || !keeps(item)) return fresh_resume_point();
  std::optional<std::string> why = change_of(item, *entry);
  std::optional<ResumePoint> point;
  // A kept tally covers only the dates it was counted with, so it cannot be continued under
  // others.
  if (!why && (entry->since != since_ || entry->until != until_)) {
    why = "it was last read with other --since or --until dates";
  }
  if (!why) {
    const AddendsBytes* addends = nullptr;
    {
      const std::lock_guard lock(mutex_);
      // Read once for each name and then held in addends_, since the resume point refers to these
      // bytes. If they cannot be had, point stays empty and the entry is reported as damaged.
      auto found = addends_.find(item.name);
      if (found == addends_.end()) {
        if (std::optional<AddendsBytes> read = read_state_addends(addends_fd_.get(), *entry)) {
          found = addends_.emplace(item.name, std::move(*read)).first;
        }
      }
      if (found != addends_.end()) addends = &found->second;
    }
    if (addends != nullptr) point = decode_resume_point(entry->tally, addends->view());
    const auto records = static_cast<std::int64_t>(entry->length / RecordSource::record_length);
    // Records count from 1, so an entry covering 10 records may go on at 11 at the latest.
    if (!point || point->start > records + 1) why = "its entry in the state file is damaged";
  }
  if (why) {
    if (!quiet_) {
      const std::string line =
          "logwatchtally: " + escape_controls(item.name) + ": read whole: " + *why + "\n";
      const std::lock_guard lock(mutex_);
      std::fputs(line.c_str(), err_);
    }
    return fresh_resume_point();
  }
  return std::move(*point);
}

void StateRun::finish(const LogItem& item, KeptBytes kept) {
  NewLogState log;
  // Reads the file before mutex_ is taken, so other jobs do not wait for it.
  log.state = entry_of(item);
  log.state.since = since_;
  log.state.until = until_;
  log.state.tally = std::move(kept.tally);
  log.kept_addends = kept.kept_addends;
  log.appended_addends = std::move(kept.appended_addends);
  const std::lock_guard lock(mutex_);
  // Kept addends are those of the log's entry, read at start.
  const auto from = old_.find(item.name);
  if (!log.kept_addends.empty() && from != old_.end()) log.kept_from = from->second;
  new_.insert_or_assign(item.name, std::move(log));
}

void StateRun::save() {
  const std::lock_guard guard(mutex_);
  if (path_.empty()) {
    for (auto& [name, log] : new_) {
      // Kept bytes come first, then the appended ones: 300 kept and 50 appended make 350, with the
      // second copy starting at 300. The new buffer is filled before it replaces the old one in
      // addends_, which the kept bytes may refer to.
      AddendsBytes addends(log.kept_addends.size() + log.appended_addends.size());
      std::copy(log.kept_addends.begin(), log.kept_addends.end(), addends.data());
      std::copy(log.appended_addends.begin(), log.appended_addends.end(),
                addends.data() + log.kept_addends.size());
      log.state.addends_length = addends.view().size();
      log.state.addends_checksum = addends_checksum(addends.view());
      addends_.insert_or_assign(name, std::move(addends));
      old_.insert_or_assign(name, std::move(log.state));
    }
    new_.clear();
    return;
  }
  const StateLock lock(path_);
  // Read again under the lock: another run may have written since this one started.
  StateContents contents = read_state_file(path_);
  std::vector<NewLogState> logs;
  for (auto& [name, log] : new_) logs.push_back(std::move(log));
  new_.clear();
  std::vector<LogState> written = write_state_file(path_, std::move(contents), std::move(logs));
  // The entries written are those the next run of this object goes on from, their addends read
  // from the file as it is now.
  addends_.clear();
  // Opened while the lock is still held, so no other run can save between the writing and this.
  addends_fd_ = open_state_addends(path_);
  for (LogState& log : written) {
    std::string name = log.name;
    old_.insert_or_assign(std::move(name), std::move(log));
  }
}

}  // namespace lwt
