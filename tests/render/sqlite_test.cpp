// The database report: the tables of doc/schema.sql hold the columns of the row tables; log text
// is stored as visible text beside its bytes; a run with --since/--until replaces only the rows
// of the sessions within its dates.

#include "render/sqlite.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/tally_log.hpp"
#include "io/sqlite_database.hpp"
#include "render/escape.hpp"
#include "render/report_tables.hpp"
#include "support/temp_dir.hpp"
#include "tests/render/render_fixture.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::call;
using test::download;
using test::TempDir;

// A log tallied as a -f sqlite run tallies it: its fingerprint and every row kept.
LogReport stored_report_of(const std::string& name, const std::string& log,
                           const DateRange& dates = {}) {
  LogItem item;
  item.name = name;
  item.size = log.size();
  // The lambda holds its own copy of the log, so it does not depend on the caller's string, and
  // each call hands out a new source.
  item.open = [log]() -> std::unique_ptr<RecordSource> {
    return std::make_unique<test::StringRecords>(log);
  };
  TallySettings settings;
  settings.dates = dates;
  settings.first_bytes = fingerprint_bytes;
  settings.rows = RowTables{true, true, true};
  return tally_log(item, settings);
}

// One whole run: the logs in order, the end with no combined report, then the commit. The database
// object goes out of scope on return, so tests open the path again and read what was committed.
void store(const std::string& path, const std::vector<LogReport>& logs,
           std::optional<CivilDate> since = {}, std::optional<CivilDate> until = {}) {
  SqliteDatabase database(path);
  SqliteReport report(database, since, until);
  for (const LogReport& log : logs) report.log(log);
  report.end(nullptr);
  EXPECT_EQ(database.commit(), std::nullopt);
}

std::vector<std::string> column_names(SqliteDatabase& database, std::string_view table) {
  SqliteStatement columns = database.prepare("SELECT name FROM pragma_table_info(?1)");
  columns.bind_text(1, table);
  std::vector<std::string> names;
  while (columns.step()) names.push_back(columns.column_text(0));
  return names;
}

std::vector<std::string> names_of(const std::vector<Column>& columns) {
  std::vector<std::string> names;
  for (const Column& column : columns) names.emplace_back(column.name);
  return names;
}

TEST(SqliteSchema, TablesHoldTheColumnsOfTheRowTables) {
  TempDir dir;
  // A run without logs is enough to make the tables.
  store("board.db", {});
  SqliteDatabase database("board.db");
  const call_tables::Settings all{call_tables::all, false};

  // logs: the log's number, its name and fingerprint, the dates of the run, the summary's
  // figures (its name is the log's), the reason it could not be read.
  std::vector<std::string> logs = {"log", "name", "fingerprint", "since", "until"};
  const std::vector<std::string> summary = names_of(table_columns(CsvTable::summary, all));
  // The name already stands second in the expected list, so the first summary column is skipped
  // below. If another column came first, the skip would drop it unnoticed, so the test stops here.
  ASSERT_EQ(summary.front(), "name");
  logs.insert(logs.end(), summary.begin() + 1, summary.end());
  logs.push_back("last_error");
  EXPECT_EQ(column_names(database, "logs"), logs);

  for (const CsvTable table :
       {CsvTable::calls, CsvTable::transfers, CsvTable::days, CsvTable::downloads}) {
    SCOPED_TRACE(table_name(table));
    std::vector<std::string> expected = names_of(table_columns(table, all));
    // The database names the second column of this table differently from the row table. The other
    // names, and their order, must be equal.
    if (table == CsvTable::downloads) expected[1] = "file";
    EXPECT_EQ(column_names(database, table_name(table)), expected);
  }
  // Checked apart from the loop because this table has one column more, at its end: the bytes of
  // the line.
  std::vector<std::string> events = names_of(table_columns(CsvTable::events, all));
  events.push_back("raw");
  EXPECT_EQ(column_names(database, "events"), events);
}

