// The date filter against the generator's own account of the sessions it wrote: the counts, the
// period, the connect time and the download table of the sessions within the dates, and what was
// left out.

#include "tally/filter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "support/memory_source.hpp"
#include "tally/scan_records.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using tools::ExpectedCounts;
using tools::generator_detail::civil_from_days;
using tools::generator_detail::days_from_civil;

// Day numbers let a range be made by plain addition, such as first + 5; only here do they become
// the year, month and day that DateRange takes. civil_from_days fills the three fields through its
// arguments.
CivilDate civil(long days) {
  CivilDate date;
  civil_from_days(days, date.year, date.month, date.day);
  return date;
}

// Reads MM-DD-YY by fixed positions: month at 0, day at 3, year at 6. Years 00 to 83 fall in the
// 2000s and 84 to 99 in the 1900s, so "01-02-86" is 2 January 1986 and "02-29-00" is in 2000. A
// text shorter than six characters makes substr throw, so the account must hold a logon date.
long day_of(const std::string& date_text) {
  const long year = std::stol(date_text.substr(6, 2));
  return days_from_civil(year <= 83 ? 2000 + year : 1900 + year, std::stoi(date_text.substr(0, 2)),
                         std::stoi(date_text.substr(3, 2)));
}

// Runs the scan with a filter built on the same tally that the scan fills. The limit on the
// download table is lifted before the scan starts, so the number of different names does not end
// it.
Tally filtered_scan(const std::string& bytes, const DateRange& range) {
  test::StringRecords source(bytes);
  Tally tally;
  tally.downloads.limit = no_download_limit;
  Trace trace;
  NoProgress none;
  {
    // The inner block ends the filter's life before the tally is returned, so callers see the
    // tally only after the filter's destructor has run.
    DateFilter filter(range, tally);
    scan_records(source, trace, none, tally, filter);
  }
  return tally;
}

// Compares exactly, field by field. It must return void because ASSERT_EQ leaves by a bare return;
// that ends only this function, and the caller goes on with its next range.
void expect_account(const Tally& tally, const ExpectedCounts& e, const std::string& what) {
  const CallerStatistics& s = tally.statistics;
  // The place in this list is the number a failure prints: "counter 3" is download_aborts. A new
  // pair put in the middle shifts the numbers after it.
  const std::pair<std::int64_t, long> counters[] = {
      {s.files_downloaded, e.files_downloaded},
      {s.downloads_xmodem, e.downloads_xmodem},
      {s.downloads_ascii, e.downloads_ascii},
      {s.download_aborts, e.download_aborts},
      {s.files_uploaded, e.files_uploaded},
      {s.uploads_xmodem, e.uploads_xmodem},
      {s.uploads_ascii, e.uploads_ascii},
      {s.calls_switched_450, e.calls_switched_450},
      {s.security_limit_changes, e.security_limit_changes},
      {s.operator_pages, e.operator_pages},
      {s.security_violations, e.security_violations},
      {s.users_locked_out, e.users_locked_out},
      {s.exits_to_dos, e.exits_to_dos},
      {s.locked_out_attempts, e.locked_out_attempts},
      {s.password_failures, e.password_failures},
      {s.password_changes, e.password_changes},
      {s.sysop_sessions, e.sysop_sessions},
      {s.logons_denied, e.logons_denied},
      {s.calls_1200_baud, e.calls_1200_baud},
      {s.calls_300_baud, e.calls_300_baud},
      {s.calls_8_data_bits, e.calls_8_data_bits},
      {s.calls_7_data_bits, e.calls_7_data_bits},
  };
  for (std::size_t i = 0; i < std::size(counters); ++i) {
    EXPECT_EQ(counters[i].first, counters[i].second) << what << ": counter " << i;
  }
  EXPECT_EQ(s.session_tenths, e.session_seconds * 10) << what;
  // The account's whole seconds are cast to float so that both sides have the same type. The
  // tenths above are compared as they are: a session of 00:10:00 adds 600 seconds, or 6000 tenths.
  EXPECT_EQ(s.session_seconds, static_cast<float>(e.session_seconds)) << what;
  EXPECT_EQ(s.first_logon_date, e.first_logon_date) << what;
  EXPECT_EQ(s.first_logon_time, e.first_logon_time) << what;
  EXPECT_EQ(s.last_logon_date, e.last_logon_date) << what;
  EXPECT_EQ(s.last_logon_time, e.last_logon_time) << what;
  EXPECT_EQ(s.protocol_letter, e.protocol_letter) << what;
  EXPECT_EQ(tally.left_out.sessions, e.sessions_left_out) << what;
  EXPECT_EQ(tally.left_out.logons_without_date, e.logons_without_date) << what;
  EXPECT_EQ(tally.left_out.lines_before_first_logon, e.lines_before_first_logon) << what;
  // The loop below indexes the table by the account's size, so a different size has to stop here.
  // Entry k of the account stands in slot k + 1, because slot 0 is never used; the order of the
  // names is thereby checked too.
  ASSERT_EQ(tally.downloads.distinct_files, static_cast<int>(e.downloads.size())) << what;
  for (std::size_t k = 0; k < e.downloads.size(); ++k) {
    EXPECT_EQ(tally.downloads.download_names[k + 1], e.downloads[k].first) << what << " " << k;
    EXPECT_EQ(tally.downloads.download_counts[k + 1], e.downloads[k].second) << what << " " << k;
  }
}

