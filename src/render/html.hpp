#pragma once
// The HTML report: one self-contained page, to open from a mail attachment or a file share and
// to keep. No script, no style sheet, font or image from elsewhere: a Content-Security-Policy
// meta element lets the browser fetch nothing (inline styles alone are allowed). The charts are
// inline SVG, each with a text alternative and a table of its figures beside it; the page
// follows the reader's light or dark preference, prints on white, and reflows on a phone.
//
// Per log a section (id "log-N", N its place on the command line): the period, the report's
// figures, the calls by hour, by weekday and over the period (by day, or by month with --by
// month), line speeds, connect times, top callers, cities and files, the notes. For several
// logs an overview first, one row per log linking to its section; the combined report last
// (id "combined"). Every text of a log is written as its code page 437 glyphs, escaped for HTML.
//
// The tables carry the names of the JSON report's keys (data-figure on a table, data-key on a
// row or a cell), so that a reader of the page's figures can tell them apart.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "render/byte_sink.hpp"
#include "render/call_tables.hpp"
#include "render/escape.hpp"
#include "render/renderer.hpp"
#include "render/report.hpp"

namespace lwt {

// --top (the length of the top lists; 0: every entry) and --by (the period's table by calendar
// month instead of by day), as the other formats take them.
// refresh_seconds: the page reloads itself so often (a meta refresh, no script); none: never.
struct HtmlOptions : call_tables::Settings {
  std::optional<unsigned> refresh_seconds = std::nullopt;
};

void write_html(const BatchReport& report, ByteSink& sink, const HtmlOptions& options);

// The same page written as the reports come. The overview stands in front of the sections, so
// the sections are held (in memory, past a few MiB in an unlinked temporary file) until the last
// log is in; the page is written whole by finish.
class HtmlReport final : public Renderer {
 public:
  HtmlReport(ByteSink& sink, const std::optional<CivilDate>& since,
             const std::optional<CivilDate>& until, const HtmlOptions& options);
  ~HtmlReport() override;
  HtmlReport(const HtmlReport&) = delete;
  HtmlReport& operator=(const HtmlReport&) = delete;

  void log(const LogReport& report) override;
  std::optional<std::string> render_apart(const LogReport& report,
                                          std::size_t shown_before) const override;
  void log_rendered(const LogReport& report, std::string_view bytes) override;
  // Counted among the logs of the page; its section number is kept.
  void log_not_shown(const LogReport& report) override;
  void end(const LogReport* combined) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lwt
