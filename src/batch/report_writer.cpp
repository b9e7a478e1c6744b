#include "batch/report_writer.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "render/bulletin.hpp"
#include "render/call_tables.hpp"
#include "render/csv.hpp"
#include "render/hardcopy_report.hpp"
#include "render/html.hpp"
#include "render/json.hpp"
#include "render/jsonl.hpp"
#include "render/renderer.hpp"
#include "render/sqlite.hpp"
#include "render/text.hpp"

namespace lwt {

namespace {

// A format's renderer, made when the run's header is known and given what the run shows: with
// --combined-only the logs read go into the combined report only.
class RendererWriter final : public ReportWriter {
 public:
  using Make = std::function<std::unique_ptr<Renderer>(const RunHeader&)>;
  explicit RendererWriter(Make make) : make_(std::move(make)) {}

  void begin(const RunHeader& header) override {
    renderer_ = make_(header);
    combined_only_ = header.combined_only;
  }
  std::optional<std::string> log(const LogReport& report) override {
    return hand_log(*renderer_, report, combined_only_);
  }
  std::optional<std::string> end(const LogReport* combined) override {
    return hand_end(*renderer_, combined);
  }

 private:
  Make make_;
  bool combined_only_ = false;
  std::unique_ptr<Renderer> renderer_;
};

// --top and --by, for every format that shows the figures of the calls.
call_tables::Settings call_table_settings(const BatchOptions& options) {
  return call_tables::Settings{options.top, options.by == DayGrouping::month};
}

RendererWriter::Make renderer_of(const BatchOptions& options, ByteSink& out,
                                 SqliteDatabase* database) {
  const call_tables::Settings tables = call_table_settings(options);
  switch (options.format) {
    case OutputFormat::hardcopy:
      return [&out](const RunHeader&) { return std::make_unique<HardcopyReport>(out); };
    case OutputFormat::json:
      return [&out, tables](const RunHeader& header) {
        return std::make_unique<JsonReport>(out, header.since, header.until, tables);
      };
    case OutputFormat::csv:
      return [&out, table = options.table, tables](const RunHeader&) {
        return std::make_unique<CsvReport>(out, table, tables);
      };
    case OutputFormat::jsonl:
      return [&out, table = options.table, tables](const RunHeader&) {
        return std::make_unique<JsonLinesReport>(out, table, tables);
      };
    case OutputFormat::text:
      return [&out, tables](const RunHeader& header) {
        return std::make_unique<TextReport>(out, header.since, header.until, tables);
      };
    case OutputFormat::html:
      return [&out, html = HtmlOptions{tables, options.refresh_seconds}](const RunHeader& header) {
        return std::make_unique<HtmlReport>(out, header.since, header.until, html);
      };
    case OutputFormat::bulletin:
      return [&out, ascii = options.ascii, no_names = options.no_names,
              top = options.top](const RunHeader& header) {
        BulletinSettings settings;
        settings.ascii = ascii;
        settings.no_names = no_names;
        settings.top = top;
        settings.since = header.since;
        settings.until = header.until;
        return std::make_unique<BulletinReport>(out, settings);
      };
    case OutputFormat::sqlite:
      if (database == nullptr) return nullptr;
      return [database](const RunHeader& header) {
        return std::make_unique<SqliteReport>(*database, header.since, header.until);
      };
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<ReportWriter> make_report_writer(const BatchOptions& options, ByteSink& out,
                                                 SqliteDatabase* database) {
  RendererWriter::Make make = renderer_of(options, out, database);
  if (!make) return nullptr;
  return std::make_unique<RendererWriter>(std::move(make));
}

}  // namespace lwt
