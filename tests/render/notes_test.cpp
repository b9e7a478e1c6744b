// The notes of a report: each condition of the data gives its note, in the documented order and
// wording (doc/report.schema.json lists them for readers of the JSON report), counts of one in
// the singular.

#include "render/notes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/render_fixture.hpp"

namespace lwt {
namespace {

// A note as the schema describes it: its count as N, the plural for every count.
std::string general_wording(const std::string& note) {
  // Only a count at the very start is generalized. A note that begins with a word, such as "Record
  // 1 is the second half...", gives 0 here and is returned unchanged, as is an empty or all-digit
  // one.
  const std::size_t digits = note.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string::npos) return note;
  // Later numbers stay: "501 different files downloaded: more than the 500..." keeps its 500,
  // which is a fixed limit and not a count.
  std::string general = "N" + note.substr(digits);
  // The space that ends each noun makes only the singular match, so "N bytes " is not given a
  // second s. For "N byte of", the noun starts at 2 and the s goes in at 2 + 5 - 1 = 6, just
  // before the space.
  for (const std::string noun : {"byte ", "session ", "activity line ", "logon line ", "call "}) {
    if (general.compare(2, noun.size(), noun) == 0) general.insert(2 + noun.size() - 1, "s");
  }
  // The pronoun at the end agrees with the count too: "1 call dated before the call logged before
  // it" becomes "N calls dated before the call logged before them". The inner "the call" stays
  // singular because the nouns are compared at position 2 only.
  const std::string singular_end = " logged before it";
  if (general.size() > singular_end.size() &&
      general.compare(general.size() - singular_end.size(), singular_end.size(), singular_end) ==
          0) {
    general.replace(general.size() - 2, 2, "them");
  }
  return general;
}

// Each case changes a report that by itself gives no notes, then compares the whole list, so an
// extra note, a lost one or a different order fails.
TEST(ReportNotes, EachConditionGivesItsNote) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*make)(LogReport&);
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"a clean log", [](LogReport&) {}, {}},
      {"no CALLERS line: junk, another board's log",
       [](LogReport& r) {
         // Takes back the one logon line that the loop below gives every report; without this the
         // note about CALLERS lines could not appear.
         r.tally.kinds.logons_on_at = 0;
         r.tally.records = 3;
         r.tally.kinds.activity_lines = 2;
         r.tally.statistics.lines_without_keyword = 2;
         r.tally.tail_bytes = 7;
       },
       {"no record looks like a CALLERS line", "7 bytes of an incomplete last record ignored",
        "2 activity lines without a keyword, counted under no figure"}},
      {"no CALLERS line: 7 bytes of junk",
       [](LogReport& r) {
         // No whole record is counted here: the leftover bytes alone are enough for the note,
         // while the empty log in the next case gives none.
         r.tally.kinds.logons_on_at = 0;
         r.tally.tail_bytes = 7;
       },
       {"no record looks like a CALLERS line", "7 bytes of an incomplete last record ignored"}},
      {"an empty log", [](LogReport& r) { r.tally.kinds.logons_on_at = 0; }, {}},
      {"no logon line, but an activity line with a keyword",
       [](LogReport& r) {
         // The one activity line is not counted in lines_without_keyword, so it has a keyword, and
         // that is enough to hold the note back.
         r.tally.kinds.logons_on_at = 0;
         r.tally.records = 1;
         r.tally.kinds.activity_lines = 1;
       },
       {}},
      {"logs of the same content, in the combined report",
       [](LogReport& r) {
         // Run notes are passed on word for word, after the notes from the tally and before the
         // message about the totals. With no error lines set, that message ends the list.
         r.run_notes = {"NAME: same content as OTHER"};
         r.tally.tail_bytes = 2;
         r.totals.reset();
       },
       {"2 bytes of an incomplete last record ignored", "NAME: same content as OTHER",
        "Totals not computed; the interactive program ends with this message:"}},
      {"tail of 1 byte",
       [](LogReport& r) { r.tally.tail_bytes = 1; },
       {"1 byte of an incomplete last record ignored"}},
      {"tail of 63 bytes",
       [](LogReport& r) { r.tally.tail_bytes = 63; },
       {"63 bytes of an incomplete last record ignored"}},
      {"lines without keyword",
       [](LogReport& r) { r.tally.statistics.lines_without_keyword = 2; },
       {"2 activity lines without a keyword, counted under no figure"}},
      {"cut at the front",
       [](LogReport& r) { r.tally.cut_at_front = true; },
       {"Record 1 is the second half of a logon line whose first half is not in the log; not "
        "counted"}},
      {"left out by dates",
       [](LogReport& r) {
         // Counts of 1 and 3 side by side show that each note picks its own singular or plural.
         r.tally.left_out.sessions = 1;
         r.tally.left_out.lines_before_first_logon = 3;
         r.tally.left_out.logons_without_date = 1;
       },
       {"1 session outside the dates left out",
        "3 activity lines before the first logon line left out",
        "1 logon line without a readable date left out"}},
      {"calls left out of the tables of the figures",
       [](LogReport& r) {
         // Three different counts, so that a note reading its neighbour's counter would show.
         r.tally.calls.unreadable_dates = 2;
         r.tally.calls.unreadable_times = 3;
         r.tally.calls.out_of_order = 4;
       },
       {"2 calls with an unreadable date", "3 calls with an unreadable time",
        "4 calls dated before the call logged before them"}},
      {"one call of each",
       [](LogReport& r) {
         r.tally.calls.unreadable_dates = 1;
         r.tally.calls.unreadable_times = 1;
         r.tally.calls.out_of_order = 1;
         r.tally.left_out.logons_without_date = 1;
         // One name above the limit; the case with exactly 500 gives no note. Set together with
         // the call counts, it also fixes this note's place after theirs.
         r.tally.downloads.distinct_files = 501;
       },
       {"1 logon line without a readable date left out", "1 call with an unreadable date",
        "1 call with an unreadable time", "1 call dated before the call logged before it",
        "501 different files downloaded: more than the 500 the interactive report can list"}},
      {"501 names",
       [](LogReport& r) { r.tally.downloads.distinct_files = 501; },
       {"501 different files downloaded: more than the 500 the interactive report can list"}},
      {"500 names", [](LogReport& r) { r.tally.downloads.distinct_files = 500; }, {}},
      {"totals absent",
       [](LogReport& r) {
         r.totals.reset();
         // The lines of the message follow the heading as they are, with trailing spaces and the
         // raw ESC byte kept: escaping is not done at this stage.
         r.error_lines = {"Error  4  occured at line  2700 ", "REC=\x1b"};
       },
       {"Totals not computed; the interactive program ends with this message:",
        "Error  4  occured at line  2700 ", "REC=\x1b"}},
      {"all at once, in order",
       [](LogReport& r) {
         // The assignments do not follow the order of the notes: the cut at the front is reported
         // before the sessions left out, and the missing totals come last.
         r.tally.tail_bytes = 5;
         r.tally.statistics.lines_without_keyword = 1;
         r.tally.cut_at_front = true;
         r.tally.left_out.sessions = 4;
         r.tally.downloads.distinct_files = 900;
         r.totals.reset();
       },
       {"5 bytes of an incomplete last record ignored",
        "1 activity line without a keyword, counted under no figure",
        "Record 1 is the second half of a logon line whose first half is not in the log; not "
        "counted",
        "4 sessions outside the dates left out",
        "900 different files downloaded: more than the 500 the interactive report can list",
        "Totals not computed; the interactive program ends with this message:"}},
  };
  for (const Case& c : cases) {
    LogReport report;
    // Totals must be present from the start, or every case would end with the note that they were
    // not computed.
    report.totals = ReportTotals{};
    // A log with a logon line: the note of a log without any CALLERS line is its cases' own.
    report.tally.kinds.logons_on_at = 1;
    c.make(report);
    EXPECT_EQ(report_notes(report), c.notes) << c.what;

    // Every note of the program's own wording is described for the JSON report's readers.
    const std::string described =
        test::read_schema()["$defs"]["report"]["properties"]["notes"]["description"];
    // The same notes are also looked up in the schema's description, so a change of wording has to
    // be made in both places.
    for (const std::string& note : report_notes(report)) {
      // Lines of the interactive program's own message vary with the error, so the schema is not
      // expected to list them; rfind from position 0 tests for a prefix.
      if (note.rfind("Error", 0) == 0 || note.rfind("REC=", 0) == 0) continue;  // the message
      const std::string general = general_wording(note);
      EXPECT_NE(described.find(general), std::string::npos) << c.what << ": " << general;
    }
  }
}

// A scanned log's notes come from its tally: an incomplete record, a line without keyword and a
// logon half at record 1.
TEST(ReportNotes, ScannedLogGivesItsNotes) {
  // Cutting the first 64 bytes off a 128-byte logon line leaves its second half as record 1. The
  // activity line is record 2, a complete call follows so that the log still has a logon line, and
  // "tail" is the 4 bytes that fill no record.
  const std::string log =
      test::logon("X on at 01-01-86, 10:00 AM from SOMEWHERE FAR, TX, 1200 BAUD, N,8,1")
          .substr(64) +
      test::activity("   nothing to count here") + test::call("01-01-86", "11:00 AM") + "tail";
  const LogReport report = test::report_of("L", log);
  EXPECT_EQ(report_notes(report),
            (std::vector<std::string>{
                "4 bytes of an incomplete last record ignored",
                "1 activity line without a keyword, counted under no figure",
                "Record 1 is the second half of a logon line whose first half is not in the log; "
                "not counted"}));
}

}  // namespace
}  // namespace lwt
