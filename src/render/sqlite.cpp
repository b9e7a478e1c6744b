#include "render/sqlite.hpp"

#include <array>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "io/sqlite_database.hpp"
#include "render/escape.hpp"
#include "render/report_tables.hpp"
#include "render/row_sink.hpp"

namespace lwt {

namespace {

// The tables of a log, in the order they are written; the summary's row becomes the log's
// figures in logs.
constexpr std::array stored_tables = {CsvTable::summary, CsvTable::downloads, CsvTable::days,
                                      CsvTable::calls,   CsvTable::transfers, CsvTable::events};

// The tables whose rows are a log's alone, cleared before its rows are written again.
constexpr std::array<std::string_view, 5> log_tables = {"calls", "transfers", "events", "downloads",
                                                        "days"};

// Every row of every table: the lists are not cut, the days are by day.
constexpr call_tables::Settings all_rows{call_tables::all, false};

// A row table's column under its name in the database: the download table's name is its file.
std::string_view database_column(std::string_view table, std::string_view column) {
  if (table == "downloads" && column == "name") return "file";
  return column;
}

std::string_view database_table(std::string_view table) {
  return table == "summary" ? std::string_view("logs") : table;
}

}  // namespace

// The rows of the tables, bound to the statements of each table: prepared once a run, so that
// a run of a thousand logs prepares what a run of one does.
struct SqliteReport::Writer final : RowSink {
  struct Table {
    std::string name;
    std::vector<Column> columns;
    SqliteStatement statement;
    bool summary = false;        // the log's row in logs, updated
    int raw_parameter = 0;       // events: the bytes of the line's text, as they were logged
    std::size_t raw_column = 0;  // the column of that text
  };

  Writer(SqliteDatabase& database, std::optional<CivilDate> since_date,
         std::optional<CivilDate> until_date)
      : db(database) {
    if (since_date) since = iso_date(*since_date);
    if (until_date) until = iso_date(*until_date);
  }

  void begin_table(std::string_view name, std::span<const Column> columns) override {
    for (const std::unique_ptr<Table>& table : tables) {
      if (table->name == name) {
        current = table.get();
        return;
      }
    }
    tables.push_back(prepare_table(name, columns));
    current = tables.back().get();
  }

