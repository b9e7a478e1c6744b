#include "tally/partial_tally.hpp"

#include <string>
#include <utility>

namespace lwt {
namespace {

// The first_logon_date of a partial tally that has met no logon pair with "on at" (counted)
// yet: longer than any text a pair gives (8 characters at most), so the join can tell it from
// every date, an empty one included.
constexpr std::string_view no_logon_met = "(no logon)";

// The sum of the durations below which every partial sum in single precision is exact, in
// tenths of a second: 2^24 seconds.
constexpr std::int64_t exact_connect_tenths = (std::int64_t{1} << 24) * 10;

constexpr std::size_t duration_fields[] = {120, 123, 126};  // positions 121, 124 and 127

bool xmodem_letter(const std::string& protocol_letter) {
  return protocol_letter.size() == 1 && (protocol_letter[0] == 'X' || protocol_letter[0] == 'x');
}

// The connect time of the one scan: the older run's calls summed, in scan order, onto the sum
// of the newer run's.
float connect_time_after(float newer_sum, const std::vector<ConnectAddends>& older_calls) {
  float sum = newer_sum;
  for (const ConnectAddends& call : older_calls) {
    const float with_earlier_calls = call.minutes_part + sum;
    sum = with_earlier_calls + call.seconds;
  }
  return sum;
}

// What the one scan has of the period, the protocol letter and the log's size after the records
// of two neighbouring runs, where adding their tallies (which combines logs by the calendar)
// does not give it.
struct InFileOrder {
  std::string first_logon_date;
  std::string first_logon_time;
  std::string last_logon_date;
  std::string last_logon_time;
  std::string protocol_letter;
  bool protocol_letter_known = false;
  float session_seconds = 0;
  std::int64_t records = 0;
  std::size_t tail_bytes = 0;
};

}  // namespace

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

void start_partial(PartialTally& partial, bool newest, bool keeps_addends) {
  partial.tally.downloads.limit = no_download_limit;
  partial.tally.statistics.protocol_letter_known = newest;
  partial.tally.statistics.first_logon_date.assign(no_logon_met);
  partial.keeps_addends = keeps_addends;
}

void PartialSessions::on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally) {
  const bool counted = sessions_.on_logon(pair, facts, tally);
  // A denied logon adds no duration, nor does a session the date filter leaves out.
  if (!counted || facts.kind == LogonKind::denied) return;
  if (!whole_duration(pair)) partial_.whole_durations = false;
  if (partial_.keeps_addends) {
    partial_.connect_addends.push_back({facts.minutes_part, facts.seconds_part});
  }
  if (!partial_.first_dated_call) partial_.first_dated_call = sessions_.last_dated_call();
  partial_.last_dated_call = sessions_.last_dated_call();
}

void PartialSessions::on_end(Tally& tally) {
  sessions_.on_end(tally);
}

bool connect_time_exact(const PartialTally& older, const PartialTally& newer) {
  return older.whole_durations && newer.whole_durations &&
         older.tally.statistics.session_tenths + newer.tally.statistics.session_tenths <
             exact_connect_tenths;
}

void join_newer(PartialTally& older, PartialTally& newer) {
  CallerStatistics& into = older.tally.statistics;
  CallerStatistics& above = newer.tally.statistics;
  // Transfers the older run met before its first "using " take the letter carried out of the
  // run above it, where that run knows it; else they wait for the runs above both.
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
  const bool whole_durations = older.whole_durations && newer.whole_durations;
  if (connect_time_exact(older, newer)) {
    // Every partial sum is a whole number below 2^24: exact, in any order.
    after.session_seconds = above.session_seconds + into.session_seconds;
  } else {
    after.session_seconds = connect_time_after(above.session_seconds, older.connect_addends);
  }
  // The log's size as the newer run's scan found it: the later look at a log that grows.
  after.records = newer.tally.records;
  after.tail_bytes = newer.tally.tail_bytes;
  // The scan meets the calls newest first: the older run's newest dated call against the newer
  // run's oldest.
  const bool out_of_order = newer.last_dated_call && older.first_dated_call &&
                            *newer.last_dated_call < *older.first_dated_call;

  older.tally += newer.tally;

  into.first_logon_date = std::move(after.first_logon_date);
  into.first_logon_time = std::move(after.first_logon_time);
  into.last_logon_date = std::move(after.last_logon_date);
  into.last_logon_time = std::move(after.last_logon_time);
  into.protocol_letter = std::move(after.protocol_letter);
  into.protocol_letter_known = after.protocol_letter_known;
  into.session_seconds = after.session_seconds;
  older.tally.records = after.records;
  older.tally.tail_bytes = after.tail_bytes;
  if (out_of_order) ++older.tally.calls.out_of_order;
  if (newer.first_dated_call) older.first_dated_call = newer.first_dated_call;
  if (!older.last_dated_call) older.last_dated_call = newer.last_dated_call;
  older.whole_durations = whole_durations;

  // The joined calls in scan order: the newer run's, then the older's; none where nothing is
  // to be joined onto them.
  older.keeps_addends = newer.keeps_addends;
  if (older.keeps_addends) {
    std::vector<ConnectAddends>& calls = older.connect_addends;
    if (calls.capacity() - calls.size() >= newer.connect_addends.size()) {
      // Room for the newer run's calls in front of the older's (a tally kept from an earlier
      // run, made with room for the calls appended since): moved along in place.
      calls.insert(calls.begin(), newer.connect_addends.begin(), newer.connect_addends.end());
    } else {
      newer.connect_addends.insert(newer.connect_addends.end(), calls.begin(), calls.end());
      calls = std::move(newer.connect_addends);
    }
  } else {
    older.connect_addends = std::vector<ConnectAddends>();
  }
  // What the newer run held is in the older one now: its tables go here, on this thread.
  const Tally joined = std::move(newer.tally);
  const std::vector<ConnectAddends> joined_calls = std::move(newer.connect_addends);
}

Tally finished_tally(PartialTally& partial) {
  Tally tally = std::move(partial.tally);
  if (tally.statistics.first_logon_date == no_logon_met) tally.statistics.first_logon_date.clear();
  return tally;
}

}  // namespace lwt