TEST(DateFilter, CountsTheSessionsWithinTheDatesAsTheGeneratorWroteThem) {
  for (const bool random_bytes : {false, true}) {
    tools::GeneratorOptions options;
    options.seed = random_bytes ? 53 : 52;
    options.records = 6000;
    options.distinct_files = 300;
    options.random_bytes = random_bytes;
    // Generated without counted_days, this log serves to find the first and last logon dates from
    // which the ranges are measured.
    const tools::GeneratedLog whole = tools::generate_callers(options);
    const long first = day_of(whole.expected.first_logon_date);
    const long last = day_of(whole.expected.last_logon_date);
    // The ranges reach up to first + 14, so a shorter log could leave them with nothing to count
    // and the comparison would prove little.
    ASSERT_GT(last - first, 20) << "the log should span weeks";

    struct Range {
      const char* what;
      std::optional<long> since;
      std::optional<long> until;
    };
    // Limits are day numbers, and the same pair goes to the generator and to the filter. Equal
    // limits stand for that single day, "before the log" ends the day before the first logon, and
    // an empty optional leaves its side open.
    const Range ranges[] = {
        {"a week in the middle", first + 5, first + 11},
        {"one day", first + 9, first + 9},
        {"since a day", first + 14, std::nullopt},
        {"until a day", std::nullopt, first + 3},
        {"the first day only", first, first},
        {"the last day only", last, last},
        {"before the log", first - 40, first - 1},
        {"all of it", first - 1, last + 1},
    };
    for (const Range& r : ranges) {
      const std::string what = std::string(r.what) + (random_bytes ? " (garbage)" : "");
      tools::GeneratorOptions counted = options;
      // counted_days needs both ends, so an open side is put 100000 days, more than 270 years,
      // from the log. The filter gets the open side as a missing limit instead.
      counted.counted_days =
          std::make_pair(r.since.value_or(first - 100000), r.until.value_or(last + 100000));
      const tools::GeneratedLog account = tools::generate_callers(counted);
      // The second run may change only the account, never the log. If the bytes differed, the
      // expected counts would describe another log than the one scanned.
      ASSERT_EQ(account.bytes, whole.bytes);
      DateRange range;
      if (r.since) range.since = civil(*r.since);
      if (r.until) range.until = civil(*r.until);
      expect_account(filtered_scan(whole.bytes, range), account.expected, what);
    }
  }
}

TEST(DateFilter, WithoutLimitsEveryDatedSessionCountsAsWithoutAFilter) {
  tools::GeneratorOptions options;
  options.seed = 54;
  options.records = 3000;
  options.distinct_files = 200;
  const tools::GeneratedLog log = tools::generate_callers(options);
  // An empty DateRange still sends the scan through the filter, unlike the plain scan below. The
  // 200 names asked for stay under the table's limit of 500, which the plain tally keeps.
  const Tally filtered = filtered_scan(log.bytes, DateRange{});
  test::StringRecords source(log.bytes);
  Tally plain;
  Trace trace;
  NoProgress none;
  scan_records(source, trace, none, plain);
  EXPECT_EQ(filtered.statistics.files_downloaded, plain.statistics.files_downloaded);
  EXPECT_EQ(filtered.statistics.session_seconds, plain.statistics.session_seconds);
  EXPECT_EQ(filtered.statistics.first_logon_date, plain.statistics.first_logon_date);
  EXPECT_EQ(filtered.downloads.distinct_files, plain.downloads.distinct_files);
  EXPECT_EQ(filtered.left_out.sessions, 0);
}

// Activity lines before the first logon line belong to no dated session: they count without a
// filter and are left out with one.
TEST(DateFilter, LinesBeforeTheFirstLogonLineAreLeftOut) {
  tools::GeneratorOptions options;
  options.seed = 55;
  options.records = 400;
  options.distinct_files = 40;
  const tools::GeneratedLog log = tools::generate_callers(options);
  // Pads the text with blanks to one 64-byte record, so that the records after it keep their
  // alignment.
  const auto line = [](const std::string& text) {
    std::string record = text;
    record.resize(64, ' ');
    return record;
  };
  const std::string before = line("   ORPHAN.ZIP   Downloaded by X using Xmodem") +
                             line("   Operator paged") + line("   Exited to DOS");
  const std::string bytes = before + log.bytes;
  const long first = day_of(log.expected.first_logon_date);
  DateRange range;
  // Ten days before the first logon, so no dated session falls outside the range and only the
  // three lines put in front can be left out.
  range.since = civil(first - 10);
  const Tally filtered = filtered_scan(bytes, range);
  EXPECT_EQ(filtered.left_out.lines_before_first_logon, 3);
  EXPECT_EQ(filtered.statistics.files_downloaded, log.expected.files_downloaded);
  EXPECT_EQ(filtered.statistics.operator_pages, log.expected.operator_pages);
  EXPECT_EQ(filtered.statistics.exits_to_dos, log.expected.exits_to_dos);
  for (int k = 1; k <= filtered.downloads.distinct_files; ++k) {
    EXPECT_NE(filtered.downloads.download_names[static_cast<std::size_t>(k)], "ORPHAN.ZIP");
  }

  // The same bytes without a filter count one more download and one more page, which shows that
  // the lines are readable activity and that the filter is what drops them.
  test::StringRecords source(bytes);
  Tally plain;
  Trace trace;
  NoProgress none;
  scan_records(source, trace, none, plain);
  EXPECT_EQ(plain.statistics.files_downloaded, log.expected.files_downloaded + 1);
  EXPECT_EQ(plain.statistics.operator_pages, log.expected.operator_pages + 1);
}

