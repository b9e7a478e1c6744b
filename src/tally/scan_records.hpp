#pragma once
// The backward scan of a CALLERS log: every record read once, from the last to the first, told
// apart as an activity line, an empty record or the second half of a logon line (whose first half
// is the record before it), and handed to its classification. The scan tells an observer the
// number of every record it reads: the title screen shows it, a batch run may count it, or
// nothing does.
//
// The loop is a template over the observer, so that the per-record call costs nothing and a
// record read from the source's block is read inline.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "io/record_source.hpp"
#include "tally/activity_line.hpp"
#include "tally/logon_line.hpp"
#include "tally/tally.hpp"
#include "tally/trace.hpp"

namespace lwt {

template <class O>
concept ScanObserver = requires(O& observer, std::int64_t record_number) {
  observer.on_begin();
  observer.on_record(record_number);
  observer.on_end();
};

// The scan seen by nobody.
struct NoProgress {
  void on_begin() {}
  void on_record(std::int64_t) {}
  void on_end() {}
};

// Who hears of every logon pair once it is counted: the date filter and the figures of callers,
// days and hours. A session is a logon line and the activity lines after it, up to the next
// logon line; the scan, running backwards, counts a session's activity lines before its logon
// pair, so when on_logon is called the tally holds the session whole. on_end hears what is left:
// the activity lines before the first logon line of the log.
template <class H>
concept SessionHandler = requires(H& handler, std::string_view pair, const LogonFacts& facts,
                                  Tally& tally) {
  handler.on_logon(pair, facts, tally);
  handler.on_end(tally);
};

struct NoSessions {
  void on_logon(std::string_view, const LogonFacts&, Tally&) {}
  void on_end(Tally&) {}
};

// A session handler that also hears of every line by its record number, for the rows of a
// report: an activity line once it is counted, an empty record, and the number of a logon pair's
// first record just before on_logon. Only such a handler is told (the ordinary scan's loop has
// no call more).
template <class H>
concept LineHandler = requires(H& handler, std::int64_t record, std::string_view line,
                               const Tally& tally) {
  handler.on_activity_line(record, line, tally);
  handler.on_empty_record(record);
  handler.on_logon_record(record);
};

namespace scan_detail {

inline bool is_activity_line(std::string_view record) {
  return record[0] == ' ' && record[1] == ' ' && record[2] == ' ';
}

inline bool is_empty_record(std::string_view record) {
  return record[4] == '\0' && record[5] == '\0' && record[6] == '\0';
}

// The record or logon pair handled last, held in a buffer of the scan's own and written into
// current_line (which the error message prints) when the scan leaves it: at its end, or when an
// error or the download table overflow ends it. A string assignment for every record would cost
// more than the rest of the loop's own work.
class HeldLine {
 public:
  explicit HeldLine(std::string& current_line) : current_line_(current_line) {
    // So that the copy on the way out takes no memory while an exception unwinds.
    current_line_.reserve(bytes_.size());
  }
  HeldLine(const HeldLine&) = delete;
  HeldLine& operator=(const HeldLine&) = delete;
  // Before the first read current_line stays as it was.
  ~HeldLine() {
    if (length_ != 0) current_line_.assign(bytes_.data(), length_);
  }

  void hold_record(std::string_view record) {
    std::memcpy(bytes_.data(), record.data(), RecordSource::record_length);
    length_ = RecordSource::record_length;
  }
  // The earlier record goes in front of the logon half held.
  void hold_logon_pair(std::string_view first_half) {
    std::memcpy(bytes_.data() + RecordSource::record_length, bytes_.data(),
                RecordSource::record_length);
    std::memcpy(bytes_.data(), first_half.data(), RecordSource::record_length);
    length_ = 2 * RecordSource::record_length;
  }
  std::string_view text() const { return {bytes_.data(), length_}; }

 private:
  std::string& current_line_;
  std::array<char, 2 * RecordSource::record_length> bytes_{};
  std::size_t length_ = 0;
};

// A record's share of the log's content hash: its 64 bytes and its number, mixed. The words
// are mixed apart from one another, so the work of a record is a few multiplications side by
// side.
inline std::uint64_t record_hash(std::string_view record, std::int64_t number) {
  constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t sum = static_cast<std::uint64_t>(number) * 0xD6E8FEB86659FD93u;
  // Unrolled, every word's constants are the instructions' own.
#pragma GCC unroll 8
  for (std::size_t at = 0; at < RecordSource::record_length; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, record.data() + at, sizeof word);
    word = (word ^ (at * 0x2545F4914F6CDD1Du)) * multiplier;
    word ^= word >> 29;
    sum += word * (0xBF58476D1CE4E5B9u + 2 * at);
  }
  sum ^= sum >> 32;
  sum *= 0xFF51AFD7ED558CCDu;
  sum ^= sum >> 29;
  return sum;
}

}  // namespace scan_detail

