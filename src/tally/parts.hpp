#pragma once
// One large log read by several cores: its records cut into parts, each part scanned on its own,
// side by side, and the parts' tallies joined, neighbour to neighbour, so that the result is the
// tally of the one backward scan of the whole log, field for field.
//
// Where a log is cut. A record that holds an activity line or an empty record (three blanks at
// positions 1 to 3, or NUL bytes at 5 to 7) never takes the record before it as a first half:
// whether the scan reads it afresh or as the first half of the record after it, the scan reads
// the record before it afresh. From there the scan's way down is known without looking above:
// activity lines and empty records one by one, then the first record of neither kind, a logon
// half, with the record before it as its first half; the record below that pair is read afresh
// again. A cut is made there, below the pair: the part above ends with the pair, and its scan
// never reads below its own first record. A log without such records is not cut.
//
// Each part but the oldest thus ends, in scan order, with a logon pair, so no session crosses a
// cut, and the parts' tallies are partial tallies that join (partial_tally.hpp): the protocol
// letter, the connect time, the period, the calls' order and the download table are settled by
// the join, for every log.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "io/record_source.hpp"
#include "tally/call_statistics.hpp"
#include "tally/filter.hpp"
#include "tally/logon_line.hpp"
#include "tally/partial_tally.hpp"
#include "tally/scan_records.hpp"
#include "tally/sessions.hpp"
#include "tally/tally.hpp"
#include "tally/trace.hpp"

namespace lwt {

// The first record of the part above a cut made at or below record top and not below floor (at
// least 2): the first half of the logon pair met first below the first activity line or empty
// record at or below top. Nothing when there is none, or when only activity lines and empty
// records lie below it down to floor. The cut stays where it is whatever is appended to the log.
std::optional<std::int64_t> cut_near(RecordSource& source, std::int64_t top, std::int64_t floor);

// Records first to last of a log, both included.
struct RecordRange {
  std::int64_t first = 1;
  std::int64_t last = 0;
  std::int64_t records() const { return last - first + 1; }
  friend bool operator==(const RecordRange&, const RecordRange&) = default;
};

// The parts of the log, oldest first: at most `parts` of them, each at least min_records long,
// cut near even shares of the log. One part, the whole log, when no cut can be made. Raises the
// program's error number when a record cannot be read.
std::vector<RecordRange> choose_parts(RecordSource& source, std::size_t parts,
                                      std::int64_t min_records);

// The tally of a part, or of neighbouring parts joined, and what a further join needs.
struct PartTally : PartialTally {
  RecordRange range;
  // The part's trace; of parts joined, the oldest part's (where the one scan ends), or that of
  // the part that failed.
  Trace trace;
  // What ended its scan (a read failure, the run stopped), or null; of parts joined, the newest
  // part's failure, the one the one scan meets first.
  std::exception_ptr failure;
};

// Scans part.range of the source into part.tally. A part that holds the log's newest records
// (newest) knows the protocol letter; a part that nothing is joined onto (last) need not keep
// its calls' addends.
template <ScanObserver Observer>
void scan_part(RecordSource& source, const DateRange& dates, bool newest, Observer& progress,
               PartTally& part, bool last, ContentHash hash = ContentHash::taken) {
  start_partial(part, newest, !last);
  PartialSessions sessions(dates, part);
  scan_record_range(source, part.range.first, part.range.last, part.trace, progress, part.tally,
                    sessions, hash);
}

// Joins the part just above `older` (or the parts joined just above it) into it: what the one
// scan would hold after the records of both. Any order of joining neighbours gives the same
// result. Nothing is joined when one of them failed; the newer failure is kept.
void join_newer_part(PartTally& older, PartTally& newer);

// The tally of the whole log from its parts all joined. Takes the tally from whole.
Tally joined_tally(PartTally& whole);

// The parts of one log handed to the threads that read them, newest first, and joined as they
// end: a part just read joins whichever neighbours are read and not being joined, on the thread
// that read it, so no thread waits for a given other. After a failure no further part is handed
// out: the parts not read yet are older, and the failure the one scan meets first is the newest.
class PartQueue {
 public:
  explicit PartQueue(std::vector<PartTally>& parts);

  // The next part to read; nothing when none is left or one has failed.
  std::optional<std::size_t> next();
  // Part k has been read (or failed): it joins its neighbours that are ready.
  void done(std::size_t k);
  // Once every thread has left: the whole log's parts joined, or the newest failure.
  PartTally result();

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  void make_ready(std::size_t first, std::size_t last);

  std::vector<PartTally>& parts_;
  std::mutex mutex_;
  std::size_t left_;  // parts 0 to left_ - 1 are still to be read
  bool failed_ = false;
  // Neighbouring parts read and joined, waiting for their neighbours: by their first part, the
  // last one, and by their last part, the first one.
  std::vector<std::size_t> ready_to_;
  std::vector<std::size_t> ready_from_;
};

// Reads the parts side by side on `threads` threads (the calling thread one of them), each part
// from a source of its own with an observer made by make_observer, and joins them as they end:
// every part of the log joined, or the failure that the one scan meets first. The ranges hold
// the log's newest records unless below_newest: then the result is a partial tally that the
// records above them join onto. Every part takes the content hash or none does.
template <class MakeObserver>
PartTally scan_parts(const std::function<std::unique_ptr<RecordSource>()>& open,
                     const std::vector<RecordRange>& ranges, const DateRange& dates,
                     MakeObserver make_observer, unsigned threads, bool below_newest = false,
                     ContentHash hash = ContentHash::taken) {
  std::vector<PartTally> parts(ranges.size());
  for (std::size_t k = 0; k < ranges.size(); ++k) parts[k].range = ranges[k];
  PartQueue queue(parts);
  const auto read_parts = [&] {
    while (const std::optional<std::size_t> k = queue.next()) {
      PartTally& part = parts[*k];
      try {
        const std::unique_ptr<RecordSource> source = open();
        auto observer = make_observer();
        const bool top = *k + 1 == ranges.size();
        scan_part(*source, dates, top && !below_newest, observer, part, top && !below_newest, hash);
      } catch (...) {
        part.failure = std::current_exception();
      }
      queue.done(*k);
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), ranges.size()) - 1;
  for (std::size_t k = 0; k < wanted; ++k) {
    try {
      helpers.emplace_back(read_parts);
    } catch (...) {
      break;  // no more threads to be had: fewer read the parts
    }
  }
  read_parts();
  for (std::thread& helper : helpers) helper.join();
  return queue.result();
}

}  // namespace lwt
