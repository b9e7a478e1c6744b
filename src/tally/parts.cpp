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

bool has_period(const CallerStatistics& statistics) {
  return !(statistics.last_logon_date.size() == 1 && statistics.last_logon_date[0] == ' ');
}

bool xmodem_letter(const std::string& protocol_letter) {
  return protocol_letter.size() == 1 && (protocol_letter[0] == 'X' || protocol_letter[0] == 'x');
}

// What the one scan has of the period, the protocol letter and the log's size after the older
// part's records, where adding the tallies (which combines logs by the calendar) does not give it.
struct InFileOrder {
  std::string first_logon_date;
  std::string first_logon_time;
  std::string last_logon_date;
  std::string last_logon_time;
  std::string protocol_letter;
  std::int64_t records = 0;
  std::size_t tail_bytes = 0;
};

// Joins the part scanned after the parts already joined (the one before them in the log).
void join_older_part(Tally& joined, PartTally& part,
                     std::optional<CalendarMinute>& oldest_dated_call) {
  CallerStatistics& newer = joined.statistics;
  CallerStatistics& older = part.tally.statistics;

  // Transfers the older part met before its first "using " took the letter carried out of the
  // parts above it.
  if (xmodem_letter(newer.protocol_letter)) {
    older.downloads_xmodem += older.downloads_unsettled;
    older.downloads_ascii -= older.downloads_unsettled;
    older.uploads_xmodem += older.uploads_unsettled;
    older.uploads_ascii -= older.uploads_unsettled;
  }
  older.downloads_unsettled = 0;
  older.uploads_unsettled = 0;

  InFileOrder after;
  const bool older_met_logon = older.first_logon_date != no_logon_met;
  after.first_logon_date = older_met_logon ? older.first_logon_date : newer.first_logon_date;
  after.first_logon_time = older_met_logon ? older.first_logon_time : newer.first_logon_time;
  const bool newer_has_period = has_period(newer);
  after.last_logon_date = newer_has_period ? newer.last_logon_date : older.last_logon_date;
  after.last_logon_time = newer_has_period ? newer.last_logon_time : older.last_logon_time;
  after.protocol_letter =
      older.protocol_letter_known ? older.protocol_letter : newer.protocol_letter;
  after.records = joined.records;
  after.tail_bytes = joined.tail_bytes;

  joined += part.tally;

  newer.first_logon_date = std::move(after.first_logon_date);
  newer.first_logon_time = std::move(after.first_logon_time);
  newer.last_logon_date = std::move(after.last_logon_date);
  newer.last_logon_time = std::move(after.last_logon_time);
  newer.protocol_letter = std::move(after.protocol_letter);
  newer.protocol_letter_known = true;
  joined.records = after.records;
  joined.tail_bytes = after.tail_bytes;

  // The scan meets the calls newest first: the older part's newest dated call against the
  // oldest one before it.
  if (oldest_dated_call && part.first_dated_call && *oldest_dated_call < *part.first_dated_call) {
    ++joined.calls.out_of_order;
  }
  if (part.last_dated_call) oldest_dated_call = part.last_dated_call;
}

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

std::optional<Tally> join_parts(std::vector<PartTally>& parts) {
  if (parts.empty()) return std::nullopt;
  std::int64_t connect_tenths = 0;
  for (const PartTally& part : parts) {
    if (!part.whole_durations) return std::nullopt;
    connect_tenths += part.tally.statistics.session_tenths;
  }
  if (connect_tenths >= exact_connect_tenths) return std::nullopt;

  Tally joined = std::move(parts.back().tally);
  std::optional<CalendarMinute> oldest_dated_call = parts.back().last_dated_call;
  for (std::size_t k = parts.size() - 1; k-- > 0;) {
    join_older_part(joined, parts[k], oldest_dated_call);
  }
  if (joined.statistics.first_logon_date == no_logon_met) {
    joined.statistics.first_logon_date.clear();
  }
  return joined;
}

}  // namespace lwt
