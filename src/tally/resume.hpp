#pragma once
// A log's tally carried from one run to the next, so that a run reads only what was appended
// since (and a little before it), and its tally is still that of the one backward scan of the
// whole log, field for field.
//
// What is kept. The scan decides the pairing of logon halves from the end backwards, so the
// newest records of a log may be read differently once more are appended: a half record made
// whole, or one more logon half, re-pairs a run of logon pairs below it. What lies below the
// newest activity line or empty record does not change: the cut made there (cut_near, parts.hpp)
// stays where it is whatever is appended. A resume point holds the partial tally of the records
// below that cut (partial_tally.hpp, a run below the newest: its calls' addends and the protocol
// letter left to settle kept), and the cut itself. The next run scans again from the cut to its
// last record, as two runs: the records up to the new cut, joined onto the kept tally for the
// run after it, and the records above the new cut, the newest, joined onto that for the report.
//
// The kept tally is written as bytes (encode_resume_point) for a state file; bytes that do not
// read as one (damaged, of another version) give nothing. The kept calls' addends, most of a
// large log's kept tally, are bytes of their own, oldest call first, so that those of the calls
// a run adds are appended to them (appended_addends) and the rest never written again; they are
// summed where they lie, newest call first, without being decoded into a table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/record_source.hpp"
#include "tally/filter.hpp"
#include "tally/partial_tally.hpp"
#include "tally/parts.hpp"
#include "tally/scan_records.hpp"
#include "tally/trace.hpp"

namespace lwt {

struct ResumePoint {
  // The first record scanned again: records 1 to start - 1 are in `below`.
  std::int64_t start = 1;
  PartialTally below;
  // The trace as the scan of `below` left it (where the one scan ends); only of start > 1.
  Trace trace;
  // The addends of the calls of `below` that are not in below.connect_addends: older than all of
  // those, encoded oldest call first (appended_addends). The bytes belong to the caller.
  std::string_view kept_addends;
  std::uint64_t kept_calls = 0;  // the calls of kept_addends
};

// What a run keeps for the next: the kept tally's bytes, and the addends of the calls it adds
// to the kept ones, to be appended to the kept addends' bytes.
struct KeptBytes {
  std::string tally;
  std::string appended_addends;
  std::string_view kept_addends;  // the addends they go after (the resume point's)
};

// A resume point before any record: nothing below record 1.
ResumePoint fresh_resume_point();

// The cut of the next resume point for a log whose records up to the last one of source are
// read now, and whose last resume point cut at start: at or above start.
std::int64_t next_resume_start(RecordSource& source, std::int64_t start);

// What a run that goes on from a resume point gives: the report's tally, the one scan's trace
// and the resume point of the next run.
struct ResumedTally {
  Tally tally;
  Trace trace;
  ResumePoint next;
};

// Joins the two runs scanned again onto the kept tally: `middle` (records from.start to
// next_start - 1, scanned as a run below the newest, its addends kept) and `newest` (next_start
// to the last record). Traces: of the scans of middle and newest. records and tail_bytes: the
// log's as read now. The resume point of the next run is encoded into next_bytes before the
// report's join (so the kept tally is not copied) when next_bytes is given.
ResumedTally join_resumed(ResumePoint from, PartialTally middle, const Trace& middle_trace,
                          PartialTally newest, const Trace& newest_trace, std::int64_t next_start,
                          std::int64_t records, std::size_t tail_bytes, KeptBytes* next_bytes);

// The records above a resume point scanned, newest first, and joined onto it: the report's
// tally. The records up to the next cut are scanned by scan_middle(range, part) into a part
// (a run below the newest, its addends kept: scan_part, or the parts of a large log read side
// by side) that may hold a failure. A read that fails raises, trace holding the failed scan's.
// The next run's resume point is encoded into next_bytes, when given.
template <ScanObserver Observer, class ScanMiddle>
ResumedTally resume_tally(RecordSource& source, const DateRange& dates, ResumePoint from,
                          Observer& progress, ScanMiddle scan_middle, Trace& trace,
                          KeptBytes* next_bytes) {
  const std::int64_t next_start = next_resume_start(source, from.start);
  PartTally newest;
  newest.range = {next_start, source.record_count()};
  try {
    scan_part(source, dates, true, progress, newest, true);
  } catch (...) {
    trace = std::move(newest.trace);
    throw;
  }
  PartTally middle;
  middle.range = {from.start, next_start - 1};
  // No record between: nothing is scanned (the scan of the newest records has read the
  // incomplete tail of a log without a whole record, and it is read once).
  if (next_start > from.start) {
    scan_middle(middle);
  } else {
    start_partial(middle, false, true);
  }
  if (middle.failure) {
    trace = std::move(middle.trace);
    std::rethrow_exception(middle.failure);
  }
  const Trace middle_trace = std::move(middle.trace);
  const Trace newest_trace = std::move(newest.trace);
  ResumedTally result = join_resumed(std::move(from), std::move(middle), middle_trace,
                                     std::move(newest), newest_trace, next_start,
                                     source.record_count(), source.tail_bytes(), next_bytes);
  trace = result.trace;
  return result;
}

// The same with the records up to the next cut scanned by one scan.
template <ScanObserver Observer>
ResumedTally resume_tally(RecordSource& source, const DateRange& dates, ResumePoint from,
                          Observer& progress, Trace& trace, KeptBytes* next_bytes) {
  const auto scan_middle = [&](PartTally& middle) {
    try {
      scan_part(source, dates, false, progress, middle, false);
    } catch (...) {
      middle.failure = std::current_exception();
    }
  };
  return resume_tally(source, dates, std::move(from), progress, scan_middle, trace, next_bytes);
}

// The resume point as bytes, and back: the kept tally's bytes and the addends' bytes (the kept
// ones, then the appended ones). Decoding gives nothing for bytes that are not one; the point
// it gives refers to `addends`.
std::string encode_resume_point(const ResumePoint& point);
std::string appended_addends(const ResumePoint& point);
std::optional<ResumePoint> decode_resume_point(std::string_view bytes,
                                               std::string_view addends = {});

}  // namespace lwt
