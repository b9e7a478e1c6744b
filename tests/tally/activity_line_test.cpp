// Activity lines: the first keyword of the list that a line holds decides; downloads and
// uploads carry the protocol letter over from line to line; a download's file name is cut out
// of positions 8 to 19.

#include "tally/activity_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "tally/statistics.hpp"

namespace lwt {
namespace {

// A record of 64 characters: the text, blanks after it.
std::string line(std::string text) {
  // Text longer than 64 characters is cut here as well. 55 blanks and "Downloaded" make 65, so the
  // record ends in "Downloade", which is no keyword.
  text.resize(64, ' ');
  return text;
}

using Counter = std::int64_t CallerStatistics::*;

// Pairs a counter's name with a pointer to that member, so one loop can read the counters of any
// CallerStatistics object and name the one that differs.
struct NamedCounter {
  const char* name;
  Counter counter;
};

// The size must match the rows below: more rows do not compile, while fewer leave a null member
// pointer that the loops would dereference. upload_aborts is listed although no case expects it to
// grow, so the loops hold it at 0. lines_without_keyword is not in the list and has to be checked
// by itself.
constexpr std::array<NamedCounter, 17> activity_counters = {{
    {"files_downloaded", &CallerStatistics::files_downloaded},
    {"downloads_xmodem", &CallerStatistics::downloads_xmodem},
    {"downloads_ascii", &CallerStatistics::downloads_ascii},
    {"download_aborts", &CallerStatistics::download_aborts},
    {"files_uploaded", &CallerStatistics::files_uploaded},
    {"uploads_xmodem", &CallerStatistics::uploads_xmodem},
    {"uploads_ascii", &CallerStatistics::uploads_ascii},
    {"upload_aborts", &CallerStatistics::upload_aborts},
    {"calls_switched_450", &CallerStatistics::calls_switched_450},
    {"security_limit_changes", &CallerStatistics::security_limit_changes},
    {"operator_pages", &CallerStatistics::operator_pages},
    {"security_violations", &CallerStatistics::security_violations},
    {"users_locked_out", &CallerStatistics::users_locked_out},
    {"exits_to_dos", &CallerStatistics::exits_to_dos},
    {"locked_out_attempts", &CallerStatistics::locked_out_attempts},
    {"password_failures", &CallerStatistics::password_failures},
    {"password_changes", &CallerStatistics::password_changes},
}};

// One activity line and its expected effect. The text is written without padding, because the test
// brings it to 64 characters.
struct ClassifyCase {
  const char* what;
  std::string text;
  std::vector<Counter> grown;  // each of these is 1 afterwards, every other counter 0
};

class ClassifyActivityLine : public testing::TestWithParam<ClassifyCase> {};

// Each case starts with new statistics, so no protocol letter is held yet. That is why the case
// whose "Downloaded" ends at position 64, and which has no "using ", is expected under ASCII.
TEST_P(ClassifyActivityLine, CountsUnderTheFirstKeywordOfTheList) {
  const ClassifyCase& c = GetParam();
  CallerStatistics statistics;
  DownloadTable table;
  classify_activity_line(line(c.text), statistics, table);
  for (const NamedCounter& n : activity_counters) {
    // Member pointers compare by the member they name. With an empty grown list the search finds
    // nothing, and each listed counter must then stay 0.
    const bool grown = std::find(c.grown.begin(), c.grown.end(), n.counter) != c.grown.end();
    EXPECT_EQ(statistics.*n.counter, grown ? 1.0f : 0.0f) << c.what << ": " << n.name;
  }
  // The table is checked against the counter just verified: one entry for a download, none for an
  // abort, an upload or another kind of line.
  const bool download = statistics.files_downloaded == 1;
  EXPECT_EQ(table.distinct_files, download ? 1 : 0) << c.what;
}

// In the transfer lines five blanks and "B:" fill positions 1 to 7, so the file name starts at 8.
// The boundary pair is 54 blanks plus the ten letters of "Downloaded", which just fit in 64, and
// 55 blanks, which do not. The line with NUL bytes passes its length of 7, because a string built
// from the bare literal would stop at the first NUL.
const ClassifyCase classify_cases[] = {
    {"download by XMODEM",
     "     B:GAME.ZIP Downloaded at 10:15 PM using X",
     {&CallerStatistics::files_downloaded, &CallerStatistics::downloads_xmodem}},
    {"download by Xmodem in lower case",
     "     B:GAME.ZIP Downloaded at 10:15 PM using xmodem",
     {&CallerStatistics::files_downloaded, &CallerStatistics::downloads_xmodem}},
    {"download by Ymodem counts as ASCII",
     "     B:GAME.ZIP Downloaded at 10:15 PM using Ymodem",
     {&CallerStatistics::files_downloaded, &CallerStatistics::downloads_ascii}},
    {"download by ASCII",
     "     B:GAME.ZIP Downloaded at 10:15 PM using ASCII",
     {&CallerStatistics::files_downloaded, &CallerStatistics::downloads_ascii}},
    {"Downloaded and Aborted: a download",
     "     B:GAME.ZIP Aborted, then Downloaded using X",
     {&CallerStatistics::files_downloaded, &CallerStatistics::downloads_xmodem}},
    {"Aborted and uploaded: a download abort, never an upload abort",
     "     B:GAME.ZIP >> uploaded << Aborted at 10:15 PM using X",
     {&CallerStatistics::download_aborts}},
    {"upload by XMODEM",
     "     B:MINE.ARC >> uploaded << at 10:15 PM using X",
     {&CallerStatistics::files_uploaded, &CallerStatistics::uploads_xmodem}},
    {"upload by ASCII",
     "     B:MINE.ARC >> uploaded << at 10:15 PM using a",
     {&CallerStatistics::files_uploaded, &CallerStatistics::uploads_ascii}},
    {"450 baud", "   Change to 450 baud completed", {&CallerStatistics::calls_switched_450}},
    {"temp password",
     "   Temp password, time limit 45 min",
     {&CallerStatistics::security_limit_changes}},
    {"operator paged", "   Operator paged at  9:05 PM", {&CallerStatistics::operator_pages}},
    {"security violation", "   SV! Tried command D", {&CallerStatistics::security_violations}},
    {"automatic lockout",
     "   Automatic Lockout of JOHN SMITH",
     {&CallerStatistics::users_locked_out}},
    {"exit to DOS", "   Exited to DOS at 11:40 PM", {&CallerStatistics::exits_to_dos}},
    {"locked out attempt",
     "   Locked out attempt by JOHN SMITH",
     {&CallerStatistics::locked_out_attempts}},
    {"password failure",
     "   Password Attempt Failed: SECRET",
     {&CallerStatistics::password_failures}},
    {"password change", "   Password changed to SECRET", {&CallerStatistics::password_changes}},
    // The order of the list decides, not the order in the line.
    {"SV! before Operator paged in the line",
     "   SV! and Operator paged",
     {&CallerStatistics::operator_pages}},
    {"Password changed before Password Attempt Failed",
     "   Password changed to X; Password Attempt Failed",
     {&CallerStatistics::password_failures}},
    {"Exited to DOS before Temp password",
     "   Exited to DOS, Temp password",
     {&CallerStatistics::security_limit_changes}},
    {"a keyword that ends at position 64",
     std::string(54, ' ') + "Downloaded",
     {&CallerStatistics::files_downloaded, &CallerStatistics::downloads_ascii}},
    // Nothing counts.
    {"downloaded in lower case", "   Viewed the list of files downloaded most", {}},
    {"upper and lower case differ", "   EXITED TO DOS; sv!; operator paged", {}},
    {"a keyword cut by the end of the line", std::string(55, ' ') + "Downloaded", {}},
    {"no keyword", "   Read messages 1 to 20", {}},
    {"three blanks and NUL bytes", std::string("   \0\0\0\0", 7), {}},
};

// The suites made here are named "Lines/ClassifyActivityLine", which lets the plain TESTs below
// use the name ClassifyActivityLine without sharing the parameterised fixture.
INSTANTIATE_TEST_SUITE_P(Lines, ClassifyActivityLine, testing::ValuesIn(classify_cases));

TEST(ClassifyActivityLine, UploadsAddNothingToTheDownloadTable) {
  CallerStatistics statistics;
  DownloadTable table;
  classify_activity_line(line("     B:MINE.ARC >> uploaded << at 10:15 PM using X"), statistics,
                         table);
  EXPECT_EQ(table.distinct_files, 0);
  // The table counts its entries from 1, so index 1 is where the first download would have gone.
  EXPECT_EQ(table.download_names[1], "");
}

TEST(ClassifyActivityLine, CountersGrowOneByOne) {
  CallerStatistics statistics;
  DownloadTable table;
  for (int i = 0; i < 3; ++i) classify_activity_line(line("   Operator paged"), statistics, table);
  // The same name twice gives two downloads but one table entry with a count of 2, which separates
  // the number of files from the number of transfers.
  for (int i = 0; i < 2; ++i) {
    classify_activity_line(line("     B:GAME.ZIP Downloaded at 10:15 PM using X"), statistics,
                           table);
  }
  EXPECT_EQ(statistics.operator_pages, 3);
  EXPECT_EQ(statistics.files_downloaded, 2);
  EXPECT_EQ(statistics.downloads_xmodem, 2);
  EXPECT_EQ(table.distinct_files, 1);
  EXPECT_EQ(table.download_counts[1], 2);
}

// "Downloaded" and "using " wherever they stand in the record, a second "using " after them,
// "Downloaded" only nearly (its last byte changed), "Aborted" (a later keyword of the list) in
// front where they leave it: a line holding "Downloaded" is a download, and its first "using "
// gives the letter (none at the record's end).
TEST(ClassifyActivityLine, DownloadedAndUsingAnywhereInTheRecord) {
  const std::string keyword = "Downloaded";
  const std::string marker = "using ";
  // The second pass puts "Downloadee" in the same places. It has the same length, so the rest of
  // the record is laid out as in the first pass and just the last byte of the keyword differs.
  for (const bool whole : {true, false}) {
    // The start index runs from 3 to 54, where the ten letters end exactly at the end of the
    // record.
    for (std::size_t at = 3; at + keyword.size() <= 64; ++at) {
      // A start above 58 leaves no room for the six characters of "using ", so the last values of
      // this loop give records without any marker.
      for (std::size_t using_at = 3; using_at <= 64; ++using_at) {
        // "Aborted" fills indexes 3 to 9. A keyword or marker placed there overwrites part of it,
        // and one placed further on leaves it whole in front.
        std::string text = line("   Aborted");
        text.replace(at, keyword.size(), whole ? keyword : "Downloadee");
        // "using " and its letter clear of the keyword.
        const bool has_using =
            using_at + marker.size() <= 64 &&
            (using_at + marker.size() + 1 <= at || using_at >= at + keyword.size());
        if (has_using) text.replace(using_at, marker.size(), marker);
        // With the marker at index 58 its blank is the last byte of the record. No letter follows,
        // and the expected letter is then the empty text.
        if (has_using && using_at + marker.size() < 64) text[using_at + marker.size()] = 'X';
        // A second "using " with another letter after the first, where it fits.
        const std::size_t second = std::max(using_at, at + keyword.size()) + 7;
        // The strict comparison leaves room for the second letter too. With the keyword at 20 and
        // the first marker at 3, the second marker goes to max(3, 30) + 7 = 37 and its "A" to 43,
        // while the "X" at 9 must win.
        if (has_using && second + marker.size() < 64 && second >= using_at + marker.size() + 1) {
          text.replace(second, marker.size() + 1, marker + "A");
        }
        CallerStatistics statistics;
        // A start value that no record supplies tells a letter carried over ("Q") from one emptied
        // by a marker at the end (""). It is not an X either, so a carried letter counts as ASCII.
        statistics.protocol_letter = "Q";
        DownloadTable table;
        classify_activity_line(text, statistics, table);
        const std::string what = text + (whole ? "" : " (not a download)");
        // A near miss may still be counted as an abort where "Aborted" is whole. Even with "using
        // X" in it, such a line must leave the letter alone.
        if (!whole) {
          EXPECT_EQ(statistics.files_downloaded, 0) << what;
          EXPECT_EQ(statistics.protocol_letter, "Q") << what;
          continue;
        }
        EXPECT_EQ(statistics.files_downloaded, 1) << what;
        // Where "Aborted" stands whole before "Downloaded", this shows that the order of the
        // keyword list decides and not the order in the record.
        EXPECT_EQ(statistics.download_aborts, 0) << what;
        // The expected letter is read from the finished record instead of from using_at, so it
        // follows whichever marker really comes first after the replacements.
        const std::size_t first_using = text.find(marker);
        std::string letter = "Q";
        if (first_using != std::string::npos) {
          letter =
              first_using + marker.size() < 64 ? text.substr(first_using + marker.size(), 1) : "";
        }
        EXPECT_EQ(statistics.protocol_letter, letter) << what;
        EXPECT_EQ(statistics.downloads_xmodem, letter == "X" ? 1 : 0) << what;
      }
    }
  }
}

// Records made of pieces of the keywords, of "using " and of their first bytes, at random places
// among random bytes, half of them after a download line's name and "Downloaded" (or nearly),
// classified one after another: every counter, the letter carried over and
// the download table must be what finding each text with a plain search gives. CTest runs this
// under every way of searching (LOGWATCHTALLY_SIMD).
class PlainModel {
 public:
  // Takes one record and updates the model's own statistics and downloads. Records must come in
  // the same order as they go to classify_activity_line, because a transfer without a letter uses
  // the one left by an earlier transfer.
  void classify(std::string_view text) {
    // The order is the rule: the lowest index found in the record decides its kind. Indexes 0 and
    // 2 are the two transfers, which the code below tests by number, so a keyword put in front of
    // them shifts those numbers and the counters too.
    static constexpr std::array<std::string_view, 12> keywords = {"Downloaded",
                                                                  "Aborted",
                                                                  ">> uploaded <<",
                                                                  "Change to 450 baud completed",
                                                                  "Temp password",
                                                                  "Operator paged",
                                                                  "SV!",
                                                                  "Automatic Lockout",
                                                                  "Exited to DOS",
                                                                  "Locked out attempt",
                                                                  "Password Attempt Failed",
                                                                  "Password changed to"};
    // Runs parallel to the keywords. The two null entries belong to downloads and uploads, which
    // are counted in a branch of their own, so these pointers are never followed.
    static constexpr std::array<Counter, 12> counters = {nullptr,
                                                         &CallerStatistics::download_aborts,
                                                         nullptr,
                                                         &CallerStatistics::calls_switched_450,
                                                         &CallerStatistics::security_limit_changes,
                                                         &CallerStatistics::operator_pages,
                                                         &CallerStatistics::security_violations,
                                                         &CallerStatistics::users_locked_out,
                                                         &CallerStatistics::exits_to_dos,
                                                         &CallerStatistics::locked_out_attempts,
                                                         &CallerStatistics::password_failures,
                                                         &CallerStatistics::password_changes};
    // The number of keywords stands for "none found". It also keeps the loop running until the
    // first hit.
    std::size_t first = keywords.size();
    for (std::size_t k = 0; k < keywords.size() && first == keywords.size(); ++k) {
      if (text.find(keywords[k]) != std::string_view::npos) first = k;
    }
    // The letter is updated before anything is counted, so a line's own letter decides its
    // protocol. Without "using " the earlier letter stays in force.
    if (first == 0 || first == 2) {
      const std::size_t marker = text.find("using ");
      if (marker != std::string_view::npos) {
        // For a marker ending at the end of the record, marker + 6 equals the length. substr then
        // gives an empty text instead of throwing, and this clears the letter.
        statistics.protocol_letter = text.substr(marker + 6, 1);
      }
      const bool xmodem = statistics.protocol_letter == "X" || statistics.protocol_letter == "x";
      if (first == 0) {
        statistics.files_downloaded += 1;
        (xmodem ? statistics.downloads_xmodem : statistics.downloads_ascii) += 1;
        // Index 7 and length 12 are positions 8 to 19 counted from 1.
        std::string_view name = text.substr(7, 12);
        const std::size_t cut = name.find('=');
        // An "=" takes precedence over a blank before it: "A B=C and mo" gives "A B". With
        // neither, find returns npos and substr keeps the whole twelve characters.
        name = name.substr(0, cut != std::string_view::npos ? cut : name.find(' '));
        // Names are compared byte for byte, so upper and lower case make different entries. The
        // plain list keeps them in the order first met, which the test compares as well.
        const auto found = std::find_if(downloads.begin(), downloads.end(),
                                        [name](const auto& entry) { return entry.first == name; });
        if (found != downloads.end()) {
          found->second += 1;
        } else {
          // Makes a std::string of the name. The view points into the caller's record, which is
          // gone before the list is compared.
          downloads.emplace_back(name, 1);
        }
      } else {
        statistics.files_uploaded += 1;
        (xmodem ? statistics.uploads_xmodem : statistics.uploads_ascii) += 1;
      }
    } else if (first < keywords.size()) {
      statistics.*counters[first] += 1;
    } else {
      // Reached when no keyword was found. Each record therefore adds to exactly one of downloads,
      // uploads, a keyword's own counter or this one.
      statistics.lines_without_keyword += 1;
    }
  }

