#pragma once
// The tally of one log (or of several combined): what the backward scan counted, and the
// report's totals computed from it afterwards.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tally/call_statistics.hpp"
#include "tally/statistics.hpp"

namespace lwt {

// How many records of each kind the scan met.
struct RecordKinds {
  std::int64_t activity_lines = 0;
  std::int64_t empty_records = 0;
  std::int64_t logon_pairs = 0;   // each of two records
  std::int64_t logons_on_at = 0;  // the logon pairs that hold "on at"
};

// What a date filter left out of the counts (every line is still classified).
struct LeftOut {
  std::int64_t sessions = 0;                  // sessions whose logon date is outside the dates
  std::int64_t logons_without_date = 0;       // logon lines whose date the calendar cannot read
  std::int64_t lines_before_first_logon = 0;  // activity lines before the first logon line
};

struct Tally {
  CallerStatistics statistics = fresh_statistics();
  DownloadTable downloads;
  std::int64_t records = 0;    // complete records of the log
  std::size_t tail_bytes = 0;  // bytes of an incomplete last record, left alone
  // A logon half at record 1, whose first half is not in the log (a log cut at its front).
  bool cut_at_front = false;
  RecordKinds kinds;
  LeftOut left_out;
  // The figures of the calls: filled by a batch scan (the interactive report has no use for
  // them).
  CallStatistics calls;
  // The log's bytes in 64 bits: the sum of a hash of each record read (its bytes and its number)
  // and of the incomplete last record, so that the parts of a log add up to the whole's. Two
  // logs of one size and one hash hold the same bytes (content_hash in scan_records.hpp).
  std::uint64_t content_hash = 0;
};

// Whether a scan adds each record's share to the tally's content hash. Only two logs of a run
// compared and the state file read the hash: a run over one log without a state file skips it,
// and its tally's hash stays as it was.
enum class ContentHash : bool { skipped, taken };

// A log that is not empty in which no record looks like a CALLERS line: no logon pair holds
// "on at" and no activity line holds a keyword of the classification (another board's log,
// junk). Such a log is still a log, of zero counts, but the reader is told.
bool holds_no_callers_line(const Tally& tally);

// Adds a tally to another: counters and connect time add, the period is the earliest and the
// latest logon by the calendar, downloads merge by name. A fresh tally changes nothing.
Tally& operator+=(Tally& into, const Tally& other);

// The totals of the report, computed once after the scan; single precision.
struct ReportTotals {
  float utilisation_minutes = 0;
  float utilisation_hours = 0;
  float utilisation_minute_part = 0;
  float utilisation_second_part = 0;
  std::string utilisation_text;
  float elapsed_minutes = 0;
  float elapsed_hours = 0;
  float elapsed_minute_part = 0;
  std::string elapsed_text;
  float utilisation_ratio = 0;
};

}  // namespace lwt
