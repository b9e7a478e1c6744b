#pragma once
// The records of a log walked the way the backward scan walks them: from the last record to the
// first; three blanks at positions 1 to 3 make an activity line, else NULs at positions 5 to 7
// an empty record, else the record is the second half of a logon pair whose first half is the
// record before it. The real scan loop has its own tests; this one is for the classification.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "tally/activity_line.hpp"
#include "tally/logon_line.hpp"
#include "tally/statistics.hpp"

namespace lwt::test {

struct WalkCounts {
  int activity_lines = 0;
  int empty_records = 0;
  int logon_pairs = 0;
  int overflow_record = 0;  // the record at which the download table overflowed; 0: none
};

// A starting state as the program's start-up leaves it.
inline CallerStatistics fresh_statistics() {
  CallerStatistics statistics;
  statistics.last_logon_date = " ";
  return statistics;
}

template <typename OnPair>
WalkCounts walk_backwards(std::string_view log, CallerStatistics& statistics, DownloadTable& table,
                          OnPair on_pair) {
  constexpr std::size_t length = 64;
  WalkCounts counts;
  std::array<char, 2 * length> pair{};
  auto number = static_cast<int>(log.size() / length);
  while (number >= 1) {
    const std::string_view record =
        log.substr(static_cast<std::size_t>(number - 1) * length, length);
    if (record.substr(0, 3) == "   ") {
      ++counts.activity_lines;
      try {
        classify_activity_line(record, statistics, table);
      } catch (const DownloadTableOverflow&) {
        counts.overflow_record = number;
        return counts;
      }
      --number;
    } else if (record.substr(4, 3) == std::string_view("\0\0\0", 3)) {
      ++counts.empty_records;
      --number;
    } else {
      if (number == 1) break;  // a half without its first half: not this walk's business
      const std::string_view first =
          log.substr(static_cast<std::size_t>(number - 2) * length, length);
      std::memcpy(pair.data(), first.data(), length);
      std::memcpy(pair.data() + length, record.data(), length);
      const std::string_view logon_pair(pair.data(), pair.size());
      ++counts.logon_pairs;
      parse_logon_pair(logon_pair, statistics);
      on_pair(logon_pair);
      number -= 2;
    }
  }
  return counts;
}

inline WalkCounts walk_backwards(std::string_view log, CallerStatistics& statistics,
                                 DownloadTable& table) {
  return walk_backwards(log, statistics, table, [](std::string_view) {});
}

}  // namespace lwt::test
