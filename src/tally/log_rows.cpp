/*
 * Turns a backward scan of a log into rows by watching counters move: a line's kind is read off by
 * comparing the tally's counters with a snapshot taken after the previous line or logon pair. New
 * rows collect at the ends of the shared vectors and text buffer, past marks that show where the
 * session in hand begins. Its logon pair then either stamps those rows with the call's record or
 * cuts them off. The tally must already include a line when on_activity_line gets it,
 * on_logon_record must come before on_logon, and finish comes last.
 */
#include "tally/log_rows.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "tally/activity_line.hpp"

namespace lwt {

namespace {

// Indexed by the value of LineKind, so the order must match the enum; a kind added there without a
// name here would silently get an empty one.
constexpr std::array<std::string_view, line_kinds> kind_names = {
    "files_downloaded",
    "download_aborts",
    "files_uploaded",
    "calls_switched_450",
    "security_limit_changes",
    "operator_pages",
    "security_violations",
    "users_locked_out",
    "exits_to_dos",
    "locked_out_attempts",
    "password_failures",
    "password_changes",
    "logon",
    "logon_denied",
    "sysop_session",
    "empty",
    "other",
};

// The counters of the keywords in the order of the classification (LineKind's first twelve).
constexpr std::array<std::int64_t CallerStatistics::*, 12> keyword_counters = {
    &CallerStatistics::files_downloaded,       &CallerStatistics::download_aborts,
    &CallerStatistics::files_uploaded,         &CallerStatistics::calls_switched_450,
    &CallerStatistics::security_limit_changes, &CallerStatistics::operator_pages,
    &CallerStatistics::security_violations,    &CallerStatistics::users_locked_out,
    &CallerStatistics::exits_to_dos,           &CallerStatistics::locked_out_attempts,
    &CallerStatistics::password_failures,      &CallerStatistics::password_changes,
};

LineKind logon_kind(LogonKind kind) {
  switch (kind) {
    case LogonKind::sysop:
      return LineKind::sysop_session;
    case LogonKind::denied:
      return LineKind::logon_denied;
    case LogonKind::user:
      break;
  }
  return LineKind::logon;
}

}  // namespace

std::string_view line_kind_name(LineKind kind) {
  return kind_names[static_cast<std::size_t>(kind)];
}

// Expects characters '0' to '9' only, as it does not check them. Empty input gives none rather
// than 0, so a call without a speed stays distinct from one with speed 0.
std::optional<std::int64_t> speed_number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t number = 0;
  for (const char digit : digits) {
    const int value = digit - '0';
    // Tests before multiplying, since signed overflow is undefined. With 922337203685477580 read
    // so far, a next digit 7 still fits (the maximum itself), while 8 lowers the limit to
    // 922337203685477579 and gives none.
    if (number > (std::numeric_limits<std::int64_t>::max() - value) / 10) return std::nullopt;
    number = number * 10 + value;
  }
  return number;
}

// Rows already in the given LogRows lie before the marks, so dropping a session cannot remove
// them. The rows are held by reference and must outlive this object.
RowTally::RowTally(const DateRange& dates, Tally& tally, CallStatistics* calls, RowTables wanted,
                   LogRows& rows)
    : sessions_(dates, tally, calls),
      filtered_(dates.limits()),
      wanted_(wanted),
      rows_(rows),
      before_(counters_of(tally.statistics)),
      transfers_from_(rows.transfers.size()),
      events_from_(rows.events.size()),
      texts_from_(rows.texts.size()) {}

void RowTally::reserve(std::int64_t records) {
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(records, 0));
  std::size_t text_bytes = 0;
  // A line's bytes are its records'; a file name is at most 12 bytes; a call's name and city
  // are within its logon line's 128 bytes.
  if (wanted_.events) {
    rows_.events.reserve(count);
    text_bytes += count * 64;
  }
  if (wanted_.transfers) {
    rows_.transfers.reserve(count);
    text_bytes += count * 12;
  }
  if (wanted_.calls) {
    // A call takes a logon pair, which is two records.
    rows_.calls.reserve(count / 2);
    text_bytes += count / 2 * 128;
  }
  rows_.texts.reserve(text_bytes);
}

RowTally::Counters RowTally::counters_of(const CallerStatistics& statistics) {
  Counters counters;
  for (std::size_t k = 0; k < keyword_counters.size(); ++k) {
    counters.keywords[k] = statistics.*keyword_counters[k];
  }
  counters.downloads_xmodem = statistics.downloads_xmodem;
  counters.uploads_xmodem = statistics.uploads_xmodem;
  return counters;
}

TextSpan RowTally::keep_text(std::string_view bytes) {
  // The span holds an offset, not a pointer, so it stays valid if the string reallocates; it must
  // be built before the append, while the size is still where the new bytes will start.
  const TextSpan span{rows_.texts.size(), static_cast<std::uint32_t>(bytes.size())};
  rows_.texts.append(bytes);
  return span;
}

