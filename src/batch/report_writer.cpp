/*
 * Turns the batch options into a writer for the chosen format. renderer_of picks a function that
 * can make the renderer, and RendererWriter calls it in begin, once the run's dates are known.
 * begin must therefore come before log, log_with, render_apart and end, which all use renderer_.
 * Logs then go through hand_log, with or without bytes made ahead by render_apart, and end passes
 * on the combined report.
 */
#include "batch/report_writer.hpp"

#include <cstddef>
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
    // A null rendering means no bytes were made ahead for this log.
    return log_with(report, nullptr);
  }
  std::optional<RenderedLog> render_apart(const LogReport& report,
                                          std::size_t index) const override {
    // The logs read are not shown one by one here, so bytes made ahead would have no place to go.
    if (combined_only_) return std::nullopt;
    // Reads only what begin has set and leaves shown_ alone, because log_with may be running in
    // another thread.
    std::optional<std::string> bytes = renderer_->render_apart(report, index);
    if (!bytes) return std::nullopt;
    return RenderedLog{index, std::move(*bytes)};
  }
  std::optional<std::string> log_with(const LogReport& report,
                                      const RenderedLog* rendered) override {
    // shown_ is handed over for hand_log to keep; nothing else in this class uses it.
    return hand_log(*renderer_, report, combined_only_, rendered, shown_);
  }
  std::optional<std::string> end(const LogReport* combined) override {
    return hand_end(*renderer_, combined);
  }

 private:
  Make make_;
  bool combined_only_ = false;
  std::size_t shown_ = 0;  // logs shown so far
  std::unique_ptr<Renderer> renderer_;
};

// The run's dates beside them, for the formats whose reports are not given the dates otherwise.
call_tables::Settings with_dates(call_tables::Settings tables, const RunHeader& header) {
  // tables is a copy, so the settings held by the renderer's function stay without dates.
  tables.dates = {header.since, header.until};
  return tables;
}

// --top and --by, for every format that shows the figures of the calls.
call_tables::Settings call_table_settings(const BatchOptions& options) {
  // options.by holds one value, so at most one of the three period flags is set: by week leaves
  // the month flag false and sets by_week, and any other grouping leaves all three false.
  call_tables::Settings settings{options.top, options.by == DayGrouping::month};
  settings.by_week = options.by == DayGrouping::week;
  settings.by_year = options.by == DayGrouping::year;
  settings.compare = options.compare;
  return settings;
}

// The functions returned run later, in begin. They copy what they need of the options, which may
// be gone by then, but hold out by reference and the database by pointer, so both must outlive the
// writer.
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
      return [&out, table = options.table, tables](const RunHeader& header) {
        return std::make_unique<CsvReport>(out, table, with_dates(tables, header));
      };
    case OutputFormat::jsonl:
      return [&out, table = options.table, tables](const RunHeader& header) {
        return std::make_unique<JsonLinesReport>(out, table, with_dates(tables, header));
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
      return [&out, ascii = options.ascii, no_names = options.no_names, top = options.top,
              tables](const RunHeader& header) {
        BulletinSettings settings;
        settings.ascii = ascii;
        settings.no_names = no_names;
        settings.top = top;
        settings.since = header.since;
        settings.until = header.until;
        settings.compare = tables.compare;
        settings.period = tables.period();
        return std::make_unique<BulletinReport>(out, settings);
      };
    case OutputFormat::sqlite:
      // Without a database there is nothing to write into; the empty function makes
      // make_report_writer return null.
      if (database == nullptr) return nullptr;
      return [database](const RunHeader& header) {
        return std::make_unique<SqliteReport>(*database, header.since, header.until);
      };
  }
  // Reached only when the format matches none of the cases above.
  return nullptr;
}

}  // namespace

std::unique_ptr<ReportWriter> make_report_writer(const BatchOptions& options, ByteSink& out,
                                                 SqliteDatabase* database) {
  RendererWriter::Make make = renderer_of(options, out, database);
  // Tested here because calling an empty function in begin would throw std::bad_function_call.
  if (!make) return nullptr;
  return std::make_unique<RendererWriter>(std::move(make));
}

}  // namespace lwt
