#include "io/sqlite_database.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <span>
#include <utility>

#include "base/error.hpp"
#include "io/database_schema_text.hpp"
#include "io/loaded_library.hpp"
#include "io/posix_file.hpp"

namespace lwt {

// SQLite's calls, looked up when the first database is opened rather than linked into the
// program: only -f sqlite writes a database, and every other run would pay for loading the
// library and binding its symbols at its start. RTLD_NODELETE keeps it loaded for the rest of
// the run once it has been.
#define LWT_SQLITE_CALLS(CALL)        \
  CALL(sqlite3_bind_blob64)           \
  CALL(sqlite3_bind_double)           \
  CALL(sqlite3_bind_int64)            \
  CALL(sqlite3_bind_null)             \
  CALL(sqlite3_bind_text64)           \
  CALL(sqlite3_busy_timeout)          \
  CALL(sqlite3_changes64)             \
  CALL(sqlite3_clear_bindings)        \
  CALL(sqlite3_close_v2)              \
  CALL(sqlite3_column_blob)           \
  CALL(sqlite3_column_bytes)          \
  CALL(sqlite3_column_int64)          \
  CALL(sqlite3_column_text)           \
  CALL(sqlite3_column_type)           \
  CALL(sqlite3_errmsg)                \
  CALL(sqlite3_exec)                  \
  CALL(sqlite3_extended_result_codes) \
  CALL(sqlite3_finalize)              \
  CALL(sqlite3_last_insert_rowid)     \
  CALL(sqlite3_open_v2)               \
  CALL(sqlite3_prepare_v2)            \
  CALL(sqlite3_prepare_v3)            \
  CALL(sqlite3_reset)                 \
  CALL(sqlite3_sleep)                 \
  CALL(sqlite3_step)

// The library the headers are those of: SQLite 3 is libsqlite3.so.0 (sqlite3_changes64 is
// 3.37's).
static_assert(SQLITE_VERSION_NUMBER / 1000000 == 3 && SQLITE_VERSION_NUMBER >= 3037000,
              "SQLite 3.37 or later (libsqlite3.so.0)");
constexpr const char* sqlite_library_name = "libsqlite3.so.0";

struct SqliteLibrary {
  // Raises DatabaseError when the library cannot be loaded or lacks a call.
  SqliteLibrary()
      : library(
            sqlite_library_name, [](const std::string& message) { throw DatabaseError(message); },
            std::string("cannot load SQLite's library ") + sqlite_library_name) {
#define LWT_LOOK_UP(name) name = library.call<decltype(&::name)>(#name);
    LWT_SQLITE_CALLS(LWT_LOOK_UP)
#undef LWT_LOOK_UP
  }

