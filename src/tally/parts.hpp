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
// Each part but the oldest thus ends, in scan order, with a logon pair, so no session (a logon
// line and the activity lines after it, up to the next logon line) crosses a cut: the date
// filter and the figures of the calls see each session whole, in one part, and the activity
// lines before the first logon line of the log are those of the oldest part. What does cross a
// cut is settled when two neighbours are joined (the end of the log is what the scan reads
// first, so the part above a cut is the one scanned before it):
// - the protocol letter: a part other than the newest starts with the letter not known; the
//   transfers it counts before its first "using " are counted as ASCII and as unsettled, and
//   are settled by the letter carried out of the parts above it, once one of them knows it;
// - the connect time, summed in single precision in scan order: the parts' sums add up to the
//   one scan's sum exactly when every call's duration is a whole number of seconds, not
//   negative, and the total stays below 2^24 seconds (then every partial sum is exact). Any
//   other log is not joined: it is scanned whole instead;
// - the period: the last logon is that of the newest part with a logon counted, the first logon
//   that of the oldest (file order, not the calendar);
// - the calls out of order: the newest dated call of a part against the oldest dated call of
//   the parts above it;
// - the download table, merged by name (a name is counted only where its sessions count).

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
#include "tally/scan_records.hpp"
#include "tally/sessions.hpp"
#include "tally/tally.hpp"
#include "tally/trace.hpp"

namespace lwt {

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

// Whether the duration of a logon pair (positions 121 to 128) is read as whole fields none of
// which is negative: fields that summed in single precision stay exact.
bool whole_duration(std::string_view pair);

// The tally of a part, or of neighbouring parts joined, and what a further join needs.
struct PartTally {
  RecordRange range;
  Tally tally;
  // The part's trace; of parts joined, the oldest part's (where the one scan ends), or that of
  // the part that failed.
  Trace trace;
  bool whole_durations = true;  // every call's duration, as whole_duration tells
  // Of the calls counted with a readable date and time: the first and the last the scan met
  // (the newest and the oldest).
  std::optional<CalendarMinute> first_dated_call;
  std::optional<CalendarMinute> last_dated_call;
  // What ended its scan (a read failure, the run stopped), or null; of parts joined, the newest
  // part's failure, the one the one scan meets first.
  std::exception_ptr failure;
};

// A part's session handler: the date filter and the figures of the calls, as for the whole log,
// and what the join needs of the part's calls.
class PartSessions {
 public:
  PartSessions(const DateRange& dates, Tally& tally) : sessions_(dates, tally, &tally.calls) {}

  void on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally) {
    sessions_.on_logon(pair, facts, tally);
    // A denied logon adds no duration.
    if (facts.kind != LogonKind::denied && !whole_duration(pair)) whole_durations_ = false;
    if (!first_dated_call_) first_dated_call_ = sessions_.last_dated_call();
  }
  void on_end(Tally& tally) { sessions_.on_end(tally); }

  bool whole_durations() const { return whole_durations_; }
  const std::optional<CalendarMinute>& first_dated_call() const { return first_dated_call_; }
  const std::optional<CalendarMinute>& last_dated_call() const {
    return sessions_.last_dated_call();
  }

 private:
  SessionTally sessions_;
  bool whole_durations_ = true;
  std::optional<CalendarMinute> first_dated_call_;
};

// The start of a part's tally: no limit to the download table (a batch report's); a part below
// the newest does not know the protocol letter carried into it; no logon met.
void start_part(Tally& tally, bool newest);

// Scans part.range of the source into part.tally.
template <ScanObserver Observer>
void scan_part(RecordSource& source, const DateRange& dates, bool newest, Observer& progress,
               PartTally& part) {
  start_part(part.tally, newest);
  PartSessions sessions(dates, part.tally);
  scan_record_range(source, part.range.first, part.range.last, part.trace, progress, part.tally,
                    sessions);
  part.whole_durations = sessions.whole_durations();
  part.first_dated_call = sessions.first_dated_call();
  part.last_dated_call = sessions.last_dated_call();
}

// Joins the part just above `older` (or the parts joined just above it) into it: what the one
// scan would hold after the records of both. Any order of joining neighbours gives the same
// result. Nothing is joined when one of them failed; the newer failure is kept.
void join_newer_part(PartTally& older, PartTally& newer);

// The tally of the whole log from its parts all joined; nothing when the connect time cannot be
// joined exactly (the log is then scanned whole). Takes the tally from whole.
std::optional<Tally> joined_tally(PartTally& whole);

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
// every part of the log joined, or the failure that the one scan meets first.
template <class MakeObserver>
PartTally scan_parts(const std::function<std::unique_ptr<RecordSource>()>& open,
                     const std::vector<RecordRange>& ranges, const DateRange& dates,
                     MakeObserver make_observer, unsigned threads) {
  std::vector<PartTally> parts(ranges.size());
  for (std::size_t k = 0; k < ranges.size(); ++k) parts[k].range = ranges[k];
  PartQueue queue(parts);
  const auto read_parts = [&] {
    while (const std::optional<std::size_t> k = queue.next()) {
      PartTally& part = parts[*k];
      try {
        const std::unique_ptr<RecordSource> source = open();
        auto observer = make_observer();
        scan_part(*source, dates, *k + 1 == ranges.size(), observer, part);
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
