/*
 * Scans a log held in a string into a fresh tally, and checks two tallies against each other under
 * a label the caller gives. Differences in single fields are reported without ending the check, so
 * one run can show several of them. Only a differing number of distinct files ends it early,
 * because the slot by slot comparison of the download tables relies on that number.
 */
#pragma once
// Two tallies compared field by field, with the name of the first field that differs; and the
// one whole scan's tally of a log, the tally the others are compared with.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/memory_source.hpp"
#include "tally/filter.hpp"
#include "tally/scan_records.hpp"
#include "tally/sessions.hpp"
#include "tally/tally.hpp"

namespace lwt::test {

// The one scan's tally of a log, as a batch scan fills it (before the table is sorted).
inline Tally whole_tally(const std::string& bytes, const DateRange& dates) {
  StringRecords source(bytes);
  Tally tally;
  // Set before the scan, since the table is filled while the records are read.
  tally.downloads.limit = no_download_limit;
  Trace trace;
  NoProgress none;
  SessionTally sessions(dates, tally, &tally.calls);
  scan_records(source, trace, none, tally, sessions);
  return tally;
}

inline void expect_same_tally(const Tally& a, const Tally& b, const std::string& what) {
  const CallerStatistics& s = a.statistics;
  const CallerStatistics& t = b.statistics;
// #field turns the field's name into text, so with the label "split" a difference in
// files_uploaded is reported as "split: files_uploaded". The macro needs the local names s and t.
#define LWT_SAME(field) EXPECT_EQ(s.field, t.field) << what << ": " #field
  LWT_SAME(files_downloaded);
  LWT_SAME(downloads_xmodem);
  LWT_SAME(downloads_ascii);
  LWT_SAME(download_aborts);
  LWT_SAME(files_uploaded);
  LWT_SAME(uploads_xmodem);
  LWT_SAME(uploads_ascii);
  LWT_SAME(upload_aborts);
  LWT_SAME(calls_switched_450);
  LWT_SAME(security_limit_changes);
  LWT_SAME(operator_pages);
  LWT_SAME(security_violations);
  LWT_SAME(users_locked_out);
  LWT_SAME(exits_to_dos);
  LWT_SAME(locked_out_attempts);
  LWT_SAME(password_failures);
  LWT_SAME(password_changes);
  LWT_SAME(sysop_sessions);
  LWT_SAME(logons_denied);
  LWT_SAME(calls_1200_baud);
  LWT_SAME(calls_300_baud);
  LWT_SAME(calls_8_data_bits);
  LWT_SAME(calls_7_data_bits);
  LWT_SAME(first_logon_date);
  LWT_SAME(first_logon_time);
  LWT_SAME(last_logon_date);
  LWT_SAME(last_logon_time);
  LWT_SAME(session_seconds);
  LWT_SAME(session_tenths);
  LWT_SAME(protocol_letter);
  LWT_SAME(lines_without_keyword);
#undef LWT_SAME
  EXPECT_EQ(a.records, b.records) << what;
  EXPECT_EQ(a.tail_bytes, b.tail_bytes) << what;
  EXPECT_EQ(a.cut_at_front, b.cut_at_front) << what;
  EXPECT_EQ(a.kinds.activity_lines, b.kinds.activity_lines) << what;
  EXPECT_EQ(a.kinds.empty_records, b.kinds.empty_records) << what;
  EXPECT_EQ(a.kinds.logon_pairs, b.kinds.logon_pairs) << what;
  EXPECT_EQ(a.kinds.logons_on_at, b.kinds.logons_on_at) << what;
  EXPECT_EQ(a.content_hash, b.content_hash) << what;
  // If just one side is empty, this line reports it; the days themselves are compared only when
  // both sides have some.
  EXPECT_EQ(a.calls.logon_days.empty(), b.calls.logon_days.empty()) << what << ": logon_days";
  if (!a.calls.logon_days.empty() && !b.calls.logon_days.empty()) {
    EXPECT_EQ(a.calls.logon_days.first, b.calls.logon_days.first) << what << ": logon_days";
    EXPECT_EQ(a.calls.logon_days.last, b.calls.logon_days.last) << what << ": logon_days";
  }
  // Leaves this function, not the calling test, when the counts differ; the loop takes its bound
  // from a alone and uses it for b too.
  ASSERT_EQ(a.downloads.distinct_files, b.downloads.distinct_files) << what;
  // Slots count from 1: with 3 distinct files, slots 1, 2 and 3 are compared and slot 0 is not.
  // The same names in another order count as a difference.
  for (int k = 1; k <= a.downloads.distinct_files; ++k) {
    const auto at = static_cast<std::size_t>(k);
    EXPECT_EQ(a.downloads.download_names[at], b.downloads.download_names[at]) << what << " " << k;
    EXPECT_EQ(a.downloads.download_counts[at], b.downloads.download_counts[at]) << what << " " << k;
  }
}

}  // namespace lwt::test
