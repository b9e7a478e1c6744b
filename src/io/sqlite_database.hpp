#pragma once
// The SQLite file of -f sqlite: made, or opened and checked, and changed in one transaction.
//
// - A name that holds no file yet gets a new database, built in a temporary file beside it
//   (io/replacement_file) and renamed into place when the run commits: a reader sees no file or
//   the whole one.
// - An existing file is first looked at without being changed: a file that is not SQLite, a
//   database of another schema or of a newer version is refused as it is (DatabaseError, the
//   reason named). A SQLite file without any table (a file of no bytes too) takes the schema.
//   The run's changes are then one transaction, written in WAL mode so that readers go on
//   reading the rows as they were until the commit; afterwards the file is put back in
//   rollback-journal mode, which a reader without write access to the folder can open. A run
//   that ends before its commit (a failure, a signal, a kill) leaves the rows as they were.
// - An older version of the schema is upgraded inside that transaction.
//
// SQLite's library (libsqlite3.so.0) is loaded when the first database is opened, not when the
// program starts: a run that writes no database does not load it at all.
//
// Statements are prepared with parameters: the values a run stores are bound, never written
// into the text of a statement.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/replacement_file.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace lwt {

// SQLite's calls, looked up when the first database is opened (io/sqlite_database.cpp).
struct SqliteLibrary;

// Why the database could not be opened, checked or written: "not a SQLite database", SQLite's
// own message ("database is locked").
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The schema the program creates (doc/schema.sql as it stands in the source) and its version.
std::string_view database_schema();
inline constexpr int database_version = 1;
inline constexpr std::string_view database_format = "logwatchtally-database";

// A prepared statement of one connection. Its parameters are numbered from 1, its result
// columns from 0.
class SqliteStatement {
 public:
  SqliteStatement(std::shared_ptr<const SqliteLibrary> library, sqlite3* connection,
                  std::string_view sql);
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&&) = delete;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  void bind_null(int index);
  void bind_integer(int index, std::int64_t value);
  void bind_real(int index, double value);
  void bind_text(int index, std::string_view text);  // UTF-8
  void bind_blob(int index, std::string_view bytes);
  void bind_optional_text(int index, const std::optional<std::string>& text);

  // The next row of the result: false when there is none more (then the statement is reset and
  // may be run again with new values).
  bool step();
  // Runs a statement that gives no rows and resets it.
  void run();

  bool column_is_null(int column) const;
  std::int64_t column_integer(int column) const;
  std::string column_text(int column) const;
  std::string column_blob(int column) const;

 private:
  void check_bind(int result);

  std::shared_ptr<const SqliteLibrary> library_;
  sqlite3* connection_;
  sqlite3_stmt* statement_ = nullptr;
};

class SqliteDatabase {
 public:
  // Waits this long for a reader that holds the file locked before giving up.
  static constexpr int default_busy_milliseconds = 10000;

  // The database of this name, new or checked; the transaction begun. Raises DatabaseError, also
  // when SQLite's library cannot be loaded.
  explicit SqliteDatabase(const std::string& path,
                          int busy_milliseconds = default_busy_milliseconds);
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  // Without commit(): the transaction rolled back (a new file's temporary removed).
  ~SqliteDatabase();

  SqliteStatement prepare(std::string_view sql);
  // The program's own statements, without parameters.
  void execute(std::string_view sql);
  // The row number given to the last row inserted.
  std::int64_t last_row() const;
  // Rows changed by the last statement.
  std::int64_t changes() const;

  // The run's changes made the database's; the file closed (a new one in its place). What went
  // wrong after the commit itself, for standard error: the rollback-journal mode that could not
  // be put back while another connection held the file (the rows are committed all the same).
  std::optional<std::string> commit();

  // Whether the file is made new by this run.
  bool is_new() const { return file_.has_value(); }
  // The temporary file of a new database (-1 for an existing one).
  int descriptor() const { return file_ ? file_->descriptor() : -1; }

 private:
  enum class Contents { empty, current, older };

  void open(const std::string& path, int flags);
  // Whether the file is in this journal mode ("wal", "delete") after asking for it once; the
  // same, waiting for readers up to the busy timeout; rollback-journal mode from WAL mode, the
  // connection closed between tries (closed too when it fails).
  bool journal_mode_is(std::string_view mode);
  bool set_journal_mode(std::string_view mode);
  bool leave_wal_mode();
  // The schema found: raises for a database that is not this program's, or newer.
  Contents look_at_schema();
  void make_schema();
  void upgrade_schema();
  void close();

  std::shared_ptr<const SqliteLibrary> library_;
  sqlite3* connection_ = nullptr;
  std::optional<ReplacementFile> file_;  // a new database
  std::string path_;                     // an existing database
  bool in_transaction_ = false;
  bool wal_ = false;  // an existing database switched to WAL mode for the run
  int busy_milliseconds_;
};

}  // namespace lwt