void RowTally::on_activity_line(std::int64_t record, std::string_view line, const Tally& tally) {
  // The line counted toward the one counter of its keyword that it moved, or toward none.
  const Counters now = counters_of(tally.statistics);
  LineKind kind = LineKind::other;
  for (std::size_t k = 0; k < now.keywords.size(); ++k) {
    // The first counter that moved decides the kind, and its index is the kind's value.
    if (now.keywords[k] != before_.keywords[k]) {
      kind = static_cast<LineKind>(k);
      break;
    }
  }
  if (kind == LineKind::files_downloaded || kind == LineKind::files_uploaded) {
    const bool download = kind == LineKind::files_downloaded;
    // Counted even when no transfer rows are wanted, because the call's row reports these totals.
    ++(download ? downloads_ : uploads_);
    if (wanted_.transfers) {
      // If files_downloaded went from 4 to 5 and downloads_xmodem from 2 to 3, the transfer was
      // xmodem; had the second stayed at 2, it would be ascii.
      const bool xmodem = download ? now.downloads_xmodem != before_.downloads_xmodem
                                   : now.uploads_xmodem != before_.uploads_xmodem;
      rows_.transfers.push_back(TransferRow{
          record, no_call, download ? Direction::download : Direction::upload,
          xmodem ? Protocol::xmodem : Protocol::ascii, keep_text(transfer_file_name(line))});
    }
  }
  if (wanted_.events) rows_.events.push_back(EventRow{record, no_call, kind, keep_text(line)});
  before_ = now;
}

void RowTally::on_empty_record(std::int64_t record) {
  if (wanted_.events) rows_.events.push_back(EventRow{record, no_call, LineKind::empty, {}});
}

// Works only on what lies past the marks, and leaves moving them to on_logon. Rows that count but
// belong to no call keep the no_call they were created with.
void RowTally::settle_session(bool counts, std::int64_t call_record) {
  if (!counts) {
    rows_.transfers.resize(transfers_from_);
    rows_.events.resize(events_from_);
    // The texts can be cut by length because the dropped rows' bytes are the last ones appended.
    rows_.texts.resize(texts_from_);
  } else if (call_record != no_call) {
    for (std::size_t k = transfers_from_; k < rows_.transfers.size(); ++k) {
      rows_.transfers[k].call_record = call_record;
    }
    for (std::size_t k = events_from_; k < rows_.events.size(); ++k) {
      rows_.events[k].call_record = call_record;
    }
  }
}

bool RowTally::on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally) {
  // A sysop session is a call too if it has its "on at"; a denied logon never is.
  const bool call = facts.on_at != LogonFacts::no_on_at && facts.kind != LogonKind::denied;
  const std::int64_t record = logon_record_;
  if (wanted_.events) {
    // Added before the session is settled, so that the pair's own event is stamped or dropped
    // along with the session's lines.
    rows_.events.push_back(EventRow{record, no_call, logon_kind(facts.kind), keep_text(pair)});
  }
  const bool counts = sessions_.on_logon(pair, facts, tally);
  settle_session(counts, call ? record : no_call);
  if (counts && call && wanted_.calls) {
    const CallFacts read = call_facts(pair, facts);
    CallRow row;
    row.record = record;
    row.date = read.date;
    row.minute = read.minute;
    row.sysop = facts.kind == LogonKind::sysop;
    row.name = keep_text(read.caller);
    if (read.has_city) row.city = keep_text(read.city);
    row.speed = speed_number(read.speed);
    row.connect_tenths = facts.duration_tenths;
    row.downloads = downloads_;
    row.uploads = uploads_;
    rows_.calls.push_back(row);
  }
  // From here the next session begins. The text mark has to be taken after the call's name and
  // city are stored, or dropping the next session would cut them off.
  downloads_ = uploads_ = 0;
  transfers_from_ = rows_.transfers.size();
  events_from_ = rows_.events.size();
  texts_from_ = rows_.texts.size();
  // A session left out takes its counts back.
  before_ = counters_of(tally.statistics);
  return counts;
}

void RowTally::on_end(Tally& tally) {
  sessions_.on_end(tally);
  // The lines before the first logon line are in no call's session, and in no session that a
  // date filter keeps.
  settle_session(!filtered_, no_call);
}

// Reversing breaks no links: rows refer to calls by record number and to texts by offset, and the
// texts themselves stay in scan order. A second call would undo the first.
void RowTally::finish() {
  std::reverse(rows_.calls.begin(), rows_.calls.end());
  std::reverse(rows_.transfers.begin(), rows_.transfers.end());
  std::reverse(rows_.events.begin(), rows_.events.end());
}

}  // namespace lwt