// Scans the records from last down to first into the tally, as the scan of the whole log meets
// them when last is a record at which that scan reads a record afresh (the last record of the
// log, or the one below a logon pair): the same kinds, the same pairs. A logon half at first
// takes the record before it as its first half, as the whole scan does. Errors (a failed read,
// the download table's limit) end it with the tally as far as it got and trace.current_line
// holding the record or pair handled last; trace.step names the step of the failure. The
// content hash is added to only when taken.
template <ScanObserver Observer, SessionHandler Sessions>
void scan_record_range(RecordSource& source, std::int64_t first, std::int64_t last, Trace& trace,
                       Observer& progress, Tally& into, Sessions& sessions,
                       ContentHash hash = ContentHash::taken);

namespace scan_detail {

// The scan's loop, made twice: with the content hash and without, so that neither loop tests
// whether it hashes.
template <bool hashed, ScanObserver Observer, SessionHandler Sessions>
void scan_range(RecordSource& source, std::int64_t first, std::int64_t last, Trace& trace,
                Observer& progress, Tally& into, Sessions& sessions) {
  trace.set_step(Step::scan_set_up);
  // An incomplete last record (one being written, or a cut file) is left alone.
  into.records = source.record_count();
  into.tail_bytes = source.tail_bytes();
  // The incomplete last record is no record of the scan, but part of the log's content: the
  // scan of the log's end hashes it (as its tail bytes and NUL bytes).
  if (last == source.record_count() && source.tail_bytes() != 0) {
    trace.set_step(Step::scan_read_record);
    const std::string_view tail = source.read_record(last + 1);
    if constexpr (hashed) into.content_hash += scan_detail::record_hash(tail, last + 1);
  }
  std::int64_t record_number = last;
  progress.on_begin();

  scan_detail::HeldLine current_line(trace.current_line);
  for (;;) {
    trace.set_step(Step::scan_end_test);
    if (record_number < first) break;

    trace.set_step(Step::scan_read_record);
    const std::string_view record = source.read_record(record_number);
    current_line.hold_record(record);
    progress.on_record(record_number);
    if constexpr (hashed) into.content_hash += scan_detail::record_hash(record, record_number);

    if (is_activity_line(record)) {
      --record_number;
      trace.set_step(Step::activity_keywords);
      ++into.kinds.activity_lines;
      classify_activity_line(current_line.text(), into.statistics, into.downloads);
      if constexpr (LineHandler<Sessions>) {
        sessions.on_activity_line(record_number + 1, current_line.text(), into);
      }
      continue;
    }
    if (is_empty_record(record)) {
      --record_number;
      ++into.kinds.empty_records;
      if constexpr (LineHandler<Sessions>) sessions.on_empty_record(record_number + 1);
      continue;
    }

    // A logon half: its first half is the record before it, whatever that holds.
    --record_number;
    if (record_number < 1) {
      // The log was cut at its front: this half has no first half and counts for nothing.
      into.cut_at_front = true;
      break;
    }
    trace.set_step(Step::scan_read_record);
    // Should this read fail, current_line still holds the logon half.
    const std::string_view first_half = source.read_record(record_number);
    current_line.hold_logon_pair(first_half);
    progress.on_record(record_number);
    if constexpr (hashed) into.content_hash += scan_detail::record_hash(first_half, record_number);
    trace.set_step(Step::logon_keywords);
    ++into.kinds.logon_pairs;
    const LogonFacts facts = parse_logon_pair(current_line.text(), into.statistics);
    if (facts.on_at != LogonFacts::no_on_at) ++into.kinds.logons_on_at;
    if constexpr (LineHandler<Sessions>) sessions.on_logon_record(record_number);
    sessions.on_logon(current_line.text(), facts, into);
    trace.set_step(Step::scan_step_back_pair);
    --record_number;
  }
  sessions.on_end(into);
  progress.on_end();
}

}  // namespace scan_detail

template <ScanObserver Observer, SessionHandler Sessions>
void scan_record_range(RecordSource& source, std::int64_t first, std::int64_t last, Trace& trace,
                       Observer& progress, Tally& into, Sessions& sessions, ContentHash hash) {
  if (hash == ContentHash::taken) {
    scan_detail::scan_range<true>(source, first, last, trace, progress, into, sessions);
  } else {
    scan_detail::scan_range<false>(source, first, last, trace, progress, into, sessions);
  }
}

// Scans every complete record of the source into the tally.
template <ScanObserver Observer, SessionHandler Sessions>
void scan_records(RecordSource& source, Trace& trace, Observer& progress, Tally& into,
                  Sessions& sessions, ContentHash hash = ContentHash::taken) {
  scan_record_range(source, 1, source.record_count(), trace, progress, into, sessions, hash);
}

template <ScanObserver Observer>
void scan_records(RecordSource& source, Trace& trace, Observer& progress, Tally& into,
                  ContentHash hash = ContentHash::taken) {
  NoSessions no_sessions;
  scan_records(source, trace, progress, into, no_sessions, hash);
}

}  // namespace lwt
