#pragma once
// The notes of a log's report: what the reader of the figures should know about the data, in
// plain words with figures, and the message of the interactive program where the totals could
// not be computed. The JSON and text formats show the same notes.

#include <string>
#include <vector>

#include "render/report.hpp"

namespace lwt {

// In this order, each only where it applies:
//   "no record looks like a CALLERS line" (a log that is not empty in which no logon line
//   holds "on at" and no activity line a keyword)
//   "N bytes of an incomplete last record ignored"
//   "N activity lines without a keyword, counted under no figure"
//   "Record 1 is the second half of a logon line whose first half is not in the log; not counted"
//   "N sessions outside the dates left out"
//   "N activity lines before the first logon line left out"
//   "N logon lines without a readable date left out"
//   "N calls with an unreadable date" (left out of the hour, weekday and day tables)
//   "N calls with an unreadable time" (a readable date: left out of the hour table)
//   "N calls dated before the call logged before them" (a clock set wrong; "1 call dated before
//   the call logged before it")
//   "N different files downloaded: more than the 500 the interactive report can list"
//   the run's notes of the combined report ("NAME: same content as OTHER")
//   "Totals not computed; the interactive program ends with this message:", then the message's
//   lines as it prints them.
// The wording of the first, which a batch run also gives on standard error.
inline constexpr const char* no_callers_line_note = "no record looks like a CALLERS line";

// Singular forms for a count of 1 ("1 byte ..."). Code page 437 text: the message may hold bytes
// of the log (its REC= line), so each format decodes the notes as it decodes log text.
std::vector<std::string> report_notes(const LogReport& report);

}  // namespace lwt