  CallerStatistics statistics;
  std::vector<std::pair<std::string, std::int64_t>> downloads;
};

TEST(ClassifyActivityLine, RandomRecordsCountAsThePlainSearchFindsThem) {
  // Besides whole keywords there are their beginnings and ends, such as "Downloade", "usin" and
  // "ock". Joined at random they give near misses and keywords that start right after a false
  // start.
  constexpr std::array<std::string_view, 34> pieces = {"Downloaded",
                                                       "Downloade",
                                                       "Do",
                                                       "D",
                                                       "o",
                                                       "using ",
                                                       "using",
                                                       "usin",
                                                       "us",
                                                       "u",
                                                       "s",
                                                       " ",
                                                       "=",
                                                       "Aborted",
                                                       ">> uploaded <<",
                                                       ">> uploaded",
                                                       "Change to 450 baud completed",
                                                       "completed",
                                                       "Temp password",
                                                       "Operator paged",
                                                       "SV!",
                                                       "Automatic Lockout",
                                                       "Lockout",
                                                       "Exited to DOS",
                                                       "Exited",
                                                       "Locked out attempt",
                                                       "Password Attempt Failed",
                                                       "Password changed to",
                                                       "Password",
                                                       "ted",
                                                       "ock",
                                                       "X",
                                                       "x",
                                                       "     B:"};
  // A fixed seed gives the same records on each run, so a failure can be repeated.
  std::uint64_t state = 2027;
  const auto next = [&state] {
    // The unsigned product wraps modulo 2^64 by design. The shift by 33 keeps the upper 31 bits,
    // because the low bits of such a generator repeat after short periods.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  CallerStatistics statistics;
  auto table = std::make_unique<DownloadTable>();
  // With the default limit a new name throws once the table is full, as the last test of the file
  // shows. The random names need a table that goes on taking them.
  table->limit = no_download_limit;
  PlainModel model;
  std::int64_t downloads = 0;
  // Four of the five picks hold the whole keyword and one a near miss. Two blanks, or none, put
  // "Downloaded" off its usual place after the name.
  constexpr std::array<std::string_view, 5> after_name = {
      " Downloaded", " Downloaded", "  Downloaded", " Downloadee", "Downloaded"};
  for (int i = 0; i < 60000; ++i) {
    std::string text = "   ";
    if (next() % 2 == 0) {
      // Most in the shape of a download line: a name of up to twelve characters at position 8
      // (blanks, "=", "u" and "D" among them), one blank and "Downloaded"; some nearly so.
      text = "     B:";
      // Lengths run from 0 to 12, so the name may be empty or may fill positions 8 to 19
      // completely.
      for (unsigned length = next() % 13; length > 0; --length) text += "AZ09.= uDs"[next() % 10];
      text.append(after_name[next() % after_name.size()]);
    }
    while (text.size() < 64) {
      const unsigned choice = next() % 4;
      if (choice == 0) {
        // Any byte value can come up, NUL and those past 127 included.
        text += static_cast<char>(next() % 256);
      } else if (choice == 1) {
        text += "ABCDEGHIJKLMNOPQRSTUVWXYZ.0123456789"[next() % 36];
      } else {
        // Two of the four choices lead here, so about half of the additions are pieces of
        // keywords.
        text.append(pieces[next() % pieces.size()]);
      }
    }
    // The last piece may run past 64. Cutting it leaves keywords broken off at the end of the
    // record.
    text.resize(64);
    classify_activity_line(text, statistics, *table);
    model.classify(text);
    downloads = model.statistics.files_downloaded;
    // ASSERT stops at the first record that differs. The letter and the counts carry over, so one
    // wrong record would make later ones fail as well.
    ASSERT_EQ(statistics.files_downloaded, model.statistics.files_downloaded) << text;
    ASSERT_EQ(statistics.protocol_letter, model.statistics.protocol_letter) << text;
    for (const NamedCounter& n : activity_counters) {
      ASSERT_EQ(statistics.*n.counter, model.statistics.*n.counter) << text << ": " << n.name;
    }
    ASSERT_EQ(statistics.lines_without_keyword, model.statistics.lines_without_keyword) << text;
  }
  // The table is copied into the shape of the model's list, so that one comparison covers names,
  // counts and the order of first appearance.
  std::vector<std::pair<std::string, std::int64_t>> in_table;
  for (const DownloadEntry entry : table->entries()) in_table.emplace_back(entry.name, entry.count);
  EXPECT_EQ(in_table, model.downloads);
  // The pieces make every kind of line often enough to matter.
  EXPECT_GT(downloads, 5000);
  // These lower bounds test the generator, not the classifier. If a change to the pieces or the
  // seed made some kind of line rare, the comparisons above would still pass while checking
  // little.
  EXPECT_GT(model.statistics.lines_without_keyword, 500);
  EXPECT_GT(model.statistics.files_uploaded, 500);
  for (const NamedCounter& n : activity_counters) {
    // No keyword of the model leads to upload_aborts, since an upload line with "Aborted" counts
    // as a download abort. The comparison inside the loop already holds this counter at 0.
    if (n.counter != &CallerStatistics::upload_aborts) {
      EXPECT_GT(model.statistics.*n.counter, 20) << n.name;
    }
  }
}

// The protocol letter lives from one transfer line to the next, in scan order.
struct LetterCase {
  const char* what;
  std::vector<std::string> lines;  // in the order the scan meets them
  // The rows below fill these by position: downloads by XMODEM and by ASCII, then uploads by
  // XMODEM and by ASCII.
  std::int64_t downloads_xmodem, downloads_ascii, uploads_xmodem, uploads_ascii;
  std::string letter;  // afterwards
};

class ProtocolLetter : public testing::TestWithParam<LetterCase> {};

TEST_P(ProtocolLetter, CarriesOverAndIsSetOnlyByTransferLines) {
  const LetterCase& c = GetParam();
  // One statistics object serves the whole sequence, because the letter to be carried over lives
  // in it.
  CallerStatistics statistics;
  DownloadTable table;
  for (const std::string& text : c.lines) classify_activity_line(line(text), statistics, table);
  EXPECT_EQ(statistics.downloads_xmodem, c.downloads_xmodem) << c.what;
  EXPECT_EQ(statistics.downloads_ascii, c.downloads_ascii) << c.what;
  EXPECT_EQ(statistics.uploads_xmodem, c.uploads_xmodem) << c.what;
  EXPECT_EQ(statistics.uploads_ascii, c.uploads_ascii) << c.what;
  // The letter is kept as written: a lower case "x" counts as XMODEM but stays "x".
  EXPECT_EQ(statistics.protocol_letter, c.letter) << c.what;
}

// The text up to "PM" has 38 characters; 20 blanks and the 6 of "using " bring it to exactly 64.
// It must be defined before letter_cases, which copies it while the globals of the file are
// initialised in order.
const std::string using_at_end =
    std::string("     B:GAME.ZIP Downloaded at 10:15 PM").append(20, ' ') + "using ";

// In the case that empties the letter, the first line counts under XMODEM. The second sets the
// letter to "" and counts as ASCII, and the third has no marker, keeps the "" and counts as ASCII
// too, which gives 1 and 2.
const LetterCase letter_cases[] = {
    {"no letter met yet: ASCII", {"     B:GAME.ZIP Downloaded at 10:15 PM"}, 0, 1, 0, 0, ""},
    {"after an upload by X",
     {"     B:MINE.ARC >> uploaded << at 10:15 PM using X",
      "     B:GAME.ZIP Downloaded at 10:20 PM"},
     1,
     0,
     1,
     0,
     "X"},
    {"after a download by x, an upload without a letter",
     {"     B:GAME.ZIP Downloaded using x", "     B:MINE.ARC >> uploaded << at 10:15 PM"},
     1,
     0,
     1,
     0,
     "x"},
    {"a later letter replaces the earlier one",
     {"     B:GAME.ZIP Downloaded using X", "     B:GAME.ZIP Downloaded using A",
      "     B:GAME.ZIP Downloaded"},
     1,
     2,
     0,
     0,
     "A"},
    {"\"using \" ending the line empties the letter",
     {"     B:GAME.ZIP Downloaded using X", using_at_end, "     B:GAME.ZIP Downloaded"},
     1,
     2,
     0,
     0,
     ""},
    {"other lines do not set the letter",
     {"     B:GAME.ZIP Aborted at 10:15 PM using X", "   Operator paged using X",
      "     B:GAME.ZIP Downloaded"},
     0,
     1,
     0,
     0,
     ""},
    {"the first \"using \" of the line counts",
     {"     B:GAME.ZIP Downloaded using A, not using X"},
     0,
     1,
     0,
     0,
     "A"},
    {"\"using\" without the blank is no letter",
     {"     B:GAME.ZIP Downloaded using X", "     B:GAME.ZIP Downloaded usingA"},
     2,
     0,
     0,
     0,
     "X"},
};

INSTANTIATE_TEST_SUITE_P(Sequences, ProtocolLetter, testing::ValuesIn(letter_cases));

// The name is positions 8 to 19, cut at the first "=", or else at the first blank.
struct NameCase {
  const char* what;
  std::string from_position_8;
  std::string name;
};

class DownloadFileName : public testing::TestWithParam<NameCase> {};

// Calls count_download directly, so the name is tested without the keyword search. After a cut at
// "=" the rest is not cut again at a blank.
TEST_P(DownloadFileName, IsCutOnlyOnce) {
  const NameCase& c = GetParam();
  CallerStatistics statistics;
  DownloadTable table;
  // The seven characters put in front make the case's text start at position 8.
  count_download(line("     B:" + c.from_position_8), statistics, table);
  ASSERT_EQ(table.distinct_files, 1) << c.what;
  EXPECT_EQ(table.download_names[1], c.name) << c.what;
  EXPECT_EQ(table.download_counts[1], 1) << c.what;
  EXPECT_EQ(statistics.files_downloaded, 1) << c.what;
}

// A blank or "=" at position 8 gives the empty name, which still takes an entry with a count of 1.
// The literal after "\x81" is split because B and E are hexadecimal digits and would be read as
// part of the escape.
const NameCase name_cases[] = {
    {"cut at the blank", "GAME.ZIP     Downloaded", "GAME.ZIP"},
    {"twelve characters stay whole", "LONGNAME.EXT Downloaded", "LONGNAME.EXT"},
    {"no blank within the twelve", "LONGNAME.EXTDownloaded", "LONGNAME.EXT"},
    {"cut at the \"=\"", "ABC=123 and more Downloaded", "ABC"},
    {"a blank before the \"=\" stays", "A B=C and more Downloaded", "A B"},
    {"a blank at position 8", " GAME.ZIP Downloaded", ""},
    {"an \"=\" at position 8", "=GAME.ZIP Downloaded", ""},
    {"lower case stays", "game.zip Downloaded", "game.zip"},
    {"an \"=\" past position 19 does not cut", "LONGNAME.EXT=X Downloaded", "LONGNAME.EXT"},
    {"bytes past 127 are name characters",
     "\x81"
     "BER.ZIP Downloaded",
     "\x81"
     "BER.ZIP"},
};

INSTANTIATE_TEST_SUITE_P(Names, DownloadFileName, testing::ValuesIn(name_cases));

TEST(DownloadFileName, SameNameInOtherCaseIsAnotherEntry) {
  CallerStatistics statistics;
  DownloadTable table;
  classify_activity_line(line("     B:GAME.ZIP Downloaded using X"), statistics, table);
  classify_activity_line(line("     B:game.zip Downloaded using X"), statistics, table);
  // The drive letter stands at position 6, outside the name, so this download adds to the entry of
  // the first line.
  classify_activity_line(line("     A:GAME.ZIP Downloaded using X"), statistics, table);
  ASSERT_EQ(table.distinct_files, 2);
  EXPECT_EQ(table.download_names[1], "GAME.ZIP");
  EXPECT_EQ(table.download_counts[1], 2);
  EXPECT_EQ(table.download_names[2], "game.zip");
  EXPECT_EQ(table.download_counts[2], 1);
}

TEST(DownloadFileName, TheOverflowPassesThroughTheClassification) {
  CallerStatistics statistics;
  DownloadTable table;
  // Each pass brings a new name, so the loop fills the table exactly to its limit without
  // overflowing it.
  for (int i = 1; i <= download_table_limit; ++i) {
    classify_activity_line(line("     B:F" + std::to_string(i) + ".ZIP Downloaded using X"),
                           statistics, table);
  }
  EXPECT_FALSE(table.download_overflow);
  EXPECT_THROW(
      classify_activity_line(line("     B:ONEMORE.ZIP Downloaded using X"), statistics, table),
      DownloadTableOverflow);
  // The flag is set before the exception leaves the call, so a caller that catches it can still
  // see the overflow in the table.
  EXPECT_TRUE(table.download_overflow);
  // The line that overflowed is included: the download is counted before its name is refused.
  EXPECT_EQ(statistics.files_downloaded, download_table_limit + 1);
}

}  // namespace
}  // namespace lwt
