#pragma once
// The date filter of a batch report (--since, --until): a session, a logon line and the activity
// lines after it up to the next logon line, counts when its logon date is within the dates.
// Every line is still classified as in the whole log (the protocol letter carries over all of
// it); the filter only decides which sessions count. The backward scan counts a session's
// activity lines before its logon pair, so at the pair the filter knows the whole session and
// takes it back when its date is outside.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.hpp"
#include "tally/logon_line.hpp"
#include "tally/tally.hpp"

namespace lwt {

struct DateRange {
  std::optional<CivilDate> since;  // inclusive
  std::optional<CivilDate> until;  // inclusive
  bool limits() const { return since.has_value() || until.has_value(); }
  bool contains(const CivilDate& date) const {
    return (!since || !(date < *since)) && (!until || !(*until < date));
  }
};

// The logon date of a pair ("on at" and the 8 characters 6 positions after it), by the calendar
// rules; absent without "on at" or when the date does not parse.
std::optional<CivilDate> logon_date(std::string_view pair, const LogonFacts& facts);

// A scan's session handler. Made for one tally, before its scan.
class DateFilter {
 public:
  DateFilter(DateRange range, Tally& tally);
  ~DateFilter();
  DateFilter(const DateFilter&) = delete;
  DateFilter& operator=(const DateFilter&) = delete;

  void on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally) {
    admit(pair, facts, tally);
  }
  // Whether the session of this logon pair counts; when it does not, its counts are taken back.
  bool admit(std::string_view pair, const LogonFacts& facts, Tally& tally);
  // The activity lines before the log's first logon line belong to no dated session: left out.
  void on_end(Tally& tally);

 private:
  // The counts as the last session counted left them.
  struct Kept {
    CallerStatistics statistics;
    std::int64_t activity_lines = 0;
  };
  void keep(const Tally& tally);
  void take_back(Tally& tally);

  DateRange range_;
  Tally& tally_;
  Kept kept_;
  std::vector<std::uint32_t> downloads_since_;  // slots of the downloads since then
};

}  // namespace lwt
