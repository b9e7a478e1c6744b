#pragma once
// A generated log run through the real backward scan from memory, with the counts of what the
// scan met: activity lines, empty records, logon pairs and the record at which the download
// table overflowed.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "support/memory_source.hpp"
#include "tally/scan_records.hpp"
#include "tally/statistics.hpp"
#include "tally/tally.hpp"

namespace lwt::test {

struct WalkCounts {
  std::int64_t activity_lines = 0;
  std::int64_t empty_records = 0;
  std::int64_t logon_pairs = 0;
  std::int64_t overflow_record = 0;  // the record at which the download table overflowed; 0: none
};

// Remembers the record read last.
struct LastRecord {
  void on_begin() {}
  void on_record(std::int64_t number) { last = number; }
  void on_end() {}
  std::int64_t last = 0;
};

// Hands every logon pair to a function.
template <typename OnPair>
struct EveryPair {
  void on_logon(std::string_view pair, const LogonFacts&, Tally&) { on_pair(pair); }
  void on_end(Tally&) {}
  OnPair on_pair;
};

// Everything the scan needs, made before it runs (so that a test can tell what the scan itself
// allocates).
class LogWalk {
 public:
  explicit LogWalk(std::string log) : source_(std::move(log)) {
    trace.current_line.reserve(2 * RecordSource::record_length);
  }

  template <typename OnPair>
  WalkCounts run(OnPair on_pair) {
    LastRecord progress;
    EveryPair<OnPair> pairs{std::move(on_pair)};
    WalkCounts counts;
    try {
      scan_records(source_, trace, progress, tally, pairs);
    } catch (const DownloadTableOverflow&) {
      counts.overflow_record = progress.last;
    }
    counts.activity_lines = tally.kinds.activity_lines;
    counts.empty_records = tally.kinds.empty_records;
    counts.logon_pairs = tally.kinds.logon_pairs;
    return counts;
  }
  WalkCounts run() {
    return run([](std::string_view) {});
  }

  Tally tally;
  Trace trace;

 private:
  StringRecords source_;
};

// A starting state as the program's start-up leaves it.
inline CallerStatistics fresh_statistics() { return lwt::fresh_statistics(); }

// The scan of a log into statistics and a table given from outside.
template <typename OnPair>
WalkCounts walk_backwards(std::string_view log, CallerStatistics& statistics, DownloadTable& table,
                          OnPair on_pair) {
  LogWalk walk{std::string(log)};
  walk.tally.statistics = std::move(statistics);
  walk.tally.downloads = std::move(table);
  const WalkCounts counts = walk.run(std::move(on_pair));
  statistics = std::move(walk.tally.statistics);
  table = std::move(walk.tally.downloads);
  return counts;
}

inline WalkCounts walk_backwards(std::string_view log, CallerStatistics& statistics,
                                 DownloadTable& table) {
  return walk_backwards(log, statistics, table, [](std::string_view) {});
}

}  // namespace lwt::test
