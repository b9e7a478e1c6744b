/*
 * Undoes what sessions outside a date range added to a tally. Lines are counted first and judged
 * when their logon arrives: admit checks its date and, if the session is left out, rolls the
 * statistics back to the snapshot keep took last. Download counts are undone through a journal of
 * touched slots. on_end comes last and takes back lines no logon claimed.
 */
#include "tally/filter.hpp"

#include <cstddef>
#include <utility>

#include "tally/download_table.hpp"

namespace lwt {

namespace {

constexpr std::size_t date_offset = 6;  // from the start of "on at"
constexpr std::size_t date_length = 8;

// The counts a session adds; the protocol letter and its state carry over the whole log, and the
// lines without a keyword are counted whatever their session.
void restore_counts(CallerStatistics& into, const CallerStatistics& kept) {
  const std::string letter = std::move(into.protocol_letter);
  const bool letter_known = into.protocol_letter_known;
  const std::int64_t without_keyword = into.lines_without_keyword;
  into = kept;
  into.protocol_letter = letter;
  into.protocol_letter_known = letter_known;
  into.lines_without_keyword = without_keyword;
}

}  // namespace

std::optional<CivilDate> logon_date(std::string_view pair, const LogonFacts& facts) {
  if (facts.on_at == LogonFacts::no_on_at) return std::nullopt;
  const std::size_t at = facts.on_at + date_offset;
  // With on_at 20 the date starts at 26, so a pair of 26 characters has none.
  if (at >= pair.size()) return std::nullopt;
  return calendar_date(pair.substr(at, date_length));
}

DateFilter::DateFilter(DateRange range, Tally& tally) : range_(range), tally_(tally) {
  // The table points into this object until the destructor runs, so the filter must not move and
  // the tally must outlive it.
  tally_.downloads.journal = &downloads_since_;
  keep(tally_);
}

DateFilter::~DateFilter() {
  tally_.downloads.journal = nullptr;
}

void DateFilter::keep(const Tally& tally) {
  kept_.statistics = tally.statistics;
  kept_.activity_lines = tally.kinds.activity_lines;
  downloads_since_.clear();
}

void DateFilter::take_back(Tally& tally) {
  restore_counts(tally.statistics, kept_.statistics);
  // One journal entry stands for one download, so a name recorded three times loses 3. A name left
  // at 0 keeps its slot until on_end.
  for (const std::uint32_t slot : downloads_since_) tally.downloads.download_counts[slot] -= 1;
  downloads_since_.clear();
}

bool DateFilter::admit(std::string_view pair, const LogonFacts& facts, Tally& tally) {
  const std::optional<CivilDate> date = logon_date(pair, facts);
  bool counts = true;
  if (!date) {
    ++tally.left_out.logons_without_date;
    counts = false;
  } else if (!range_.contains(*date)) {
    ++tally.left_out.sessions;
    counts = false;
  }
  if (!counts) take_back(tally);
  keep(tally);
  return counts;
}

void DateFilter::on_end(Tally& tally) {
  const std::int64_t lines = tally.kinds.activity_lines - kept_.activity_lines;
  if (lines != 0) {
    tally.left_out.lines_before_first_logon += lines;
    take_back(tally);
  }
  // keep empties the journal before the drop renumbers the slots it refers to.
  keep(tally);
  drop_unused_downloads(tally.downloads);
}

}  // namespace lwt
