#pragma once
// Every call, transfer and line of a log as a row, in the order of the file, for the row tables
// of a batch report (calls, transfers, events). They are kept only when such a table is asked
// for: a session handler of the backward scan (RowTally) takes them down while the scan counts,
// each field as the figures of the calls read it, and keeps the rows of the sessions that count.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.hpp"
#include "tally/filter.hpp"
#include "tally/logon_line.hpp"
#include "tally/sessions.hpp"
#include "tally/tally.hpp"

namespace lwt {

// Which row tables a run keeps.
struct RowTables {
  bool calls = false;
  bool transfers = false;
  bool events = false;
  bool any() const { return calls || transfers || events; }
  bool operator==(const RowTables&) const = default;
};

// What a line counts toward first: the counters of the activity lines in the order of the
// classification, then the kinds of logon pairs, empty records and lines without a keyword.
enum class LineKind : std::uint8_t {
  files_downloaded,
  download_aborts,
  files_uploaded,
  calls_switched_450,
  security_limit_changes,
  operator_pages,
  security_violations,
  users_locked_out,
  exits_to_dos,
  locked_out_attempts,
  password_failures,
  password_changes,
  logon,
  logon_denied,
  sysop_session,
  empty,
  other,
};
inline constexpr std::size_t line_kinds = static_cast<std::size_t>(LineKind::other) + 1;

// "files_downloaded", ..., "logon", "logon_denied", "sysop_session", "empty", "other".
std::string_view line_kind_name(LineKind kind);

// Bytes of a row kept in LogRows::texts.
struct TextSpan {
  std::size_t at = 0;
  std::uint32_t length = 0;
};

inline constexpr std::int64_t no_call = 0;  // a call_record of a line in no call's session

struct CallRow {
  std::int64_t record = 0;  // the logon pair's first record, from 1
  std::optional<CivilDate> date;
  std::optional<int> minute;  // of the day
  bool sysop = false;
  TextSpan name;
  std::optional<TextSpan> city;
  std::optional<std::int64_t> speed;  // the number before " BAUD"
  std::int64_t connect_tenths = 0;
  std::int64_t downloads = 0;
  std::int64_t uploads = 0;
};

enum class Direction : std::uint8_t { download, upload };
enum class Protocol : std::uint8_t { xmodem, ascii };

struct TransferRow {
  std::int64_t record = 0;
  std::int64_t call_record = no_call;
  Direction direction = Direction::download;
  Protocol protocol = Protocol::ascii;
  TextSpan file;
};

struct EventRow {
  std::int64_t record = 0;  // a logon pair's first
  std::int64_t call_record = no_call;
  LineKind kind = LineKind::other;
  TextSpan text;  // 64 bytes, 128 for a logon pair, none for an empty record
};

struct LogRows {
  std::vector<CallRow> calls;
  std::vector<TransferRow> transfers;
  std::vector<EventRow> events;
  std::string texts;  // the bytes the rows' spans look at
  std::string_view text(TextSpan span) const { return {texts.data() + span.at, span.length}; }
};

// The number before " BAUD" as the figures of the calls read it; none without one, or for one
// too large for 64 bits.
std::optional<std::int64_t> speed_number(std::string_view digits);

// The session handler of a scan that keeps rows: the date filter and the figures of the calls
// as SessionTally counts them, and the rows of the tables wanted. The scan meets a session's
// lines before its logon pair, so they wait until the pair tells whether the session counts and
// which call holds them; finish() puts the rows in the order of the file.
class RowTally {
 public:
  RowTally(const DateRange& dates, Tally& tally, CallStatistics* calls, RowTables wanted,
           LogRows& rows);

  // Room for the rows of a log of so many records, at most: taken once, so that the rows never
  // move while the scan adds them (the pages that stay unused are never touched).
  void reserve(std::int64_t records);

  void on_activity_line(std::int64_t record, std::string_view line, const Tally& tally);
  void on_empty_record(std::int64_t record);
  void on_logon_record(std::int64_t record) { logon_record_ = record; }
  bool on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally);
  void on_end(Tally& tally);
  // After the scan: the rows from the first record to the last.
  void finish();

 private:
  // The counters a line may count toward, as they stood before it.
  struct Counters {
    std::array<std::int64_t, 12> keywords{};
    std::int64_t downloads_xmodem = 0;
    std::int64_t uploads_xmodem = 0;
  };
  static Counters counters_of(const CallerStatistics& statistics);
  TextSpan keep_text(std::string_view bytes);
  // The rows since the last logon pair belong to the session of this one (call_record, none
  // for a pair that is no call) or are dropped with it.
  void settle_session(bool counts, std::int64_t call_record);

  SessionTally sessions_;
  bool filtered_;
  RowTables wanted_;
  LogRows& rows_;
  Counters before_;
  std::int64_t logon_record_ = 0;
  // Where the rows of the session in hand begin.
  std::size_t transfers_from_ = 0;
  std::size_t events_from_ = 0;
  std::size_t texts_from_ = 0;
  std::int64_t downloads_ = 0;  // of the session in hand
  std::int64_t uploads_ = 0;
};

}  // namespace lwt