// The protocol letter belongs to the log, not to a session: a letter set in a session the filter
// leaves out still decides the transfer of an older session's line without "using ".
TEST(DateFilter, TheProtocolLetterOfALeftOutSessionCarriesOver) {
  const auto line = [](const std::string& text, std::size_t length) {
    std::string record = text;
    record.resize(length, ' ');
    return record;
  };
  // A logon takes two 64-byte records: 120 bytes of padded text, then the connect time in the last
  // eight of the 128.
  const auto logon = [&](const std::string& date) {
    return line("JOHN DOE on at " + date +
                    ", 10:00 AM from FAIRFAX, VA, 1200 BAUD, N,8,1 and the rest of the line",
                120) +
           "00:10:00";
  };
  struct Case {
    char letter;  // after "using " in the newest session, the one left out
    std::int64_t xmodem;
    std::int64_t ascii;
  };
  // A small x counts as Xmodem like the capital, yet the tally keeps the letter as it was written.
  const Case cases[] = {{'X', 1, 0}, {'x', 1, 0}, {'A', 0, 1}};
  for (const Case& c : cases) {
    // The newer session stands later in the bytes, and its letter reaches the older one because
    // the scan meets the newest session first. For 'A', OLD.ZIP, which names no protocol, counts
    // as an ASCII download.
    const std::string bytes =
        logon("01-02-86") + line("     C:OLD.ZIP Downloaded at 10:05 AM", 64) + logon("01-05-86") +
        line(std::string("     C:NEW.ZIP Downloaded at 10:05 AM using ") + c.letter, 64);
    DateRange range;
    // 3 January lies between the two logons: the session of the 2nd counts, that of the 5th is
    // left out along with NEW.ZIP.
    range.until = CivilDate{1986, 1, 3};
    const Tally tally = filtered_scan(bytes, range);
    const CallerStatistics& s = tally.statistics;
    EXPECT_EQ(tally.left_out.sessions, 1) << c.letter;
    EXPECT_EQ(s.files_downloaded, 1) << c.letter;
    EXPECT_EQ(s.downloads_xmodem, c.xmodem) << c.letter;
    EXPECT_EQ(s.downloads_ascii, c.ascii) << c.letter;
    EXPECT_EQ(s.protocol_letter, std::string(1, c.letter)) << c.letter;
    ASSERT_EQ(tally.downloads.distinct_files, 1) << c.letter;
    EXPECT_EQ(tally.downloads.download_names[1], "OLD.ZIP") << c.letter;
  }
}

TEST(DateFilter, ALogonDateByTheCalendarRules) {
  struct Case {
    const char* pair_text;
    std::optional<CivilDate> date;
  };
  // 2000 is a leap year and 1986 is not, so 29 February exists only in the first. 99 and 84 give
  // years in the 1900s. Digits that form no date, blanks and a line without "on at" all give no
  // date.
  const Case cases[] = {
      {"JOHN DOE on at 02-29-00, 11:15 PM from X", CivilDate{2000, 2, 29}},
      {"JOHN DOE on at 12-31-99, 11:15 PM from X", CivilDate{1999, 12, 31}},
      {"JOHN DOE on at 01-01-84, 11:15 PM from X", CivilDate{1984, 1, 1}},
      {"JOHN DOE on at 02-29-86, 11:15 PM from X", std::nullopt},
      {"JOHN DOE on at 99-99-99, 11:15 PM from X", std::nullopt},
      {"JOHN DOE on at         , 11:15 PM from X", std::nullopt},
      {"JOHN DOE logged in", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string pair(c.pair_text);
    pair.resize(128, ' ');
    LogonFacts facts;
    // The scan's part is done by hand here: the position of "on at" goes into the facts, or
    // no_on_at when the text lacks it, as in "logged in".
    const std::size_t at = pair.find("on at");
    facts.on_at = at == std::string::npos ? LogonFacts::no_on_at : at;
    EXPECT_EQ(logon_date(pair, facts), c.date) << c.pair_text;
  }
}

}  // namespace
}  // namespace lwt
