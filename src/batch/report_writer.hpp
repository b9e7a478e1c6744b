#pragma once
// The formats of a batch run as writers that take the reports one after another, in the order
// of the command line, so that a run over many logs keeps only the report in hand.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch/options.hpp"
#include "render/byte_sink.hpp"
#include "render/report.hpp"

namespace lwt {

// What every report of a run shares.
struct RunHeader {
  std::optional<CivilDate> since;
  std::optional<CivilDate> until;
  bool combined = false;
  bool combined_only = false;
};

class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void begin(const RunHeader& header) = 0;
  // One log's report (or its failure), every log of the run, also with --combined-only, where
  // the writer shows only the logs that could not be read. A log the format cannot show (the
  // hardcopy of a log the interactive program would not report) gives the reason, for standard
  // error; it counts as a log that could not be reported.
  virtual std::optional<std::string> log(const LogReport& report) = 0;
  // After the last log; the combined report when asked for.
  virtual std::optional<std::string> end(const LogReport* combined) = 0;
};

class SqliteDatabase;

// None for a format this build cannot write. A database (-f sqlite) is written into `database`,
// not through `out`.
std::unique_ptr<ReportWriter> make_report_writer(const BatchOptions& options, ByteSink& out,
                                                 SqliteDatabase* database = nullptr);

}  // namespace lwt