  // The statement of a table's rows. Its text is made of the program's own names of tables and
  // columns; every value is a parameter.
  std::unique_ptr<Table> prepare_table(std::string_view name, std::span<const Column> columns) {
    const std::string_view table = database_table(name);
    std::string sql;
    int raw_parameter = 0;
    std::size_t raw_column = 0;
    if (name == "summary") {
      sql = "UPDATE logs SET ";
      for (std::size_t i = 1; i < columns.size(); ++i) {
        if (i > 1) sql += ", ";
        sql += std::string(columns[i].name) + " = ?" + std::to_string(i + 1);
      }
      sql += " WHERE log = ?1";
    } else {
      std::string names;
      std::string values;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
          names += ", ";
          values += ", ";
        }
        names += database_column(name, columns[i].name);
        values += "?" + std::to_string(i + 1);
        if (name == "events" && columns[i].name == "text") raw_column = i;
      }
      if (name == "events") {
        raw_parameter = static_cast<int>(columns.size()) + 1;
        names += ", raw";
        values += ", ?" + std::to_string(raw_parameter);
      }
      sql = "INSERT OR REPLACE INTO " + std::string(table) + " (" + names + ") VALUES (" + values +
            ")";
    }
    return std::make_unique<Table>(Table{std::string(name),
                                         {columns.begin(), columns.end()},
                                         db.prepare(sql),
                                         name == "summary",
                                         raw_parameter,
                                         raw_column});
  }

  void row(std::span<const RowValue> values) override {
    SqliteStatement& statement = current->statement;
    // The first column is the log's name in every table: in the database its number.
    statement.bind_integer(1, log);
    for (std::size_t i = 1; i < values.size(); ++i) {
      bind(statement, static_cast<int>(i + 1), values[i]);
    }
    if (current->raw_parameter != 0) {
      const RowValue& text = values[current->raw_column];
      if (text.type() == ValueType::log_text) {
        statement.bind_blob(current->raw_parameter, text.text_value());
      } else {
        statement.bind_null(current->raw_parameter);
      }
    }
    statement.run();
  }

  void bind(SqliteStatement& statement, int index, const RowValue& value) {
    switch (value.type()) {
      case ValueType::null:
        statement.bind_null(index);
        return;
      case ValueType::integer:
        statement.bind_integer(index, value.integer_value());
        return;
      case ValueType::real:
        statement.bind_real(index, value.real_value());
        return;
      case ValueType::boolean:
        statement.bind_integer(index, value.boolean_value() ? 1 : 0);
        return;
      case ValueType::text:
        statement.bind_text(index, value.text_value());
        return;
      case ValueType::log_text:
        // As the CSV report writes it, without its quote before a formula: no control byte of
        // a log is stored where a terminal would show it raw.
        scratch.clear();
        append_log_text(scratch, value.text_value(), QuoteMark::plain);
        statement.bind_text(index, scratch);
        return;
    }
  }

  SqliteStatement& statement(std::optional<SqliteStatement>& held, std::string_view sql) {
    if (!held) held.emplace(db.prepare(sql));
    return *held;
  }

  // The number of the log this report is of: the newest of its name whose fingerprint its
  // first bytes begin with (a log not yet read, of no fingerprint, is any log of its name), or
  // a new one.
  std::int64_t log_of(const std::string& name, std::string_view first_bytes) {
    SqliteStatement& find =
        statement(find_log, "SELECT log, fingerprint FROM logs WHERE name = ?1 ORDER BY log DESC");
    find.bind_text(1, name);
    std::optional<std::int64_t> found;
    while (find.step()) {
      if (found) continue;
      const std::string fingerprint = find.column_blob(1);
      if (find.column_is_null(1) || first_bytes.starts_with(fingerprint)) {
        found = find.column_integer(0);
      }
    }
    if (found) return *found;
    SqliteStatement& add = statement(insert_log, "INSERT INTO logs (name) VALUES (?1)");
    add.bind_text(1, name);
    add.run();
    return db.last_row();
  }

  void clear_rows() {
    if (!since && !until) {
      if (clear_whole.empty()) {
        for (const std::string_view table : log_tables) {
          clear_whole.push_back(
              db.prepare("DELETE FROM " + std::string(table) + " WHERE log = ?1"));
        }
      }
      for (SqliteStatement& clear : clear_whole) {
        clear.bind_integer(1, log);
        clear.run();
      }
      return;
    }
    // The rows of the sessions within the dates: the calls of those days, the transfers and
    // lines of their sessions, the days themselves; the downloads are the run's.
    if (clear_dates.empty()) {
      constexpr std::string_view within =
          "date >= coalesce(?2, '0000-00-00') AND date <= coalesce(?3, '9999-99-99')";
      for (const std::string_view table : {"transfers", "events"}) {
        clear_dates.push_back(db.prepare(
            "DELETE FROM " + std::string(table) +
            " WHERE log = ?1 AND call_record IN (SELECT record FROM calls WHERE log = ?1 AND " +
            std::string(within) + ")"));
      }
      clear_dates.push_back(
          db.prepare("DELETE FROM calls WHERE log = ?1 AND " + std::string(within)));
      clear_dates.push_back(
          db.prepare("DELETE FROM days WHERE log = ?1 AND " + std::string(within)));
    }
    for (SqliteStatement& clear : clear_dates) {
      clear.bind_integer(1, log);
      clear.bind_optional_text(2, since);
      clear.bind_optional_text(3, until);
      clear.run();
    }
    SqliteStatement& downloads = statement(clear_downloads, "DELETE FROM downloads WHERE log = ?1");
    downloads.bind_integer(1, log);
    downloads.run();
  }

  void store(const LogReport& report) {
    std::string name;
    append_name_text(name, report.name, QuoteMark::plain);
    if (report.failed()) {
      store_failure(name, report.failure);
      return;
    }
    log = log_of(name, report.first_bytes);
    clear_rows();
    SqliteStatement& identify =
        statement(identify_log,
                  "UPDATE logs SET fingerprint = ?2, since = ?3, until = ?4, last_error = NULL "
                  "WHERE log = ?1");
    identify.bind_integer(1, log);
    identify.bind_blob(2, report.first_bytes);
    identify.bind_optional_text(3, since);
    identify.bind_optional_text(4, until);
    identify.run();
    for (const CsvTable table : stored_tables) {
      if (!prepared[static_cast<std::size_t>(table)]) {
        const std::vector<Column> columns = table_columns(table, all_rows);
        begin_table(table_name(table), columns);
        prepared[static_cast<std::size_t>(table)] = current;
      }
      current = prepared[static_cast<std::size_t>(table)];
      write_table_rows(table, report, report.name, all_rows, *this);
    }
  }

  void store_failure(const std::string& name, const std::string& failure) {
    std::string reason;
    append_name_text(reason, failure, QuoteMark::plain);
    SqliteStatement& mark = statement(
        mark_failed,
        "UPDATE logs SET last_error = ?2 WHERE log = (SELECT max(log) FROM logs WHERE name = ?1)");
    mark.bind_text(1, name);
    mark.bind_text(2, reason);
    mark.run();
    if (db.changes() > 0) return;
    SqliteStatement& add =
        statement(insert_failed, "INSERT INTO logs (name, last_error) VALUES (?1, ?2)");
    add.bind_text(1, name);
    add.bind_text(2, reason);
    add.run();
  }

  SqliteDatabase& db;
  std::optional<std::string> since;
  std::optional<std::string> until;
  std::int64_t log = 0;
  std::vector<std::unique_ptr<Table>> tables;
  std::array<Table*, 32> prepared{};
  Table* current = nullptr;
  std::string scratch;
  std::optional<SqliteStatement> find_log;
  std::optional<SqliteStatement> insert_log;
  std::optional<SqliteStatement> identify_log;
  std::optional<SqliteStatement> mark_failed;
  std::optional<SqliteStatement> insert_failed;
  std::vector<SqliteStatement> clear_whole;
  std::vector<SqliteStatement> clear_dates;
  std::optional<SqliteStatement> clear_downloads;
};

SqliteReport::SqliteReport(SqliteDatabase& database, std::optional<CivilDate> since,
                           std::optional<CivilDate> until)
    : writer_(std::make_unique<Writer>(database, since, until)) {}

SqliteReport::~SqliteReport() = default;

void SqliteReport::log(const LogReport& report) {
  writer_->store(report);
}

void SqliteReport::end(const LogReport*) {
  writer_.reset();
}

}  // namespace lwt
