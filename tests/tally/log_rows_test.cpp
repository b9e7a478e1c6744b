// The rows of a log (RowTally over the backward scan): every call, transfer and line, in file
// order, against the generator's own account of what it wrote, with and without a date filter
// and with the random bytes; against a small log checked by hand for the sessions that hold
// each line; and the tally a scan that keeps rows leaves, which is the ordinary scan's.

#include "tally/log_rows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/date_time.hpp"
#include "support/memory_source.hpp"
#include "support/tally_compare.hpp"
#include "tally/scan_records.hpp"
#include "tally/sessions.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

constexpr RowTables every_table{true, true, true};

struct Scanned {
  Tally tally;
  LogRows rows;
};

Scanned scan_with_rows(const std::string& log, const DateRange& dates, RowTables wanted) {
  test::StringRecords source(log);
  Scanned scanned;
  scanned.tally.downloads.limit = no_download_limit;
  Trace trace;
  NoProgress none;
  RowTally sessions(dates, scanned.tally, &scanned.tally.calls, wanted, scanned.rows);
  scan_records(source, trace, none, scanned.tally, sessions);
  sessions.finish();
  return scanned;
}

std::string two(long value) {
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// A day and a time of the generator's minutes since 1970, as the rows give them.
std::string iso_day(long minute) {
  const CivilDate date = civil_of_days(minute / 1440);
  return iso_date(date);
}
std::string hh_mm(long minute) {
  return two(minute % 1440 / 60) + ":" + two(minute % 60);
}
std::string iso_of(const std::optional<CivilDate>& date) {
  return date ? iso_date(*date) : "none";
}
std::string hh_mm_of(const std::optional<int>& minute) {
  return minute ? hh_mm(*minute) : "none";
}

struct GeneratedCase {
  std::uint64_t seed;
  int records;
  bool random_bytes;
  bool filtered;  // counted from the day of the log's third call to the day of its last but
                  // a third: the sessions of the other days are left out
};

TEST(LogRows, EveryCallTransferAndLineAsTheGeneratorWroteThem) {
  const GeneratedCase cases[] = {
      {1, 3000, false, false},
      {7, 4000, true, false},
      {7, 4000, true, true},
      {1985, 3000, false, true},
  };
  for (const GeneratedCase& c : cases) {
    tools::GeneratorOptions options;
    options.seed = c.seed;
    options.records = c.records;
    options.random_bytes = c.random_bytes;
    DateRange dates;
    if (c.filtered) {
      // The log is the same whatever days it is counted on.
      const std::vector<tools::WrittenCall> all = tools::generate_callers(options).expected.calls;
      const long from = all[all.size() / 3].minute / 1440;
      const long to = all[all.size() * 2 / 3].minute / 1440;
      options.counted_days = std::pair{from, to};
      dates = {civil_of_days(from), civil_of_days(to)};
    }
    SCOPED_TRACE("seed " + std::to_string(c.seed) + (c.filtered ? " with dates" : ""));
    const tools::GeneratedLog log = tools::generate_callers(options);
    const Scanned scanned = scan_with_rows(log.bytes, dates, every_table);
    const LogRows& rows = scanned.rows;

    std::vector<tools::WrittenCall> calls;
    for (const tools::WrittenCall& call : log.expected.calls) {
      if (call.counted) calls.push_back(call);
    }
    if (c.filtered) {
      ASSERT_GT(calls.size(), 10u);
      ASSERT_LT(calls.size(), log.expected.calls.size());
    }
    ASSERT_EQ(rows.calls.size(), calls.size());
    for (std::size_t k = 0; k < calls.size(); ++k) {
      const tools::WrittenCall& call = calls[k];
      const CallRow& row = rows.calls[k];
      SCOPED_TRACE("call at record " + std::to_string(call.record));
      EXPECT_EQ(row.record, call.record);
      EXPECT_EQ(row.sysop, call.sysop);
      EXPECT_EQ(iso_of(row.date), iso_day(call.minute));
      EXPECT_EQ(hh_mm_of(row.minute), hh_mm(call.minute));
      EXPECT_EQ(rows.text(row.name), call.name);
      ASSERT_TRUE(row.city);
      EXPECT_EQ(rows.text(*row.city), call.city);
      EXPECT_EQ(row.speed, call.speed);
      EXPECT_EQ(row.connect_tenths, call.duration_seconds * 10);
      EXPECT_EQ(row.downloads, call.downloads);
      EXPECT_EQ(row.uploads, call.uploads);
    }

    std::vector<tools::WrittenLine> lines;
    std::vector<tools::WrittenLine> transfers;
    for (const tools::WrittenLine& line : log.expected.lines) {
      if (!line.counted) continue;
      lines.push_back(line);
      if (line.transfer) transfers.push_back(line);
    }
    ASSERT_EQ(rows.events.size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const tools::WrittenLine& line = lines[k];
      const EventRow& row = rows.events[k];
      SCOPED_TRACE("line at record " + std::to_string(line.record));
      EXPECT_EQ(row.record, line.record);
      EXPECT_EQ(row.call_record, line.call_record);
      EXPECT_EQ(line_kind_name(row.kind), line.kind);
      if (line.kind == "empty") {
        EXPECT_EQ(row.text.length, 0u);
      } else {
        EXPECT_EQ(rows.text(row.text), line.bytes);
      }
    }
    ASSERT_EQ(rows.transfers.size(), transfers.size());
    for (std::size_t k = 0; k < transfers.size(); ++k) {
      const tools::WrittenLine& line = transfers[k];
      const TransferRow& row = rows.transfers[k];
      SCOPED_TRACE("transfer at record " + std::to_string(line.record));
      EXPECT_EQ(row.record, line.record);
      EXPECT_EQ(row.call_record, line.call_record);
      EXPECT_EQ(row.direction == Direction::download, line.kind == "files_downloaded");
      EXPECT_EQ(rows.text(row.file), line.file);
      EXPECT_EQ(row.protocol == Protocol::xmodem, line.xmodem);
    }

    // Keeping the rows changes no count of the report.
    const Tally plain = test::whole_tally(log.bytes, dates);
    test::expect_same_tally(scanned.tally, plain, "rows kept");
    EXPECT_EQ(scanned.tally.calls.user_calls, plain.calls.user_calls);
    EXPECT_EQ(scanned.tally.calls.sysop_calls, plain.calls.sysop_calls);
    EXPECT_EQ(scanned.tally.calls.by_hour, plain.calls.by_hour);
  }
}

// Only the tables asked for are kept.
TEST(LogRows, OnlyTheTablesAskedForAreKept) {
  tools::GeneratorOptions options;
  options.records = 1500;
  const std::string log = tools::generate_callers(options).bytes;
  const Scanned calls = scan_with_rows(log, {}, RowTables{.calls = true});
  EXPECT_FALSE(calls.rows.calls.empty());
  EXPECT_TRUE(calls.rows.transfers.empty());
  EXPECT_TRUE(calls.rows.events.empty());
  const Scanned events = scan_with_rows(log, {}, RowTables{.events = true});
  EXPECT_TRUE(events.rows.calls.empty());
  EXPECT_TRUE(events.rows.transfers.empty());
  EXPECT_EQ(events.rows.events.size(), static_cast<std::size_t>(events.tally.kinds.activity_lines +
                                                                events.tally.kinds.empty_records +
                                                                events.tally.kinds.logon_pairs));
}

std::string record(std::string text) {
  text.resize(64, ' ');
  return text;
}
// A logon line over its two records: long enough that its second record does not begin with
// three blanks (which would make it an activity line).
std::string logon(std::string text, const std::string& duration = "00:10:00") {
  while (text.size() < 70) text += " and the rest of the line";
  text.resize(120, ' ');
  return text + duration;
}

// Which call's session holds each line: none before the first logon line, none after a denied
// logon; the sysop's session is a call's. The upload without "using " takes the letter of the
// transfer logged after it; an empty record is a line of its own.
TEST(LogRows, TheSessionsOfALogCheckedByHand) {
  const std::string log =
      record("     C:ORPHAN.ZIP Downloaded at 10:00 PM using A") +                  // 1
      logon("MARY JONES on at 03-10-86, 12:05 PM from BOWIE, MD, 300 BAUD, E,7,1",  // 2-3
            "00:04:59") +
      record("     C:A=1.ZIP Downloaded at 10:00 PM using X") +                        // 4
      record("     C:MINE ZIP >> uploaded << at 10:00 PM") +                           // 5
      std::string(64, '\0') +                                                          // 6
      record("     C:B.ZIP Downloaded at 10:00 PM using a") +                          // 7
      logon("PAT KING on at 03-10-86, 11:00 AM***** LOGON DENIED *****, 1200 BAUD") +  // 8-9
      record("   Password Attempt Failed: SECRET") +                                   // 10
      logon("SYSOP on at 03-10-86, 11:30 PM from REMOTE, 1200 BAUD, NO PARITY") +      // 11-12
      record("   Exited to DOS at 11:40 PM") +                                         // 13
      logon("          on at 02-29-00, 12:00 AM") +                                    // 14-15
      logon("DIRK on at 99-99-99, 10:00 AM from , 9600 BAUD");                         // 16-17
  const Scanned scanned = scan_with_rows(log, {}, every_table);
  const LogRows& rows = scanned.rows;

  struct Event {
    std::int64_t record;
    std::int64_t call_record;
    std::string kind;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  for (const EventRow& row : rows.events) {
    events.push_back({row.record, row.call_record, std::string(line_kind_name(row.kind))});
  }
  const std::vector<Event> expected_events = {{1, 0, "files_downloaded"},
                                              {2, 2, "logon"},
                                              {4, 2, "files_downloaded"},
                                              {5, 2, "files_uploaded"},
                                              {6, 2, "empty"},
                                              {7, 2, "files_downloaded"},
                                              {8, 0, "logon_denied"},
                                              {10, 0, "password_failures"},
                                              {11, 11, "sysop_session"},
                                              {13, 11, "exits_to_dos"},
                                              {14, 14, "logon"},
                                              {16, 16, "logon"}};
  EXPECT_EQ(events, expected_events);
  EXPECT_EQ(rows.text(rows.events[1].text).size(), 128u);
  EXPECT_EQ(rows.text(rows.events[1].text).substr(0, 10), "MARY JONES");

  struct Transfer {
    std::int64_t record;
    std::int64_t call_record;
    bool download;
    std::string file;
    bool xmodem;
    bool operator==(const Transfer&) const = default;
  };
  std::vector<Transfer> transfers;
  for (const TransferRow& row : rows.transfers) {
    transfers.push_back({row.record, row.call_record, row.direction == Direction::download,
                         std::string(rows.text(row.file)), row.protocol == Protocol::xmodem});
  }
  const std::vector<Transfer> expected_transfers = {{1, 0, true, "ORPHAN.ZIP", false},
                                                    {4, 2, true, "A", true},
                                                    {5, 2, false, "MINE", false},
                                                    {7, 2, true, "B.ZIP", false}};
  EXPECT_EQ(transfers, expected_transfers);

  ASSERT_EQ(rows.calls.size(), 4u);
  const CallRow& mary = rows.calls[0];
  EXPECT_EQ(mary.record, 2);
  EXPECT_EQ(iso_of(mary.date), "1986-03-10");
  EXPECT_EQ(hh_mm_of(mary.minute), "12:05");  // 12 PM is noon
  EXPECT_FALSE(mary.sysop);
  EXPECT_EQ(rows.text(mary.name), "MARY JONES");
  ASSERT_TRUE(mary.city);
  EXPECT_EQ(rows.text(*mary.city), "BOWIE, MD");
  EXPECT_EQ(mary.speed, 300);
  EXPECT_EQ(mary.connect_tenths, 2990);
  EXPECT_EQ(mary.downloads, 2);
  EXPECT_EQ(mary.uploads, 1);
  const CallRow& sysop = rows.calls[1];
  EXPECT_TRUE(sysop.sysop);
  EXPECT_EQ(sysop.downloads + sysop.uploads, 0);
  EXPECT_EQ(hh_mm_of(sysop.minute), "23:30");
  const CallRow& nobody = rows.calls[2];  // a name of blanks, a leap day, 12 AM midnight
  EXPECT_EQ(rows.text(nobody.name), "");
  EXPECT_EQ(iso_of(nobody.date), "2000-02-29");
  EXPECT_EQ(hh_mm_of(nobody.minute), "00:00");
  EXPECT_FALSE(nobody.city);
  EXPECT_FALSE(nobody.speed);
  const CallRow& dirk = rows.calls[3];  // an unreadable date, an empty city
  EXPECT_FALSE(dirk.date);
  EXPECT_FALSE(dirk.minute);
  ASSERT_TRUE(dirk.city);
  EXPECT_EQ(rows.text(*dirk.city), "");
  EXPECT_EQ(dirk.speed, 9600);

  // A date filter keeps the rows of the sessions within its dates, and none of the lines
  // before the first logon line.
  const Scanned filtered =
      scan_with_rows(log, DateRange{CivilDate{1986, 3, 10}, CivilDate{1986, 3, 10}}, every_table);
  std::vector<std::int64_t> kept;
  for (const EventRow& row : filtered.rows.events) kept.push_back(row.record);
  EXPECT_EQ(kept, (std::vector<std::int64_t>{2, 4, 5, 6, 7, 8, 10, 11, 13}));
  ASSERT_EQ(filtered.rows.calls.size(), 2u);
  EXPECT_EQ(filtered.rows.transfers.size(), 3u);
}

TEST(LogRows, SpeedsAsNumbers) {
  EXPECT_EQ(speed_number("1200"), 1200);
  EXPECT_EQ(speed_number("0300"), 300);
  EXPECT_EQ(speed_number(""), std::nullopt);
  EXPECT_EQ(speed_number("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(speed_number("9223372036854775808"), std::nullopt);
}

}  // namespace
}  // namespace lwt
