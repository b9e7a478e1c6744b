// Tallies added together: several logs into one combined report, or the parts of one log read
// side by side.

#include <cstddef>
#include <optional>
#include <utility>

#include "base/date_time.hpp"
#include "base/error.hpp"
#include "tally/download_table.hpp"
#include "tally/figure_table.hpp"
#include "tally/tally.hpp"

namespace lwt {
namespace {

// Where a logon stands on the calendar: its day number, then its minute of the day. A date the
// calendar cannot compute with (a month past 13) has no place.
std::optional<std::pair<float, float>> calendar_place(const std::string& date,
                                                      const std::string& time) {
  // Either call raising ProgramError gives up the whole place: a good date with a time that fails
  // has none.
  try {
    return std::make_pair(day_number(date), minute_of_day(time));
  } catch (const ProgramError&) {
    return std::nullopt;
  }
}

// A logon placed on the calendar comes before one that has no place; of two without a place the
// one held stays.
bool earlier(const std::string& date, const std::string& time, const std::string& than_date,
             const std::string& than_time) {
  const auto place = calendar_place(date, time);
  const auto than = calendar_place(than_date, than_time);
  if (!place) return false;
  // Pairs compare by day first, then by minute: (5, 1380) comes before (6, 600). Equal places give
  // false, so on a tie add_period keeps the logon already held.
  return !than || *place < *than;
}

void add_counters(CallerStatistics& into, const CallerStatistics& other) {
  for (const FigureRow& row : figure_table) {
    if (row.counter != nullptr) into.*row.counter += other.*row.counter;
  }
  // The counts that are no figure of the report's.
  std::int64_t CallerStatistics::*const others[] = {
      &CallerStatistics::session_tenths,
      &CallerStatistics::downloads_unsettled,
      &CallerStatistics::uploads_unsettled,
      &CallerStatistics::lines_without_keyword,
  };
  for (const auto counter : others) into.*counter += other.*counter;
  into.session_seconds += other.session_seconds;
}

void add_period(CallerStatistics& into, const CallerStatistics& other) {
  if (!has_logon(other)) return;
  if (!has_logon(into)) {
    into.first_logon_date = other.first_logon_date;
    into.first_logon_time = other.first_logon_time;
    into.last_logon_date = other.last_logon_date;
    into.last_logon_time = other.last_logon_time;
    return;
  }
  if (earlier(other.first_logon_date, other.first_logon_time, into.first_logon_date,
              into.first_logon_time)) {
    into.first_logon_date = other.first_logon_date;
    into.first_logon_time = other.first_logon_time;
  }
  if (earlier(into.last_logon_date, into.last_logon_time, other.last_logon_date,
              other.last_logon_time)) {
    into.last_logon_date = other.last_logon_date;
    into.last_logon_time = other.last_logon_time;
  }
}

}  // namespace

bool holds_no_callers_line(const Tally& tally) {
  const bool empty = tally.records == 0 && tally.tail_bytes == 0;
  return !empty && tally.kinds.logons_on_at == 0 &&
         tally.kinds.activity_lines == tally.statistics.lines_without_keyword;
}

Tally& operator+=(Tally& into, const Tally& other) {
  add_counters(into.statistics, other.statistics);
  add_period(into.statistics, other.statistics);
  const DownloadTable& downloads = other.downloads;
  for (int slot = 1; slot <= downloads.distinct_files; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    add_download(downloads.download_names[at], downloads.download_counts[at], into.downloads);
  }
  into.records += other.records;
  into.tail_bytes += other.tail_bytes;
  into.cut_at_front = into.cut_at_front || other.cut_at_front;
  into.kinds.activity_lines += other.kinds.activity_lines;
  into.kinds.empty_records += other.kinds.empty_records;
  into.kinds.logon_pairs += other.kinds.logon_pairs;
  into.kinds.logons_on_at += other.kinds.logons_on_at;
  into.content_hash += other.content_hash;
  into.left_out.sessions += other.left_out.sessions;
  into.left_out.logons_without_date += other.left_out.logons_without_date;
  into.left_out.lines_before_first_logon += other.left_out.lines_before_first_logon;
  into.calls += other.calls;
  return into;
}

}  // namespace lwt
