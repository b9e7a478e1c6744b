#pragma once
// A batch run with --state FILE: what each plain-file log's entry of the state file gives the
// run to go on from, and the entries the run leaves for the next one.
//
// - A log goes on from its entry when it is the same log: the same device and inode, not
//   shorter than what was read, its first bytes (4 KiB, or all it had while shorter) and the
//   4 KiB before the end that was read as they were, and counted with the same --since and
//   --until. Otherwise it is read whole, and standard error says why (unless quiet). An edit in
//   the middle of a log that keeps all of these cannot be seen.
// - Standard input, archives and compressed logs have no entry: they are read whole each time.
// - A state file that cannot be read as one (damaged, another program's, a newer version) is
//   said once; every log is read whole and the file is written anew.
// - save() takes the lock, reads the file again and replaces only the entries of the logs this
//   run read, so that two runs at once keep each other's entries; the entries of logs not in
//   the run stay.
//
// start and finish may be called from the jobs' threads at once.

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "io/log_inputs.hpp"
#include "io/state_file.hpp"
#include "tally/filter.hpp"
#include "tally/resume.hpp"

namespace lwt {

class StateRun {
 public:
  // Reads the state file under its lock. Raises (the system's error number) when it exists and
  // cannot be read, or its lock cannot be had. An empty path: a state held in memory only (a
  // follower's without --state), which save() keeps for the next run.
  StateRun(std::string path, const DateRange& dates, bool quiet, std::FILE* err);

  // Whether the log has an entry of its own (a plain file).
  static bool keeps(const LogItem& item) { return item.plain_file != nullptr; }

  // Where the scan of the log goes on from: its entry's kept tally when the log is the same log
  // read with the same dates, else from its first record.
  ResumePoint start(const LogItem& item);
  // The log was read whole up to item.size: its entry for the next run, with its kept tally.
  void finish(const LogItem& item, KeptBytes kept);

  // Writes the file: the entries of this run's logs in place of theirs. Raises when it cannot.
  // The entries are the ones the next run of this object goes on from.
  void save();

 private:
  std::string path_;
  std::int64_t since_ = 0;
  std::int64_t until_ = 0;
  bool quiet_;
  std::FILE* err_;
  std::mutex mutex_;
  std::map<std::string, LogState> old_;  // by name
  // The addends file as it was when old_ was read, and the addends read of its entries (or, of
  // a state in memory only, kept): the bytes the resume points refer to.
  UniqueFd addends_fd_;
  std::map<std::string, AddendsBytes> addends_;
  std::map<std::string, NewLogState> new_;
};

}  // namespace lwt