// Each row becomes one string, its first columns joined by a bar and a null written as the word
// NULL, so that whole results compare as plain lists.
std::vector<std::string> query(SqliteDatabase& database, const std::string& sql, int columns) {
  SqliteStatement statement = database.prepare(sql);
  std::vector<std::string> rows;
  while (statement.step()) {
    std::string row;
    for (int column = 0; column < columns; ++column) {
      if (column > 0) row += '|';
      row += statement.column_is_null(column) ? "NULL" : statement.column_text(column);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(SqliteReport, LogTextIsVisibleTextAndItsBytesAreKept) {
  TempDir dir;
  // Three records: the logon line fills two and the download line one, 192 bytes in all. The
  // caller's name starts with an equals sign to show that no quote is put before it.
  const std::string log =
      test::logon(
          "=CMD\x1b[2J on at 03-04-86, 11:00 PM from FAIRFAX, VA, 1200 BAUD, N,8,1 and so on") +
      download("A\x1b.ZIP");
  store("board.db", {stored_report_of("a\x1b.log", log)});
  SqliteDatabase database("board.db");
  EXPECT_EQ(query(database, "SELECT name FROM logs", 1), std::vector<std::string>{"a\\u001b.log"});
  EXPECT_EQ(query(database, "SELECT file FROM downloads", 1),
            std::vector<std::string>{"A\\u001b.ZIP"});
  EXPECT_EQ(query(database, "SELECT name FROM calls", 1),
            std::vector<std::string>{"=CMD\\u001b[2J"});
  // The line's bytes as they were logged; its text as CSV shows it, without the quote CSV puts
  // before a formula.
  SqliteStatement raw = database.prepare("SELECT raw, text FROM events ORDER BY record");
  std::vector<std::string> bytes;
  std::vector<std::string> texts;
  while (raw.step()) {
    bytes.push_back(raw.column_blob(0));
    texts.push_back(raw.column_text(1));
  }
  // Two events, not three, since the two records of the logon are one line.
  ASSERT_EQ(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], log.substr(0, 128));
  EXPECT_EQ(bytes[1], log.substr(128, 64));
  // The download line has 44 bytes before its padding, which leaves 20 blanks of the 64. ESC is
  // one byte of those 44, though its visible form takes six characters.
  EXPECT_EQ(texts[1], "     C:A\\u001b.ZIP Downloaded at 10:00 PM using X" + std::string(20, ' '));
  for (const std::string& text : texts) EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
}

TEST(SqliteReport, DatesReplaceOnlyTheSessionsWithinThem) {
  TempDir dir;
  const std::string log = call("03-04-86", "10:00 PM") + download("ONE.ZIP") +
                          call("03-05-86", "10:00 PM") + download("TWO.ZIP") +
                          call("03-06-86", "10:00 PM") + download("SIX.ZIP");
  store("board.db", {stored_report_of("CALLERS", log)});
  const std::vector<std::string> tables = {"calls", "transfers", "events", "days"};
  // Opens the database afresh on each call and closes it on return, before the next run writes to
  // it. The logs table is left out because its row carries the dates and figures of the latest
  // run.
  const auto counts = [&] {
    SqliteDatabase database("board.db");
    std::vector<std::string> all;
    for (const std::string& table : tables) {
      for (const std::string& row : query(database, "SELECT * FROM " + table, 12)) {
        all.push_back(table + ":" + row);
      }
    }
    return all;
  };
  const std::vector<std::string> whole = counts();
  // Three calls, three transfers, six lines (a logon and a download for each day) and three days.
  ASSERT_EQ(whole.size(), 3u + 3u + 6u + 3u);

  // The middle day again: the other days' rows stay, the middle day's are replaced by equal
  // ones, nothing is doubled.
  const CivilDate day{1986, 3, 5};
  // The whole log is given again, not just its middle part. The day goes both to the tally, as its
  // date filter, and to the report, as the run's dates, and the two must agree.
  store("board.db", {stored_report_of("CALLERS", log, DateRange{day, day})}, day, day);
  EXPECT_EQ(counts(), whole);
  SqliteDatabase database("board.db");
  // Still one row with number 1: the second run found the same log again, and its figures now
  // count only the one call of that day.
  EXPECT_EQ(query(database, "SELECT log, since, until, all_calls FROM logs", 4),
            std::vector<std::string>{"1|1986-03-05|1986-03-05|1"});
}

// Every call, transfer and line of a generated log (control bytes and high bytes in it) is a
// row of the database, as the generator's account has it: the lines' bytes exact in raw.
TEST(SqliteReport, EveryCallTransferAndLineOfTheGeneratorsAccount) {
  TempDir dir;
  tools::GeneratorOptions options;
  // A fixed seed gives the same log on each run, so a failure can be repeated.
  options.seed = 7;
  options.records = 4000;
  options.random_bytes = true;
  const tools::GeneratedLog log = tools::generate_callers(options);
  store("board.db", {stored_report_of("CALLERS", log.bytes)});
  SqliteDatabase database("board.db");

  SqliteStatement events =
      database.prepare("SELECT record, call_record, kind, raw FROM events ORDER BY record");
  // Pointers into the generator's account, which is constant and outlives them.
  std::vector<const tools::WrittenLine*> transfers;
  for (const tools::WrittenLine& line : log.expected.lines) {
    SCOPED_TRACE("line at record " + std::to_string(line.record));
    ASSERT_TRUE(events.step());
    EXPECT_EQ(events.column_integer(0), line.record);
    // A null call record in the database is 0 in the account.
    EXPECT_EQ(events.column_is_null(1) ? 0 : events.column_integer(1), line.call_record);
    EXPECT_EQ(events.column_text(2), line.kind);
    if (line.kind == "empty") {
      EXPECT_TRUE(events.column_is_null(3));
    } else {
      EXPECT_EQ(events.column_blob(3), line.bytes);
    }
    if (line.transfer) transfers.push_back(&line);
  }
  // With the step asserted for each expected line, no row left over proves that rows and lines
  // match one to one.
  EXPECT_FALSE(events.step());

  SqliteStatement rows = database.prepare(
      "SELECT record, call_record, direction, file, protocol FROM transfers ORDER BY record");
  for (const tools::WrittenLine* line : transfers) {
    SCOPED_TRACE("transfer at record " + std::to_string(line->record));
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.column_integer(0), line->record);
    EXPECT_EQ(rows.column_is_null(1) ? 0 : rows.column_integer(1), line->call_record);
    EXPECT_EQ(rows.column_text(2), line->kind == "files_downloaded" ? "download" : "upload");
    std::string file;
    // The expected name goes through the escaping function itself, so this checks that the report
    // applies it; the written-out strings of the test above check what it yields.
    append_log_text(file, line->file, QuoteMark::plain);
    EXPECT_EQ(rows.column_text(3), file);
    EXPECT_EQ(rows.column_text(4), line->xmodem ? "xmodem" : "ascii");
  }
  EXPECT_FALSE(rows.step());

  // Seconds are compared in tenths so that a stray fraction shows: 600.5 would give 6005 against
  // an expected 6000.
  SqliteStatement calls = database.prepare(
      "SELECT record, sysop, connect_seconds * 10, downloads, uploads FROM calls ORDER BY record");
  for (const tools::WrittenCall& call : log.expected.calls) {
    SCOPED_TRACE("call at record " + std::to_string(call.record));
    ASSERT_TRUE(calls.step());
    EXPECT_EQ(calls.column_integer(0), call.record);
    EXPECT_EQ(calls.column_integer(1), call.sysop ? 1 : 0);
    EXPECT_EQ(calls.column_integer(2), call.duration_seconds * 10);
    EXPECT_EQ(calls.column_integer(3), call.downloads);
    EXPECT_EQ(calls.column_integer(4), call.uploads);
  }
  EXPECT_FALSE(calls.step());
}

}  // namespace
}  // namespace lwt
