#include "tally/parts.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace lwt {
namespace {

// An activity line or an empty record: the record before it is read afresh, whatever lies above.
bool record_before_read_afresh(std::string_view record) {
  return scan_detail::is_activity_line(record) || scan_detail::is_empty_record(record);
}

}  // namespace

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

void join_newer_part(PartTally& older, PartTally& newer) {
  older.range.last = newer.range.last;
  if (newer.failure) {
    // The newer part's failure is the one the one scan meets first.
    older.failure = newer.failure;
    older.trace = std::move(newer.trace);
  }
  if (older.failure) return;
  join_newer(older, newer);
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

Tally joined_tally(PartTally& whole) {
  return finished_tally(whole);
}

}  // namespace lwt
