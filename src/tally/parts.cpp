#include "tally/parts.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace lwt {
namespace {

// The first_logon_date of a part that has met no logon pair with "on at" (counted) yet: longer
// than any text a pair gives (8 characters at most), so the join can tell it from every date,
// an empty one included.
constexpr std::string_view no_logon_met = "(no logon)";

// The sum of the durations below which every partial sum in single precision is exact, in
// tenths of a second: 2^24 seconds.
constexpr std::int64_t exact_connect_tenths = (std::int64_t{1} << 24) * 10;

constexpr std::size_t duration_fields[] = {120, 123, 126};  // positions 121, 124 and 127

// An activity line or an empty record: the record before it is read afresh, whatever lies above.
bool record_before_read_afresh(std::string_view record) {
  return scan_detail::is_activity_line(record) || scan_detail::is_empty_record(record);
}

// The first record of the part above a cut made at or below top and not below floor: the first
// half of the logon pair met first below the first activity line or empty record at or below
// top. Nothing when there is none, or when only activity lines and empty records lie below it
// down to floor.
std::optional<std::int64_t> cut_near(RecordSource& source, std::int64_t top, std::int64_t floor) {
  for (std::int64_t record = top; record >= floor; --record) {
    if (!record_before_read_afresh(source.read_record(record))) continue;
    for (std::int64_t below = record - 1; below >= floor; --below) {
      // The first record of neither kind is a logon half; its first half is the one before it.
      if (!record_before_read_afresh(source.read_record(below))) return below - 1;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

bool xmodem_letter(const std::string& protocol_letter) {
  return protocol_letter.size() == 1 && (protocol_letter[0] == 'X' || protocol_letter[0] == 'x');
}

// What the one scan has of the period, the protocol letter and the log's size after the records
// of two neighbouring parts, where adding their tallies (which combines logs by the calendar)
// does not give it.
struct InFileOrder {
  std::string first_logon_date;
  std::string first_logon_time;
  std::string last_logon_date;
  std::string last_logon_time;
  std::string protocol_letter;
  bool protocol_letter_known = false;
  std::int64_t records = 0;
  std::size_t tail_bytes = 0;
};

}  // namespace

std::vector<RecordRange> choose_parts(RecordSource& source, std::size_t parts,
                                      std::int64_t min_records) {
  const std::int64_t count = source.record_count();
  // A part holds at least a logon pair and the record the scan of the part below starts at.
  min_records = std::max<std::int64_t>(min_records, 3);
  parts = std::min(parts, static_cast<std::size_t>(count / min_records));

  std::vector<std::int64_t> starts;  // of the parts above the oldest, the newest first
  if (parts >= 2) {
    const std::int64_t share = count / static_cast<std::int64_t>(parts);
    std::int64_t above = count + 1;  // the first record of the part above the cut looked for
    for (std::size_t k = parts - 1; k >= 1; --k) {
      const std::int64_t top = std::min(static_cast<std::int64_t>(k) * share, above - min_records);
      const std::int64_t floor = std::max(top - share / 2, min_records + 2);
      if (top < floor) continue;
      if (const std::optional<std::int64_t> start = cut_near(source, top, floor)) {
        starts.push_back(*start);
        above = *start;
      }
    }
  }

  std::vector<RecordRange> ranges;
  std::int64_t first = 1;
  for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
    ranges.push_back({first, *start - 1});
    first = *start;
  }
  ranges.push_back({first, count});
  return ranges;
}

bool whole_duration(std::string_view pair) {
  for (const std::size_t at : duration_fields) {
    if (at + 1 >= pair.size()) return false;
    // A field of two characters reads as a fraction only as "." and a digit, as a negative
    // number only as "-" and a digit (a zero is no matter either way).
    const char lead = pair[at];
    const char digit = pair[at + 1];
    if ((lead == '-' || lead == '.') && digit >= '1' && digit <= '9') return false;
  }
  return true;
}

void start_part(Tally& tally, bool newest) {
  tally.downloads.limit = no_download_limit;
  tally.statistics.protocol_letter_known = newest;
  tally.statistics.first_logon_date.assign(no_logon_met);
}

void join_newer_part(PartTally& older, PartTally& newer) {
  older.range.last = newer.range.last;
  if (newer.failure) {
    // The newer part's failure is the one the one scan meets first.
    older.failure = newer.failure;
    older.trace = std::move(newer.trace);
  }
  if (older.failure) return;

  CallerStatistics& into = older.tally.statistics;
  CallerStatistics& above = newer.tally.statistics;
  // Transfers the older part met before its first "using " take the letter carried out of the
  // part above it, where that part knows it; else they wait for the parts above both.
  if (above.protocol_letter_known) {
    if (xmodem_letter(above.protocol_letter)) {
      into.downloads_xmodem += into.downloads_unsettled;
      into.downloads_ascii -= into.downloads_unsettled;
      into.uploads_xmodem += into.uploads_unsettled;
      into.uploads_ascii -= into.uploads_unsettled;
    }
    into.downloads_unsettled = 0;
    into.uploads_unsettled = 0;
  }

  InFileOrder after;
  const bool older_met_logon = into.first_logon_date != no_logon_met;
  after.first_logon_date = older_met_logon ? into.first_logon_date : above.first_logon_date;
  after.first_logon_time = older_met_logon ? into.first_logon_time : above.first_logon_time;
  const bool newer_has_period = has_logon(above);
  after.last_logon_date = newer_has_period ? above.last_logon_date : into.last_logon_date;
  after.last_logon_time = newer_has_period ? above.last_logon_time : into.last_logon_time;
  after.protocol_letter = into.protocol_letter_known ? into.protocol_letter : above.protocol_letter;
  after.protocol_letter_known = into.protocol_letter_known || above.protocol_letter_known;
  after.records = older.tally.records;
  after.tail_bytes = older.tally.tail_bytes;
  // The scan meets the calls newest first: the older part's newest dated call against the
  // newer part's oldest.
  const bool out_of_order = newer.last_dated_call && older.first_dated_call &&
                            *newer.last_dated_call < *older.first_dated_call;

  older.tally += newer.tally;

  into.first_logon_date = std::move(after.first_logon_date);
  into.first_logon_time = std::move(after.first_logon_time);
  into.last_logon_date = std::move(after.last_logon_date);
  into.last_logon_time = std::move(after.last_logon_time);
  into.protocol_letter = std::move(after.protocol_letter);
  into.protocol_letter_known = after.protocol_letter_known;
  older.tally.records = after.records;
  older.tally.tail_bytes = after.tail_bytes;
  if (out_of_order) ++older.tally.calls.out_of_order;
  if (newer.first_dated_call) older.first_dated_call = newer.first_dated_call;
  if (!older.last_dated_call) older.last_dated_call = newer.last_dated_call;
  older.whole_durations = older.whole_durations && newer.whole_durations;
  // What the newer part held is in the older one now: its tables go here, on this thread.
  const Tally joined = std::move(newer.tally);
}

PartQueue::PartQueue(std::vector<PartTally>& parts)
    : parts_(parts),
      left_(parts.size()),
      ready_to_(parts.size(), none),
      ready_from_(parts.size(), none) {}

std::optional<std::size_t> PartQueue::next() {
  const std::lock_guard lock(mutex_);
  if (failed_ || left_ == 0) return std::nullopt;
  return --left_;
}

void PartQueue::make_ready(std::size_t first, std::size_t last) {
  ready_to_[first] = last;
  ready_from_[last] = first;
}

void PartQueue::done(std::size_t k) {
  std::unique_lock lock(mutex_);
  if (parts_[k].failure) {
    failed_ = true;
    return;
  }
  std::size_t first = k;
  std::size_t last = k;
  for (;;) {
    // The neighbours read and not being joined are taken out of the ready ones; those being
    // joined are made ready by their own thread, which then finds this one.
    const std::size_t below = first > 0 ? ready_from_[first - 1] : none;
    const std::size_t above = last + 1 < parts_.size() ? ready_to_[last + 1] : none;
    if (below == none && above == none) break;
    if (below != none) {
      ready_to_[below] = none;
      ready_from_[first - 1] = none;
    }
    if (above != none) {
      ready_from_[above] = none;
      ready_to_[last + 1] = none;
    }
    lock.unlock();
    try {
      if (below != none) {
        join_newer_part(parts_[below], parts_[first]);
        first = below;
      }
      if (above != none) {
        join_newer_part(parts_[first], parts_[last + 1]);
        last = above;
      }
    } catch (...) {
      lock.lock();
      if (!parts_[first].failure) parts_[first].failure = std::current_exception();
      failed_ = true;
      return;
    }
    lock.lock();
  }
  make_ready(first, last);
}

PartTally PartQueue::result() {
  for (std::size_t k = parts_.size(); k-- > 0;) {
    if (parts_[k].failure) return std::move(parts_[k]);
  }
  return std::move(parts_.front());
}

std::optional<Tally> joined_tally(PartTally& whole) {
  if (!whole.whole_durations) return std::nullopt;
  if (whole.tally.statistics.session_tenths >= exact_connect_tenths) return std::nullopt;
  Tally joined = std::move(whole.tally);
  if (joined.statistics.first_logon_date == no_logon_met) {
    joined.statistics.first_logon_date.clear();
  }
  return joined;
}

}  // namespace lwt
