// The floor of -f sqlite: a bare bulk insert of the rows a run stored. Every row of every table
// of SOURCE (a database the program wrote) is read into memory first; then, ROUNDS times, a new
// database of the same schema (the same tables and indexes: the program's own schema text) gets
// them through one prepared INSERT a table, bound values, in one transaction, with the settings
// the program uses for a new file (journal in memory, no sync until the end, one fsync), and the
// time of that alone is taken. Prints the fastest and the median round in milliseconds.
//
//   database_insert_bench SOURCE.db [ROUNDS]

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/sqlite_database.hpp"

namespace {

struct Table {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<sqlite3_value*>> rows;
};

void check(int result, sqlite3* db, const char* what) {
  if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

std::vector<Table> read_tables(const char* path) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr), db, path);
  std::vector<Table> tables;
  for (const char* name : {"logs", "downloads", "days", "calls", "transfers", "events"}) {
    Table table{name, {}, {}};
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, ("SELECT * FROM " + table.name).c_str(), -1, &select, nullptr), db,
          name);
    const int count = sqlite3_column_count(select);
    for (int i = 0; i < count; ++i) table.columns.emplace_back(sqlite3_column_name(select, i));
    while (sqlite3_step(select) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int i = 0; i < count; ++i)
        row.push_back(sqlite3_value_dup(sqlite3_column_value(select, i)));
      table.rows.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    tables.push_back(std::move(table));
  }
  sqlite3_close(db);
  return tables;
}

double insert_all(const std::vector<Table>& tables, const std::string& path) {
  ::unlink(path.c_str());
  const auto start = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db,
        "open");
  check(sqlite3_exec(db, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; BEGIN", nullptr,
                     nullptr, nullptr),
        db, "begin");
  const std::string schema(lwt::database_schema());
  check(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr), db, "schema");
  for (const Table& table : tables) {
    std::string names;
    std::string values;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      names += (i ? ", " : "") + table.columns[i];
      values += (i ? ", ?" : "?");
    }
    sqlite3_stmt* insert = nullptr;
    check(
        sqlite3_prepare_v2(
            db, ("INSERT INTO " + table.name + " (" + names + ") VALUES (" + values + ")").c_str(),
            -1, &insert, nullptr),
        db, "prepare");
    for (const std::vector<sqlite3_value*>& row : table.rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        sqlite3_bind_value(insert, static_cast<int>(i + 1), row[i]);
      }
      check(sqlite3_step(insert), db, "insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::fsync(fd);
  ::close(fd);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: database_insert_bench SOURCE.db [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 21;
  const std::vector<Table> tables = read_tables(argv[1]);
  std::size_t rows = 0;
  for (const Table& table : tables) rows += table.rows.size();
  const std::string path = std::string(argv[1]) + ".bare";
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) times.push_back(insert_all(tables, path));
  ::unlink(path.c_str());
  std::sort(times.begin(), times.end());
  std::printf("bare insert of %zu rows: fastest %.2f ms, median %.2f ms (%d rounds)\n", rows,
              times.front(), times[times.size() / 2], rounds);
  for (const Table& table : tables) {
    for (const auto& row : table.rows) {
      for (sqlite3_value* value : row) sqlite3_value_free(value);
    }
  }
  return 0;
}
