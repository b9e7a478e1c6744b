#include "batch/report_writer.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/cp437.hpp"
#include "render/bulletin.hpp"
#include "render/call_tables.hpp"
#include "render/csv.hpp"
#include "render/hardcopy.hpp"
#include "render/html.hpp"
#include "render/json.hpp"
#include "render/line_sink.hpp"
#include "render/text.hpp"
#include "tally/statistics.hpp"
#include "tally/trace.hpp"

namespace lwt {

namespace {

// Paper: the bytes as they are, CR LF line ends.
class PaperLines final : public LineSink {
 public:
  explicit PaperLines(ByteSink& out) : out_(out) {}
  void text(std::string_view bytes) override { out_.write(bytes); }
  void line_end() override { out_.write("\r\n"); }

 private:
  ByteSink& out_;
};

// The interactive program's message, for standard error: its log bytes as their glyphs.
std::string message_of(const LogReport& report) {
  std::string message;
  for (const std::string& line : report.error_lines) {
    if (!message.empty()) message += " ";
    message += cp437_to_utf8(line);
  }
  return message;
}

// The bytes the interactive hardcopy writes for each log, one report after another, each ending
// with its 0x1A. A log the interactive program would not report is not written.
class HardcopyWriter final : public ReportWriter {
 public:
  explicit HardcopyWriter(ByteSink& out) : out_(out) {}

  void begin(const RunHeader& header) override { combined_only_ = header.combined_only; }
  std::optional<std::string> log(const LogReport& report) override {
    if (report.failed() || combined_only_) return std::nullopt;
    return write(report);
  }
  std::optional<std::string> end(const LogReport* combined) override {
    if (combined == nullptr) return std::nullopt;
    return write(*combined);
  }

 private:
  std::optional<std::string> write(const LogReport& report) {
    if (report.tally.downloads.distinct_files > download_table_limit) {
      return std::string("More than 500 different download files found");
    }
    if (!report.totals) return message_of(report);
    PaperLines lines(out_);
    Trace trace;
    write_hardcopy(report.tally, *report.totals, lines, trace);
    out_.write("\x1A");
    return std::nullopt;
  }

  ByteSink& out_;
  bool combined_only_ = false;
};

// Whether a format is told of --combined-only and given every log (it counts the logs of the
// run, JSON, text and HTML), or shows no log then and is given none (CSV, bulletin).
enum class CombinedOnly { told, not_told };

// The streaming writers of the render formats, made when the run's header is known.
template <class Report>
class StreamWriter final : public ReportWriter {
 public:
  using Make = std::function<std::unique_ptr<Report>(const RunHeader&)>;
  explicit StreamWriter(Make make, CombinedOnly combined_only = CombinedOnly::told)
      : make_(std::move(make)), combined_only_(combined_only) {}

  void begin(const RunHeader& header) override {
    report_ = make_(header);
    skip_read_logs_ = header.combined_only && combined_only_ == CombinedOnly::not_told;
  }
  std::optional<std::string> log(const LogReport& report) override {
    if (skip_read_logs_ && !report.failed()) return std::nullopt;
    report_->log(report);
    return std::nullopt;
  }
  std::optional<std::string> end(const LogReport* combined) override {
    report_->finish(combined);
    return std::nullopt;
  }

 private:
  Make make_;
  CombinedOnly combined_only_;
  bool skip_read_logs_ = false;
  std::unique_ptr<Report> report_;
};

CsvRows csv_rows(CsvTable table) {
  switch (table) {
    case CsvTable::summary:
      return CsvRows::summary;
    case CsvTable::downloads:
      return CsvRows::downloads;
    case CsvTable::hours:
      return CsvRows::hours;
    case CsvTable::weekdays:
      return CsvRows::weekdays;
    case CsvTable::days:
      return CsvRows::days;
    case CsvTable::speeds:
      return CsvRows::speeds;
    case CsvTable::callers:
      return CsvRows::callers;
    case CsvTable::cities:
      return CsvRows::cities;
    case CsvTable::files:
      return CsvRows::files;
  }
  return CsvRows::summary;
}

// --top and --by, for every format that shows the figures of the calls.
call_tables::Settings call_table_settings(const BatchOptions& options) {
  return call_tables::Settings{options.top, options.by == DayGrouping::month};
}

}  // namespace

std::unique_ptr<ReportWriter> make_report_writer(const BatchOptions& options, ByteSink& out) {
  const call_tables::Settings tables = call_table_settings(options);
  switch (options.format) {
    case OutputFormat::hardcopy:
      return std::make_unique<HardcopyWriter>(out);
    case OutputFormat::json:
      return std::make_unique<StreamWriter<JsonReport>>([&out, tables](const RunHeader& header) {
        return std::make_unique<JsonReport>(out, header.since, header.until, header.combined_only,
                                            tables);
      });
    case OutputFormat::csv:
      return std::make_unique<StreamWriter<CsvReport>>(
          [&out, rows = csv_rows(options.table), tables](const RunHeader&) {
            return std::make_unique<CsvReport>(out, rows, tables);
          },
          CombinedOnly::not_told);
    case OutputFormat::text:
      return std::make_unique<StreamWriter<TextReport>>([&out, tables](const RunHeader& header) {
        return std::make_unique<TextReport>(out, header.since, header.until, header.combined_only,
                                            tables);
      });
    case OutputFormat::html:
      return std::make_unique<StreamWriter<HtmlReport>>(
          [&out, html = HtmlOptions{tables, options.refresh_seconds}](const RunHeader& header) {
            return std::make_unique<HtmlReport>(out, header.since, header.until,
                                                header.combined_only, html);
          });
    case OutputFormat::bulletin:
      return std::make_unique<StreamWriter<BulletinReport>>(
          [&out, ascii = options.ascii, no_names = options.no_names,
           top = options.top](const RunHeader& header) {
            BulletinSettings settings;
            settings.ascii = ascii;
            settings.no_names = no_names;
            settings.top = top;
            settings.since = header.since;
            settings.until = header.until;
            return std::make_unique<BulletinReport>(out, settings);
          },
          CombinedOnly::not_told);
  }
  return nullptr;
}

}  // namespace lwt
