#pragma once
// The tally of a run of neighbouring records of a log, scanned on its own, kept with what it
// takes to join it with the tally of the records after it (newer, scanned before it by the one
// backward scan) or before it (older): the join is the tally that the one scan of both runs gives,
// field for field. The parts of a large log read side by side are joined so; so is the tally of
// a log kept from an earlier run with that of the records appended since.
//
// Where a run may begin and end. The one scan must read the newer run's records as the newer
// run's own scan does, and the older run's as the older run's own scan does: the newer run begins
// (in file order) with the first half of a logon pair that the one scan reads as a pair (the
// record before it, the older run's last, is then read afresh), so no session (a logon line and
// the activity lines after it, up to the next logon line) crosses the join. choose_parts
// (parts.hpp) finds such places: below the first activity line or empty record under a point,
// the first record of neither kind is the second half of a pair. Records appended to a log end
// the older run's last session where the first appended record is a logon pair's first half;
// appended activity lines belong to the session before them, so a run that goes on from an
// earlier one begins at that session's logon pair, scanned again.
//
// What a join settles:
// - the protocol letter: a run other than the newest starts with the letter not known
//   (start_partial); transfers it counts before its first "using " are counted as ASCII and as
//   unsettled, and are settled by the letter carried out of the newer run, once one knows it;
// - the connect time, summed in single precision in scan order, newest first, with two
//   roundings a call: ((hours x 3600 + minutes x 60) + sum) + seconds. A run keeps its calls'
//   two addends in scan order (connect_addends), and the join sums the older run's addends again
//   onto the newer run's sum: the result is the one scan's, bit for bit, whatever the durations.
//   Where every duration is whole seconds, none negative, and the joined total stays below
//   2^24 seconds, every partial sum is exact and the two sums are added instead;
// - the period: the last logon is that of the newest run with a logon counted, the first logon
//   that of the oldest (file order, not the calendar);
// - the calls out of order: the newest dated call of the older run against the oldest dated call
//   of the newer;
// - the download table, merged by name (a name is counted only where its sessions count), and
//   every counter and figure of the calls, added.
// - the log's size (its records and an incomplete last record): the newer run's, whose scan
//   looked at the log last.
//
// A partial tally that nothing newer will be joined onto (one that holds the log's last record,
// in a run that does not keep the log's tally for later) need not keep its addends:
// keeps_addends false. One that is kept for records still to come (a log that grows at its end)
// is started as a run below the newest, keeping its addends, so that its transfers before the
// first "using " stay unsettled and its first logon stays marked as not met; its report is the
// finished_tally of a copy (a transfer still unsettled then is ASCII, as counted).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tally/call_statistics.hpp"
#include "tally/filter.hpp"
#include "tally/logon_line.hpp"
#include "tally/sessions.hpp"
#include "tally/tally.hpp"

namespace lwt {

// The two addends of one call's duration in the single-precision connect time.
struct ConnectAddends {
  float minutes_part = 0;  // hours x 3600 + minutes x 60, rounded to single precision
  float seconds = 0;
  friend bool operator==(const ConnectAddends&, const ConnectAddends&) = default;
};

struct PartialTally {
  Tally tally;
  // Of every call that adds to the connect time (every counted logon pair but a denied one),
  // its addends in scan order, newest first; empty when keeps_addends is false.
  std::vector<ConnectAddends> connect_addends;
  bool keeps_addends = true;
  // Every call's duration, as whole_duration tells.
  bool whole_durations = true;
  // Of the calls counted with a readable date and time: the first and the last the scan met
  // (the newest and the oldest).
  std::optional<CalendarMinute> first_dated_call;
  std::optional<CalendarMinute> last_dated_call;
};

// Whether the duration of a logon pair (positions 121 to 128) is read as whole fields none of
// which is negative: fields that summed in single precision stay exact.
bool whole_duration(std::string_view pair);

// The start of a partial tally before its scan: no limit to the download table (a batch
// report's); a run below the newest does not know the protocol letter carried into it; no logon
// met. Addends are kept when keeps_addends.
void start_partial(PartialTally& partial, bool newest, bool keeps_addends);

// A partial tally's session handler: the date filter and the figures of the calls, as for the
// whole log, and what a join needs of the run's calls.
class PartialSessions {
 public:
  PartialSessions(const DateRange& dates, PartialTally& partial)
      : partial_(partial), sessions_(dates, partial.tally, &partial.tally.calls) {}

  void on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally);
  void on_end(Tally& tally);

 private:
  PartialTally& partial_;
  SessionTally sessions_;
};

// Whether joining newer onto older adds the two connect-time sums (every partial sum exact),
// rather than summing older's addends again onto newer's sum.
bool connect_time_exact(const PartialTally& older, const PartialTally& newer);

// Joins the tally of the records just after those of `older` into it: `older` becomes what the
// one scan holds after the records of both. Takes what it needs from `newer`. Any order of
// joining neighbours gives the same result.
void join_newer(PartialTally& older, PartialTally& newer);

// The tally of the records of a partial tally (every part of the log joined into it) as a
// report takes it. Takes the tally from partial.
Tally finished_tally(PartialTally& partial);

}  // namespace lwt
