/*
 * Turns a log's finished tally, or the rows kept from its scan, into typed rows for a RowSink.
 * table_columns gives the columns of a table and write_table_rows sends its rows; these are
 * separate switches over the same enumeration, so the order and number of values in a writer must
 * match its column list. Both put the settings through earlier_days_table and period_of, which
 * keeps the columns and rows of the days table in step. A value only views its text, so strings
 * built here stay in locals until the sink's row call returns.
 */
#include "render/report_tables.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "render/figures.hpp"

namespace lwt {
namespace {

using V = ValueType;

// table_name indexes this with the enumerator's value, so the order must be that of CsvTable: a
// table added in the middle of the enumeration needs its name at the same position here.
constexpr std::array<std::string_view, 15> table_names = {
    "summary", "downloads", "hours", "weekdays", "days",   "speeds", "callers",   "cities",
    "files",   "weeks",     "months", "years",   "calls", "transfers", "events"};

// The period of a table of periods: the table's own, or --by's for days.
call_tables::Period period_of(CsvTable table, const call_tables::Settings& settings) {
  switch (table) {
    case CsvTable::weeks:
      return call_tables::Period::week;
    case CsvTable::months:
      return call_tables::Period::month;
    case CsvTable::years:
      return call_tables::Period::year;
    default:
      return settings.period();
  }
}

// The days table of --by day and month as it always was: six columns, no mark of a partial
// period.
bool earlier_days_table(CsvTable table, const call_tables::Settings& settings) {
  // Only days has this older form; weeks, months and years have the longer column list whatever
  // the settings say.
  return table == CsvTable::days && settings.earlier_period_table();
}

// Both lists run calls, connect seconds, downloads, uploads, and change_figures must give its
// figures in that order too. Index 1, connect seconds, is the one delta counted in tenths, which
// the tests for f == 1 rely on.
constexpr std::array<std::string_view, 4> delta_columns = {"calls_delta", "connect_seconds_delta",
                                                           "downloads_delta", "uploads_delta"};
constexpr std::array<std::string_view, 4> percent_columns = {
    "calls_percent", "connect_seconds_percent", "downloads_percent", "uploads_percent"};

// The value views the string inside the optional, so pass a named local that lives until the row
// is written, not a temporary.
RowValue optional_text(const std::optional<std::string>& text) {
  return text ? RowValue::text(*text) : RowValue::null();
}

// A log without a logon gives no text at all, so its summary row shows a null instead of a minute
// made from unset fields.
std::optional<std::string> logon_iso(const CallerStatistics& s, const std::string& date,
                                     const std::string& time) {
  if (!has_logon(s)) return std::nullopt;
  return figures::iso_minute(date, time);
}

std::optional<std::string> optional_minute(const std::optional<CalendarMinute>& minute) {
  if (!minute) return std::nullopt;
  return call_tables::iso_minute(*minute);
}

// The counters go out in the order figures::counters lists them, and table_columns takes its keys
// from the same function with an empty tally. Columns and values therefore agree only while the
// length and order of that list do not depend on the tally.
void write_summary(const LogReport& report, std::string_view name, RowSink& rows) {
  const Tally& tally = report.tally;
  const CallerStatistics& s = tally.statistics;
  const std::optional<std::string> first = logon_iso(s, s.first_logon_date, s.first_logon_time);
  const std::optional<std::string> last = logon_iso(s, s.last_logon_date, s.last_logon_time);
  std::vector<RowValue> row = {RowValue::text(name), RowValue::integer(tally.records),
                               RowValue::integer(static_cast<std::int64_t>(tally.tail_bytes)),
                               optional_text(first), optional_text(last)};
  for (const figures::Counter& counter : figures::counters(tally)) {
    row.push_back(RowValue::integer(counter.value));
  }
  row.push_back(RowValue::tenths(s.session_tenths));
  if (report.totals) {
    const figures::TotalsFigures totals = figures::totals_figures(*report.totals);
    row.push_back(RowValue::integer(totals.utilisation_minutes));
    row.push_back(RowValue::integer(totals.elapsed_minutes));
  } else {
    // Two nulls hold the places of the absent totals, so that the row is still as long as the
    // column list.
    row.push_back(RowValue::null());
    row.push_back(RowValue::null());
  }
  rows.row(row);
}

void write_downloads(const DownloadTable& table, std::string_view name, RowSink& rows) {
  for (const DownloadEntry entry : table.entries()) {
    const std::array values = {RowValue::text(name), RowValue::log_text(entry.name),
                               RowValue::integer(entry.count)};
    rows.row(values);
  }
}

// Serves speeds, cities and files alike, whose rows are all a name and a count; the order and any
// cut were settled by the caller's list.
void write_count_rows(const std::vector<call_tables::CountRow>& counts, std::string_view name,
                      RowSink& rows) {
  for (const call_tables::CountRow& row : counts) {
    const std::array values = {RowValue::text(name), RowValue::log_text(row.name),
                               RowValue::integer(row.count)};
    rows.row(values);
  }
}

// An hour without calls is written too, with its count of 0, so that each log gives the same
// number of rows.
void write_hours(const CallStatistics& calls, std::string_view name, RowSink& rows) {
  for (std::size_t hour = 0; hour < calls.by_hour.size(); ++hour) {
    const std::array values = {RowValue::text(name),
                               RowValue::integer(static_cast<std::int64_t>(hour)),
                               RowValue::integer(calls.by_hour[hour])};
    rows.row(values);
  }
}

// One index picks both the count and the name, so by_weekday and weekday_names must start on the
// same day.
void write_weekdays(const CallStatistics& calls, std::string_view name, RowSink& rows) {
  for (std::size_t day = 0; day < calls.by_weekday.size(); ++day) {
    const std::array values = {RowValue::text(name),
                               RowValue::text(call_tables::weekday_names[day]),
                               RowValue::integer(calls.by_weekday[day])};
    rows.row(values);
  }
}

void write_days(const CallStatistics& calls, std::string_view name,
                const call_tables::Settings& settings, RowSink& rows) {
  // by_month picks the period here as it does for the column name in table_columns, so the labels
  // fit their heading.
  const call_tables::PeriodTable& table = call_tables::period_table(settings.by_month);
  for (const call_tables::DayRow& row : table.rows(calls)) {
    const std::string period = table.label(row.date);
    const std::array values = {RowValue::text(name),
                               RowValue::text(period),
                               RowValue::integer(row.figures.calls),
                               RowValue::tenths(row.figures.connect_tenths),
                               RowValue::integer(row.figures.downloads),
                               RowValue::integer(row.figures.uploads)};
    rows.row(values);
  }
}

// A row has 8 values, or 16 with compare: four deltas follow, then four percentages, as
// table_columns lists them.
void write_periods(const CallStatistics& calls, std::string_view name, call_tables::Period period,
                   const call_tables::Settings& settings, RowSink& rows) {
  const bool compare = settings.compare;
  const call_tables::PeriodTable& table = call_tables::period_table(period);
  const std::vector<call_tables::PeriodRow> periods =
      call_tables::periods(calls, period, settings.dates);
  for (std::size_t k = 0; k < periods.size(); ++k) {
    const call_tables::PeriodRow& row = periods[k];
    const std::string label = table.label(row.start);
    std::vector<RowValue> values = {RowValue::text(name),
                                    RowValue::text(label),
                                    RowValue::integer(row.figures.calls),
                                    RowValue::tenths(row.figures.connect_tenths),
                                    RowValue::integer(row.figures.downloads),
                                    RowValue::integer(row.figures.uploads),
                                    RowValue::boolean(row.complete()),
                                    RowValue::integer(row.days_covered)};
    if (compare) {
      if (k == 0) {
        // The first period has none before it to compare with; eight nulls fill its deltas and
        // percentages.
        values.insert(values.end(), 8, RowValue::null());
      } else {
        const call_tables::PeriodChange change =
            call_tables::change_between(periods[k - 1].figures, row.figures);
        const auto figures = call_tables::change_figures(change);
        // The figures are walked twice because the columns list every delta before the first
        // percentage. A connect time delta of 605 tenths goes out as 60.5, while the other deltas
        // are plain counts.
        for (std::size_t f = 0; f < figures.size(); ++f) {
          const call_tables::FigureChange& one = *figures[f].change;
          values.push_back(f == 1 ? RowValue::tenths(one.delta) : RowValue::integer(one.delta));
        }
        for (const call_tables::ChangeFigure& figure : figures) {
          const call_tables::FigureChange& one = *figure.change;
          // The percentage is held in tenths, so 125 stands for 12.5; one that is absent becomes a
          // null, not a zero.
          values.push_back(one.percent_tenths ? RowValue::tenths(*one.percent_tenths)
                                              : RowValue::null());
        }
      }
    }
    rows.row(values);
  }
}

// top_callers makes the cut to top, so every row it returns is written. The first and last call
// are each null when the caller's figures have no such minute.
void write_callers(const CallStatistics& calls, std::string_view name, std::size_t top,
                   RowSink& rows) {
  for (const call_tables::CallerRow& row : call_tables::top_callers(calls, top)) {
    const std::optional<std::string> first = optional_minute(row.figures.first_call);
    const std::optional<std::string> last = optional_minute(row.figures.last_call);
    const std::array values = {RowValue::text(name),
                               RowValue::log_text(row.name),
                               RowValue::integer(row.figures.calls),
                               RowValue::tenths(row.figures.connect_tenths),
                               RowValue::integer(row.figures.downloads),
                               RowValue::integer(row.figures.uploads),
                               optional_text(first),
                               optional_text(last)};
    rows.row(values);
  }
}

// A record number of a call, or a null for a line in no call's session.
RowValue call_record_value(std::int64_t record) {
  // no_call is a marker: written as an integer it would pass for the number of a real record.
  return record == no_call ? RowValue::null() : RowValue::integer(record);
}

void write_calls(const LogRows& log, std::string_view name, RowSink& rows) {
  std::string date;
  std::string time;
  for (const CallRow& call : log.calls) {
    // The two buffers serve the whole loop, and append_iso_date adds to what is already there.
    // Without the clearing, the second call's date would follow the first one's in the same text.
    date.clear();
    if (call.date) append_iso_date(date, *call.date);
    time.clear();
    if (call.minute) {
      // Splits the minute of the day into hours and minutes: 545 gives 9 and 5, hence "09:05". The
      // colon is added only when the text already holds the hours. Two digits are written for each
      // part, so a part must stay below 100.
      for (const int part : {*call.minute / 60, *call.minute % 60}) {
        if (!time.empty()) time.push_back(':');
        time.push_back(static_cast<char>('0' + part / 10));
        time.push_back(static_cast<char>('0' + part % 10));
      }
    }
    // The optionals decide between value and null, not the buffers, so a missing date, time, city
    // or speed never appears as an empty text or a zero.
    const std::array values = {
        RowValue::text(name),
        RowValue::integer(call.record),
        call.date ? RowValue::text(date) : RowValue::null(),
        call.minute ? RowValue::text(time) : RowValue::null(),
        RowValue::boolean(call.sysop),
        RowValue::log_text(log.text(call.name)),
        call.city ? RowValue::log_text(log.text(*call.city)) : RowValue::null(),
        call.speed ? RowValue::integer(*call.speed) : RowValue::null(),
        RowValue::tenths(call.connect_tenths),
        RowValue::integer(call.downloads),
        RowValue::integer(call.uploads)};
    rows.row(values);
  }
}

// Each of the two choices tests one enumerator and gives the other word to everything else, so a
// new direction or protocol needs a case of its own here.
void write_transfers(const LogRows& log, std::string_view name, RowSink& rows) {
  for (const TransferRow& transfer : log.transfers) {
    const std::array values = {
        RowValue::text(name),
        RowValue::integer(transfer.record),
        call_record_value(transfer.call_record),
        RowValue::text(transfer.direction == Direction::download ? "download" : "upload"),
        RowValue::log_text(log.text(transfer.file)),
        RowValue::text(transfer.protocol == Protocol::xmodem ? "xmodem" : "ascii")};
    rows.row(values);
  }
}

void write_events(const LogRows& log, std::string_view name, RowSink& rows) {
  for (const EventRow& event : log.events) {
    // An empty line has a null for its text, not an empty string. The SQLite writer looks at this
    // type as well: only a log_text value fills its raw column, and a null leaves that null too.
    const std::array values = {
        RowValue::text(name), RowValue::integer(event.record), call_record_value(event.call_record),
        RowValue::text(line_kind_name(event.kind)),
        event.kind == LineKind::empty ? RowValue::null()
                                      : RowValue::log_text(log.text(event.text))};
    rows.row(values);
  }
}

}  // namespace

// At most one flag comes out true, and for the tables of figures none of the three. The answer is
// needed before the logs are read, since the rows are collected during the scan.
RowTables rows_kept_for(CsvTable table) {
  RowTables rows;
  rows.calls = table == CsvTable::calls;
  rows.transfers = table == CsvTable::transfers;
  rows.events = table == CsvTable::events;
  return rows;
}

// The value is used as an index without a check, so table must be one of the named enumerators.
std::string_view table_name(CsvTable table) {
  return table_names[static_cast<std::size_t>(table)];
}

// The names reach further than the headings of the row formats: the SQLite writer builds its
// statements from them and looks for "name" in downloads and "text" in events. Renaming a column
// here means renaming it there and in the database's tables.
std::vector<Column> table_columns(CsvTable table, const call_tables::Settings& settings) {
  switch (table) {
    case CsvTable::summary: {
      std::vector<Column> columns = {{"name", V::text},
                                     {"records", V::integer},
                                     {"tail_bytes", V::integer},
                                     {"first_logon", V::text},
                                     {"last_logon", V::text}};
      // An empty tally will do, as only the keys are used. Column keeps a view of the key, so its
      // text must outlive the list that counters returns.
      for (const figures::Counter& counter : figures::counters(Tally{})) {
        columns.push_back({counter.key, V::integer});
      }
      // The session time is real because write_summary sends it in tenths; the two totals after it
      // are whole minutes.
      columns.push_back({"session_seconds", V::real});
      columns.push_back({"utilisation_minutes", V::integer});
      columns.push_back({"elapsed_minutes", V::integer});
      return columns;
    }
    case CsvTable::downloads:
    case CsvTable::files:
      return {{"log", V::text}, {"name", V::log_text}, {"count", V::integer}};
    case CsvTable::hours:
      return {{"log", V::text}, {"hour", V::integer}, {"calls", V::integer}};
    case CsvTable::weekdays:
      return {{"log", V::text}, {"weekday", V::text}, {"calls", V::integer}};
    case CsvTable::days:
      // The six columns that write_days fills. In the other case days joins the tables of periods
      // below, its period column named by --by.
      if (earlier_days_table(table, settings)) {
        return {{"log", V::text},
                {call_tables::period_table(settings.by_month).column, V::text},
                {"calls", V::integer},
                {"connect_seconds", V::real},
                {"downloads", V::integer},
                {"uploads", V::integer}};
      }
      [[fallthrough]];
    case CsvTable::weeks:
    case CsvTable::months:
    case CsvTable::years: {
      std::vector<Column> columns = {
          {"log", V::text},
          {call_tables::period_table(period_of(table, settings)).column, V::text},
          {"calls", V::integer},
          {"connect_seconds", V::real},
          {"downloads", V::integer},
          {"uploads", V::integer},
          {"complete", V::boolean},
          {"days_covered", V::integer}};
      // This must be the same condition as in write_periods, or rows and columns differ by eight.
      // Percentages are real throughout, deltas only for connect seconds.
      if (settings.compare) {
        for (std::size_t f = 0; f < delta_columns.size(); ++f) {
          columns.push_back({delta_columns[f], f == 1 ? V::real : V::integer});
        }
        for (const std::string_view column : percent_columns) columns.push_back({column, V::real});
      }
      return columns;
    }
    case CsvTable::speeds:
    case CsvTable::cities:
      // A speed is log text here because the bucket may be "unknown"; in the calls table it is an
      // integer, with a null when absent.
      return {{"log", V::text},
              {table == CsvTable::speeds ? "speed" : "name", V::log_text},
              {"calls", V::integer}};
    case CsvTable::callers:
      return {{"log", V::text},          {"name", V::log_text},
              {"calls", V::integer},     {"connect_seconds", V::real},
              {"downloads", V::integer}, {"uploads", V::integer},
              {"first_call", V::text},   {"last_call", V::text}};
    case CsvTable::calls:
      return {{"log", V::text},          {"record", V::integer}, {"date", V::text},
              {"time", V::text},         {"sysop", V::boolean},  {"name", V::log_text},
              {"city", V::log_text},     {"speed", V::integer},  {"connect_seconds", V::real},
              {"downloads", V::integer}, {"uploads", V::integer}};
    case CsvTable::transfers:
      return {{"log", V::text},       {"record", V::integer}, {"call_record", V::integer},
              {"direction", V::text}, {"file", V::log_text},  {"protocol", V::text}};
    case CsvTable::events:
      return {{"log", V::text},
              {"record", V::integer},
              {"call_record", V::integer},
              {"kind", V::text},
              {"text", V::log_text}};
  }
  // Each enumerator returns above, so only a value outside the enumeration gets here. Leaving out
  // a default lets a compiler warn when a new table has no case.
  return {};
}

// The name is passed apart from the report because the combined report is shown under
// figures::combined_name. Failure is not looked at here: the caller must leave out a report that
// failed, as TableReport and the SQLite writer both do.
void write_table_rows(CsvTable table, const LogReport& report, std::string_view name,
                      const call_tables::Settings& settings, RowSink& rows) {
  const CallStatistics& calls = report.tally.calls;
  switch (table) {
    case CsvTable::summary:
      write_summary(report, name, rows);
      return;
    case CsvTable::downloads:
      write_downloads(report.tally.downloads, name, rows);
      return;
    case CsvTable::hours:
      write_hours(calls, name, rows);
      return;
    case CsvTable::weekdays:
      write_weekdays(calls, name, rows);
      return;
    case CsvTable::days:
      // The same test as in table_columns, so that six-value rows meet six columns.
      if (earlier_days_table(table, settings)) {
        write_days(calls, name, settings, rows);
        return;
      }
      [[fallthrough]];
    case CsvTable::weeks:
    case CsvTable::months:
    case CsvTable::years:
      write_periods(calls, name, period_of(table, settings), settings, rows);
      return;
    case CsvTable::speeds:
      // Speeds are written in full; settings.top cuts only callers, cities and files.
      write_count_rows(call_tables::speed_rows(calls), name, rows);
      return;
    case CsvTable::callers:
      write_callers(calls, name, settings.top, rows);
      return;
    case CsvTable::cities:
      write_count_rows(call_tables::top_cities(calls, settings.top), name, rows);
      return;
    case CsvTable::files:
      write_count_rows(call_tables::top_files(report.tally.downloads, settings.top), name, rows);
      return;
    case CsvTable::calls:
      // The pointer is null for the combined report and when no row table was asked for. The table
      // then keeps its columns and gets no rows from this report, and the same holds for transfers
      // and events.
      if (report.rows) write_calls(*report.rows, name, rows);
      return;
    case CsvTable::transfers:
      if (report.rows) write_transfers(*report.rows, name, rows);
      return;
    case CsvTable::events:
      if (report.rows) write_events(*report.rows, name, rows);
      return;
  }
}

}  // namespace lwt
