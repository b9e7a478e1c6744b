#pragma once
// The formats of a batch run as writers that take the reports one after another, in the order
// of the command line, so that a run over many logs keeps only the report in hand.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch/options.hpp"
#include "render/byte_sink.hpp"
#include "render/renderer.hpp"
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
  // The bytes of log `index` of the run (counted from 0 in the order of the command line), made
  // apart for the place it has when every log before it is shown: in any thread, after begin,
  // side by side with the writer's own calls. None where the format makes its logs in turn.
  virtual std::optional<RenderedLog> render_apart(const LogReport& report,
                                                  std::size_t index) const {
    (void)report;
    (void)index;
    return std::nullopt;
  }
  // log() of a log whose bytes render_apart made (none: not made); they are used where the log
  // stands in the place they were made for.
  virtual std::optional<std::string> log_with(const LogReport& report,
                                              const RenderedLog* rendered) {
    (void)rendered;
    return log(report);
  }
  // After the last log; the combined report when asked for.
  virtual std::optional<std::string> end(const LogReport* combined) = 0;
};

class SqliteDatabase;

// None for a format this build cannot write. A database (-f sqlite) is written into `database`,
// not through `out`.
std::unique_ptr<ReportWriter> make_report_writer(const BatchOptions& options, ByteSink& out,
                                                 SqliteDatabase* database = nullptr);

}  // namespace lwt
