#pragma once
// The database report (-f sqlite): every log's rows written into the tables of doc/schema.sql
// through the row sink, the same tables and columns as the CSV report's, with their types kept.
// The database is opened, checked and committed by the run (io/sqlite_database); this renderer
// only fills it, inside the run's transaction.
//
// A log is found by its name and its fingerprint (its first 64 complete records): the newest
// log of the same name whose fingerprint the log's first bytes begin with is the same log, and
// its rows are replaced; else the log is a new one. A log that could not be read changes no
// rows: the newest log of its name gets the reason in last_error (a name never read gets a row
// of its own). With --since or --until the calls, their transfers and lines, and the days
// within the dates are replaced and the rest of the log's rows kept; the log's figures and
// downloads are then those of the dates, which logs.since and logs.until say. The combined
// report is never stored.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/date_time.hpp"
#include "render/renderer.hpp"
#include "render/report.hpp"

namespace lwt {

class SqliteDatabase;

// How many bytes of a log's beginning make its fingerprint: 64 records.
inline constexpr std::size_t fingerprint_bytes = 4096;

class SqliteReport final : public Renderer {
 public:
  SqliteReport(SqliteDatabase& database, std::optional<CivilDate> since,
               std::optional<CivilDate> until);
  ~SqliteReport() override;
  SqliteReport(const SqliteReport&) = delete;
  SqliteReport& operator=(const SqliteReport&) = delete;

  void log(const LogReport& report) override;
  // With --combined-only the logs are stored all the same: the database holds logs only.
  void log_not_shown(const LogReport& report) override { log(report); }
  // Its statements are done with: the run commits next.
  void end(const LogReport* combined) override;

 private:
  struct Writer;
  std::unique_ptr<Writer> writer_;
};

}  // namespace lwt
