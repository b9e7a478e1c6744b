/*
 * Builds the notes on a log's data by testing the tally's counts and flags one after another, each
 * adding its note only where it applies. The order of the tests is the order the reader sees.
 * Notes of the run follow, and the message for missing totals closes the list.
 */
#include "render/notes.hpp"

#include <cstdint>
#include <string_view>

namespace lwt {
namespace {

// The singular stands for exactly 1: counts of 0, 1 and 3 give "0 bytes", "1 byte" and "3 bytes".
// The callers here skip zero.
std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::vector<std::string> report_notes(const LogReport& report) {
  const Tally& tally = report.tally;
  std::vector<std::string> notes;
  // Uses the shared constant because a batch run gives the same wording on standard error.
  if (holds_no_callers_line(tally)) notes.emplace_back(no_callers_line_note);
  if (tally.tail_bytes != 0) {
    notes.push_back(counted(static_cast<std::int64_t>(tally.tail_bytes), "byte", "bytes") +
                    " of an incomplete last record ignored");
  }
  if (tally.statistics.lines_without_keyword != 0) {
    notes.push_back(
        counted(tally.statistics.lines_without_keyword, "activity line", "activity lines") +
        " without a keyword, counted under no figure");
  }
  if (tally.cut_at_front) {
    notes.emplace_back(
        "Record 1 is the second half of a logon line whose first half is not in the log; not "
        "counted");
  }
  const LeftOut& left_out = tally.left_out;
  if (left_out.sessions != 0) {
    notes.push_back(counted(left_out.sessions, "session", "sessions") +
                    " outside the dates left out");
  }
  if (left_out.lines_before_first_logon != 0) {
    notes.push_back(counted(left_out.lines_before_first_logon, "activity line", "activity lines") +
                    " before the first logon line left out");
  }
  if (left_out.logons_without_date != 0) {
    notes.push_back(counted(left_out.logons_without_date, "logon line", "logon lines") +
                    " without a readable date left out");
  }
  const CallStatistics& calls = tally.calls;
  if (calls.unreadable_dates != 0) {
    notes.push_back(counted(calls.unreadable_dates, "call", "calls") + " with an unreadable date");
  }
  if (calls.unreadable_times != 0) {
    notes.push_back(counted(calls.unreadable_times, "call", "calls") + " with an unreadable time");
  }
  if (calls.out_of_order != 0) {
    // The end of the sentence changes with the number too ("before it", "before them"), so counted
    // cannot build it.
    notes.push_back(calls.out_of_order == 1
                        ? std::string("1 call dated before the call logged before it")
                        : std::to_string(calls.out_of_order) +
                              " calls dated before the call logged before them");
  }
  // Strictly more: with a limit of 500, a log with 500 different files gets no note and one with
  // 501 does.
  if (tally.downloads.distinct_files > download_table_limit) {
    notes.push_back(std::to_string(tally.downloads.distinct_files) +
                    " different files downloaded: more than the " +
                    std::to_string(download_table_limit) + " the interactive report can list");
  }
  // Copied as they stand, and ahead of the totals message, whose lines must be the last to be read
  // as part of it.
  notes.insert(notes.end(), report.run_notes.begin(), report.run_notes.end());
  // The heading and the message's lines are separate notes, so nothing may be put between or after
  // them without breaking the message apart.
  if (!report.totals) {
    notes.emplace_back("Totals not computed; the interactive program ends with this message:");
    notes.insert(notes.end(), report.error_lines.begin(), report.error_lines.end());
  }
  return notes;
}

}  // namespace lwt
