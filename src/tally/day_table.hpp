#pragma once
// The counts of the calls of every day of a log's period.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tally/call_counts.hpp"

namespace lwt {

// The figures of the days of the period, by day number (days since 1970-01-01), held in one block
// from the earliest day to the latest, the days between them without calls as zeros: a call's
// look-up is an index, no hash. The block grows at either end by half its size or more, so that
// the backward scan, which meets the days newest first, adds them in constant time; it takes at
// most 2 x 32 bytes for each day the log spans, whatever the number of calls.
class DayTable {
 public:
  // Adds figures to a day's. Most calls are of a day the block holds already (the day of the
  // call before): that is done inline, the block's growth apart.
  void add(std::int64_t day, const CallCounts& figures) {
    const auto at = static_cast<std::uint64_t>(day - base_);
    if (at >= slots_.size()) {
      add_outside(day, figures);
      return;
    }
    slots_[at] += figures;
    first_ = first_ < day ? first_ : day;
    last_ = last_ > day ? last_ : day;
  }

  bool empty() const { return !in_use_; }
  // The earliest and the latest day added; only when not empty.
  std::int64_t first_day() const { return first_; }
  std::int64_t last_day() const { return last_; }
  // The figures of a day; zeros for a day without calls.
  const CallCounts& on(std::int64_t day) const {
    static constexpr CallCounts none{};
    if (!in_use_ || day < first_ || day > last_) return none;
    return slots_[static_cast<std::size_t>(day - base_)];
  }
  // The days with calls, earliest first, as (day, figures).
  class Iterator {
   public:
    Iterator(const DayTable& table, std::int64_t day) : table_(&table), day_(day) { skip(); }
    std::pair<std::int64_t, const CallCounts&> operator*() const {
      return {day_, table_->on(day_)};
    }
    Iterator& operator++() {
      ++day_;
      skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return day_ == other.day_; }

   private:
    void skip() {
      while (day_ <= table_->last_ && table_->on(day_).calls == 0) ++day_;
    }
    const DayTable* table_;
    std::int64_t day_;
  };
  Iterator begin() const { return Iterator(*this, in_use_ ? first_ : 1); }
  Iterator end() const { return Iterator(*this, in_use_ ? last_ + 1 : 1); }

 private:
  // The first day, or one outside the block: the block grown for it.
  void add_outside(std::int64_t day, const CallCounts& figures);

  std::vector<CallCounts> slots_;  // slots_[k] is day base_ + k
  std::int64_t base_ = 0;
  std::int64_t first_ = 0;
  std::int64_t last_ = 0;
  bool in_use_ = false;
};

}  // namespace lwt