  LoadedLibrary library;
#define LWT_ENTRY_POINT(name) decltype(&::name) name = nullptr;
  LWT_SQLITE_CALLS(LWT_ENTRY_POINT)
#undef LWT_ENTRY_POINT
};

namespace {

// The first bytes of every SQLite database file.
constexpr std::string_view sqlite_header{"SQLite format 3\0", 16};

// How often a change of the journal mode is tried again while a reader holds the file.
constexpr int journal_retry_milliseconds = 10;

// The statements that bring a database of version N (from 1) to version N + 1, in order: the
// schema's history. Version 1 is the first, so there is none yet; a new version adds its step
// here and changes doc/schema.sql to the whole new schema.
constexpr std::array<std::string_view, database_version - 1> upgrade_steps{};

[[noreturn]] void fail(const SqliteLibrary& library, sqlite3* connection) {
  throw DatabaseError(connection != nullptr ? library.sqlite3_errmsg(connection) : "out of memory");
}

[[noreturn]] void fail_system(const ProgramError& error) {
  if (error.system_error() != 0) throw DatabaseError(std::strerror(error.system_error()));
  throw DatabaseError("cannot be written (error " + std::to_string(error.number()) + ")");
}

// The file's first bytes, fewer when it is shorter; raises when it cannot be read.
std::string first_bytes(const std::string& path, std::size_t count) {
  struct stat status {};
  try {
    const UniqueFd fd = open_regular_for_reading(path, status);
    std::string bytes(count, '\0');
    const std::size_t length =
        std::min<std::uint64_t>(read_block(fd.get(), bytes.data(), count, 0), status.st_size);
    bytes.resize(length);
    return bytes;
  } catch (const ProgramError& error) {
    fail_system(error);
  }
}

}  // namespace

std::string_view database_schema() {
  return schema_text;
}

SqliteStatement::SqliteStatement(std::shared_ptr<const SqliteLibrary> library, sqlite3* connection,
                                 std::string_view sql)
    : library_(std::move(library)), connection_(connection) {
  if (library_->sqlite3_prepare_v3(connection, sql.data(), static_cast<int>(sql.size()),
                                   SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) != SQLITE_OK) {
    fail(*library_, connection);
  }
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : library_(other.library_),
      connection_(other.connection_),
      statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement::~SqliteStatement() {
  if (statement_ != nullptr) library_->sqlite3_finalize(statement_);
}

void SqliteStatement::check_bind(int result) {
  if (result != SQLITE_OK) fail(*library_, connection_);
}

void SqliteStatement::bind_null(int index) {
  check_bind(library_->sqlite3_bind_null(statement_, index));
}

void SqliteStatement::bind_integer(int index, std::int64_t value) {
  check_bind(library_->sqlite3_bind_int64(statement_, index, value));
}

void SqliteStatement::bind_real(int index, double value) {
  check_bind(library_->sqlite3_bind_double(statement_, index, value));
}

void SqliteStatement::bind_text(int index, std::string_view text) {
  check_bind(library_->sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqliteStatement::bind_blob(int index, std::string_view bytes) {
  // A blob of no bytes is still a blob, not a null.
  check_bind(library_->sqlite3_bind_blob64(statement_, index, bytes.empty() ? "" : bytes.data(),
                                           bytes.size(), SQLITE_TRANSIENT));
}

void SqliteStatement::bind_optional_text(int index, const std::optional<std::string>& text) {
  if (text) {
    bind_text(index, *text);
  } else {
    bind_null(index);
  }
}

bool SqliteStatement::step() {
  const int result = library_->sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  library_->sqlite3_reset(statement_);
  library_->sqlite3_clear_bindings(statement_);
  if (result != SQLITE_DONE) fail(*library_, connection_);
  return false;
}

void SqliteStatement::run() {
  while (step()) {
  }
}

bool SqliteStatement::column_is_null(int column) const {
  return library_->sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::column_integer(int column) const {
  return library_->sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::column_text(int column) const {
  const auto* text =
      reinterpret_cast<const char*>(library_->sqlite3_column_text(statement_, column));
  if (text == nullptr) return {};
  return std::string(text,
                     static_cast<std::size_t>(library_->sqlite3_column_bytes(statement_, column)));
}

std::string SqliteStatement::column_blob(int column) const {
  const void* bytes = library_->sqlite3_column_blob(statement_, column);
  if (bytes == nullptr) return {};
  return std::string(static_cast<const char*>(bytes),
                     static_cast<std::size_t>(library_->sqlite3_column_bytes(statement_, column)));
}

SqliteDatabase::SqliteDatabase(const std::string& path, int busy_milliseconds)
    : busy_milliseconds_(busy_milliseconds) {
  library_ = std::make_shared<const SqliteLibrary>();
  try {
    struct stat status {};
    if (path.empty()) throw DatabaseError(std::strerror(ENOENT));
    if (::stat(path.c_str(), &status) != 0) {
      if (errno != ENOENT) throw DatabaseError(std::strerror(errno));
      // A new database: built whole beside its name. The rename makes it safe, so the temporary
      // file keeps its journal in memory and is flushed to the disk once, when it is complete.
      try {
        file_.emplace(path, ReplacementFile::Temporary::named);
      } catch (const ProgramError& error) {
        fail_system(error);
      }
      open(file_->temporary_name(), SQLITE_OPEN_READWRITE);
      execute("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;");
      execute("BEGIN IMMEDIATE");
      in_transaction_ = true;
      make_schema();
      return;
    }
    if (S_ISDIR(status.st_mode)) throw DatabaseError(std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode)) throw DatabaseError("not a regular file");
    const std::string header = first_bytes(path, sqlite_header.size());
    if (!header.empty() && header != sqlite_header) throw DatabaseError("not a SQLite database");

    path_ = path;
    open(path, SQLITE_OPEN_READWRITE);
    // Looked at in a read transaction of its own, so that a file that is not this program's is
    // refused before anything of it changes (even its journal mode).
    execute("BEGIN");
    look_at_schema();
    execute("COMMIT");

    if (!set_journal_mode("wal")) {
      throw DatabaseError("database is locked: another connection held it for " +
                          std::to_string(busy_milliseconds_ / 1000) + " s");
    }
    wal_ = true;

    execute("BEGIN IMMEDIATE");
    in_transaction_ = true;
    // Looked at again inside the transaction: another run may have written it meanwhile.
    switch (look_at_schema()) {
      case Contents::empty:
        make_schema();
        break;
      case Contents::older:
        upgrade_schema();
        break;
      case Contents::current:
        break;
    }
    SqliteStatement program = prepare("UPDATE meta SET value = ?1 WHERE key = 'logwatchtally'");
    program.bind_text(1, LWT_VERSION);
    program.run();
  } catch (...) {
    close();
    throw;
  }
}

SqliteDatabase::~SqliteDatabase() {
  close();
}

void SqliteDatabase::open(const std::string& path, int flags) {
  if (library_->sqlite3_open_v2(path.c_str(), &connection_, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    const std::string reason =
        connection_ != nullptr ? library_->sqlite3_errmsg(connection_) : "out of memory";
    throw DatabaseError(reason);
  }
  library_->sqlite3_extended_result_codes(connection_, 1);
  library_->sqlite3_busy_timeout(connection_, busy_milliseconds_);
}

bool SqliteDatabase::journal_mode_is(std::string_view mode) {
  // A change of the journal mode that needs the file to itself gives the mode the file still
  // has while another connection holds it, without waiting.
  const std::string sql = "PRAGMA journal_mode=" + std::string(mode);
  sqlite3_stmt* statement = nullptr;
  if (library_->sqlite3_prepare_v2(connection_, sql.c_str(), -1, &statement, nullptr) !=
      SQLITE_OK) {
    return false;
  }
  std::string now;
  const int result = library_->sqlite3_step(statement);
  if (result == SQLITE_ROW) {
    const unsigned char* text = library_->sqlite3_column_text(statement, 0);
    if (text != nullptr) now = reinterpret_cast<const char*>(text);
  }
  library_->sqlite3_finalize(statement);
  // Another connection in the way is waited for; anything else (a database in a folder that
  // takes no new file cannot have a WAL file) ends the run at once.
  const int primary = result & 0xFF;
  if (result != SQLITE_ROW && primary != SQLITE_BUSY && primary != SQLITE_LOCKED) {
    fail(*library_, connection_);
  }
  return now == mode;
}

bool SqliteDatabase::set_journal_mode(std::string_view mode) {
  for (int waited = 0;; waited += journal_retry_milliseconds) {
    if (journal_mode_is(mode)) return true;
    if (waited >= busy_milliseconds_) return false;
    library_->sqlite3_sleep(journal_retry_milliseconds);
  }
}

bool SqliteDatabase::leave_wal_mode() {
  // Out of WAL mode only with no other connection to the file. Between tries this one is
  // closed, so that two runs that both wait for it let each other through: the one that gets
  // the file to itself changes the mode for both.
  for (int waited = 0;; waited += journal_retry_milliseconds) {
    if (journal_mode_is("delete")) return true;
    library_->sqlite3_close_v2(connection_);
    connection_ = nullptr;
    if (waited >= busy_milliseconds_) return false;
    library_->sqlite3_sleep(journal_retry_milliseconds);
    try {
      open(path_, SQLITE_OPEN_READWRITE);
    } catch (const DatabaseError&) {
      return false;
    }
  }
}

SqliteDatabase::Contents SqliteDatabase::look_at_schema() {
  {
    SqliteStatement objects = prepare("SELECT count(*) FROM sqlite_schema");
    objects.step();
    const bool empty = objects.column_integer(0) == 0;
    while (objects.step()) {
    }
    if (empty) return Contents::empty;
  }
  std::string format;
  std::string version;
  bool has_meta = false;
  {
    SqliteStatement tables =
        prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'meta'");
    tables.step();
    has_meta = tables.column_integer(0) == 1;
    while (tables.step()) {
    }
  }
  if (has_meta) {
    SqliteStatement meta = prepare(
        "SELECT (SELECT value FROM meta WHERE key = 'format'),"
        " (SELECT value FROM meta WHERE key = 'version')");
    meta.step();
    format = meta.column_text(0);
    version = meta.column_text(1);
    while (meta.step()) {
    }
  }
  if (format != database_format) throw DatabaseError("not a logwatchtally database");
  int number = 0;
  const auto [end, error] =
      std::from_chars(version.data(), version.data() + version.size(), number);
  if (error != std::errc{} || end != version.data() + version.size() || number < 1) {
    throw DatabaseError("not a logwatchtally database (its version is '" + version + "')");
  }
  if (number > database_version) {
    throw DatabaseError("made by a newer logwatchtally (database version " + version +
                        ", this program writes version " + std::to_string(database_version) + ")");
  }
  return number < database_version ? Contents::older : Contents::current;
}

void SqliteDatabase::make_schema() {
  execute(database_schema());
  SqliteStatement meta = prepare("INSERT INTO meta (key, value) VALUES (?1, ?2)");
  const std::array<std::pair<std::string_view, std::string>, 3> rows = {{
      {"format", std::string(database_format)},
      {"logwatchtally", LWT_VERSION},
      {"version", std::to_string(database_version)},
  }};
  for (const auto& [key, value] : rows) {
    meta.bind_text(1, key);
    meta.bind_text(2, value);
    meta.run();
  }
}

void SqliteDatabase::upgrade_schema() {
  SqliteStatement read = prepare("SELECT value FROM meta WHERE key = 'version'");
  read.step();
  const int from = std::stoi(read.column_text(0));
  while (read.step()) {
  }
  for (int version = from; version < database_version; ++version) {
    execute(upgrade_steps[static_cast<std::size_t>(version - 1)]);
  }
  SqliteStatement write = prepare("UPDATE meta SET value = ?1 WHERE key = 'version'");
  write.bind_text(1, std::to_string(database_version));
  write.run();
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql) {
  return SqliteStatement(library_, connection_, sql);
}

void SqliteDatabase::execute(std::string_view sql) {
  const std::string text(sql);
  if (library_->sqlite3_exec(connection_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail(*library_, connection_);
  }
}

std::int64_t SqliteDatabase::last_row() const {
  return library_->sqlite3_last_insert_rowid(connection_);
}

std::int64_t SqliteDatabase::changes() const {
  return library_->sqlite3_changes64(connection_);
}

std::optional<std::string> SqliteDatabase::commit() {
  execute("COMMIT");
  in_transaction_ = false;
  std::optional<std::string> left;
  if (!file_) {
    // Back to rollback-journal mode: that needs the file to itself, so a reader that holds it
    // is waited for (the busy timeout); one that holds it longer leaves it in WAL mode.
    try {
      if (!leave_wal_mode()) {
        left = "left in WAL mode: another connection held the database for " +
               std::to_string(busy_milliseconds_ / 1000) + " s";
      }
    } catch (const DatabaseError& failure) {
      left = std::string("left in WAL mode: ") + failure.what();
    }
  }
  wal_ = false;
  // Statements still prepared close with their last one.
  library_->sqlite3_close_v2(connection_);
  connection_ = nullptr;
  if (file_) {
    try {
      file_->commit();
    } catch (const ProgramError& error) {
      fail_system(error);
    }
    file_.reset();
  }
  return left;
}

void SqliteDatabase::close() {
  if (connection_ == nullptr) return;
  if (in_transaction_) {
    library_->sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
    in_transaction_ = false;
  }
  if (wal_) {
    try {
      journal_mode_is("delete");
    } catch (const DatabaseError&) {
      // Left in WAL mode: the next run that writes the file puts it back.
    }
  }
  wal_ = false;
  library_->sqlite3_close_v2(connection_);
  connection_ = nullptr;
}

}  // namespace lwt
