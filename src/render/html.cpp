/*
 * Builds the HTML page while the logs arrive one at a time. Each log shown adds a section and an
 * overview row to two held buffers, and nothing reaches the sink until end, because the title, the
 * log count and the overview stand in front of the sections but are known only then. finish then
 * writes head, overview, held sections, combined report and page end in that order. A section may
 * also be made ahead by render_apart and handed back through log_rendered, which works only while
 * its number still fits the count of logs.
 */
#include "render/html.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.hpp"
#include "io/held_bytes.hpp"
#include "render/escape.hpp"
#include "render/figures.hpp"
#include "render/html_numbers.hpp"
#include "render/html_section.hpp"

namespace lwt {
namespace {

// The page around the reports.

constexpr std::string_view page_style =
    ":root{color-scheme:light dark;--bg:#fff;--fg:#1f2328;--muted:#59636e;--line:#d1d9e0;"
    "--head:#f6f8fa;--bar:#0969da;--time:#9a6700;--link:#0969da;--bad:#cf222e}\n"
    "@media (prefers-color-scheme:dark){:root{--bg:#0d1117;--fg:#e6edf3;--muted:#9198a1;"
    "--line:#3d444d;--head:#151b23;--bar:#4493f8;--time:#d29922;--link:#4493f8;--bad:#f85149}}\n"
    "*{box-sizing:border-box}\n"
    "html{-webkit-text-size-adjust:100%;text-size-adjust:100%}\n"
    "body{margin:0 auto;max-width:76rem;padding:1rem;background:var(--bg);color:var(--fg);"
    "font:15px/1.45 system-ui,-apple-system,\"Segoe UI\",Roboto,sans-serif}\n"
    "h1{font-size:1.6rem;margin:.2rem 0}h2{font-size:1.3rem;margin:0 0 .3rem;"
    "overflow-wrap:anywhere}h3{font-size:1rem;margin:0 0 .4rem}\n"
    "a{color:var(--link)}p{margin:.3rem 0}.muted{color:var(--muted)}.bad{color:var(--bad)}\n"
    "section{border-top:2px solid var(--line);margin-top:1.5rem;padding-top:1rem}\n"
    // A page of a thousand logs lays out only the sections in view (about a screen each).
    "main>section{content-visibility:auto;contain-intrinsic-size:auto 2400px}\n"
    ".cards{columns:22rem;column-gap:1rem;margin-top:1rem}\n"
    ".card{border:1px solid var(--line);border-radius:6px;padding:.6rem .8rem;min-width:0;"
    "break-inside:avoid;margin:0 0 1rem}\n"
    ".scroll{overflow-x:auto}\n"
    "table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}\n"
    "caption{text-align:left;color:var(--muted);padding:.2rem 0}\n"
    "th,td{padding:.15rem .45rem;border-bottom:1px solid var(--line);text-align:left;"
    "vertical-align:top}\n"
    // Cells hold figures, right-aligned, and so do their column headings after the first.
    "td{text-align:right;white-space:nowrap}thead th+th{text-align:right}\n"
    "[data-figure^=top_] thead th:nth-child(2){text-align:left}\n"
    "thead th{background:var(--head)}tbody th{font-weight:normal}\n"
    "th[scope=rowgroup]{font-weight:600;background:var(--head)}\n"
    "td:first-child,td[colspan]{text-align:left}td[colspan]{white-space:normal}\n"
    // Names: broken anywhere rather than widening the page, yet not to a column of letters.
    "tbody th{overflow-wrap:anywhere}td+th,nav tbody th{min-width:8rem}\n"
    "details{margin-top:.4rem}summary{cursor:pointer;color:var(--muted)}\n"
    "svg.chart{display:block;width:100%;height:auto}\n"
    ".chart text{fill:var(--muted);font-size:13px}\n"
    ".chart .grid{fill:none;stroke:var(--line);stroke-width:1}\n"
    ".chart .bars{fill:none;stroke:var(--bar)}.chart.time .bars{stroke:var(--time)}\n"
    "ul.notes{margin:.3rem 0;padding-left:1.2rem}\n"
    "footer{margin-top:2rem;color:var(--muted);font-size:.85rem}\n"
    "@media print{:root{--bg:#fff;--fg:#000;--muted:#333;--line:#999;--head:#eee;--bar:#333;"
    "--time:#777;--link:#000;--bad:#000}body{max-width:none;padding:0;font-size:10pt}"
    "section{break-before:page;border:0;content-visibility:visible}.card,tr,svg{break-inside:avoid}"
    "a{text-decoration:none}"
    "summary{display:none}}\n";

// Opens the document as far as the body tag. The title is inserted as it stands, so the caller
// must pass text already escaped for HTML.
void write_page_head(std::string& out, std::string_view title_html,
                     const std::optional<unsigned>& refresh_seconds) {
  out +=
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      // First of all, so that nothing after it can fetch: no script, no style sheet, font or
      // image from anywhere; the page's own style element and style attributes only.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"color-scheme\" content=\"light dark\">\n";
  if (refresh_seconds) {
    out += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(*refresh_seconds) + "\">\n";
  }
  out += "<meta name=\"generator\" content=\"logwatchtally " LWT_VERSION
         "\">\n"
         "<title>";
  out += title_html;
  out += "</title>\n<style>\n";
  out += page_style;
  out += "</style>\n</head>\n<body>\n";
}

// Closes the main element as well, which finish opens after the page header; the two have to stay
// paired.
void write_page_end(std::string& out) {
  out +=
      "</main>\n"
      "<footer><p>Made by logwatchtally " LWT_VERSION
      " from the board&#39;s CALLERS log; the log is only ever read.</p></footer>\n"
      "</body>\n"
      "</html>\n";
}

// The one place that forms a log's id, so that a section made apart and the overview row linking
// to it agree.
std::string section_id(std::size_t number) {
  return "log-" + std::to_string(number);
}

}  // namespace

using namespace html;

struct HtmlReport::State {
  State(ByteSink& out, const std::optional<CivilDate>& from, const std::optional<CivilDate>& to,
        const HtmlOptions& settings)
      : sink(out), since(from), until(to), options(settings) {
    // Replaces whatever dates the caller's settings held, so that the sections and the sentence
    // about the period in the page header work from the same limits.
    options.dates = {from, to};
  }

  // Held by reference: the sink must outlive the report, while the options are a copy.
  ByteSink& sink;
  std::optional<CivilDate> since;
  std::optional<CivilDate> until;
  HtmlOptions options;
  std::size_t logs = 0;      // every log of the run
  std::size_t sections = 0;  // the logs shown
  std::string first_name;    // of the first log shown, as HTML text
  HeldBytes held_sections;
  HeldBytes overview_rows;

  // made: the log's section, made apart for its number; none: made here.
  void log(const LogReport& report, const std::string_view* made = nullptr) {
    // Counted before the id is formed, so the first log is log-1.
    ++logs;
    ++sections;
    // Numbered by logs, not by sections, so a log left out leaves a gap: with the second of three
    // not shown, the ids are log-1 and log-3.
    const std::string id = section_id(logs);
    const std::string name = name_html(report.name);
    // Kept for the page title, which names the log when it is the only one shown.
    if (sections == 1) first_name = name;
    std::string html;
    if (made != nullptr) {
      // These bytes already carry an id inside them, which must equal the one formed above or the
      // overview row would link to nothing.
      held_sections.append(*made);
    } else {
      write_log_section(html, report, name, id, options);
      held_sections.append(html);
      // Emptied for reuse: what is appended to the overview rows below must be the row alone.
      html.clear();
    }
    write_overview_row(html, report, name, id);
    overview_rows.append(html);
  }

  void finish(const LogReport* combined) {
    // Counts the reports that get a section on the page, the combined one included; the overview
    // appears from two upwards.
    const std::size_t shown = sections + (combined != nullptr ? 1 : 0);
    std::string title = "RBBS-PC caller statistics";
    // One log shown alone gives its name to the title, even if others were left out. A combined
    // report with no log section gives the combined name. Otherwise the title counts the logs, as
    // in "3 logs, combined", and with no log at all it stays bare.
    if (sections == 1 && combined == nullptr) {
      title += ": " + first_name;
    } else if (combined != nullptr && sections == 0) {
      title += ": ";
      append_html_name(title, figures::combined_name);
    } else if (logs != 0) {
      title += ": " + std::to_string(logs) + (logs == 1 ? " log" : " logs");
      if (combined != nullptr) title += ", combined";
    }
    std::string html;
    write_page_head(html, title, options.refresh_seconds);
    html += "<header>\n<h1>RBBS-PC caller statistics</h1>\n<p class=\"muted\">";
    if (logs == 0) {
      html += "No log was read.";
    } else {
      append_number(html, static_cast<std::int64_t>(logs));
      html += logs == 1 ? " log" : " logs";
      if (combined != nullptr) html += ", and the combined report of the logs read";
      html += ".";
    }
    // Either limit may be absent: with since alone the sentence reads "from" that date and has no
    // "to" part.
    if (since || until) {
      html += " Sessions logged on";
      if (since) html += " from " + iso_date(*since);
      if (until) html += " to " + iso_date(*until);
      html += " only.";
    }
    html += "</p>\n</header>\n<main>\n";
    // Rows were collected for each log shown, whatever the final number; below two they are simply
    // not written.
    if (shown >= 2) {
      html +=
          "<nav aria-labelledby=\"overview\">\n<h2 id=\"overview\">Logs</h2>\n"
          "<div class=\"scroll\"><table data-figure=\"logs\">\n"
          "<caption>Each log links to its report. The board&#39;s total calls are its "
          "report&#39;s: callers at 1200 and 300 baud, and the sysop</caption>\n"
          "<thead><tr><th scope=\"col\">Log</th><th scope=\"col\">First logon</th>"
          "<th scope=\"col\">Last logon</th><th scope=\"col\">Board&#39;s total calls</th>"
          "<th scope=\"col\">Downloads</th><th scope=\"col\">Uploads</th>"
          "<th scope=\"col\">Connect time (HHH:MM)</th>"
          "<th scope=\"col\">Utilization</th></tr></thead>\n<tbody>\n";
      // The text so far must go out before the held rows, which bypass this string; clearing it
      // keeps the head from being written twice.
      sink.write(html);
      html.clear();
      overview_rows.hand_on([this](std::string_view bytes) { sink.write(bytes); });
      // The combined row is made only now, since the combined report first arrives with end. Its
      // id "combined" matches the section written further down.
      if (combined != nullptr) {
        write_overview_row(html, *combined, name_html(figures::combined_name), "combined");
      }
      html += "</tbody>\n</table></div>\n</nav>\n";
    }
    // Flushed ahead of the held sections for the same reason as before the rows: they go straight
    // to the sink.
    sink.write(html);
    html.clear();
    held_sections.hand_on([this](std::string_view bytes) { sink.write(bytes); });
    // Needs no holding, as it is the last section and its place in the page has been reached.
    if (combined != nullptr) {
      write_log_section(html, *combined, name_html(figures::combined_name), "combined", options);
    }
    write_page_end(html);
    sink.write(html);
  }
};

HtmlReport::HtmlReport(ByteSink& sink, const std::optional<CivilDate>& since,
                       const std::optional<CivilDate>& until, const HtmlOptions& options)
    : state_(std::make_unique<State>(sink, since, until, options)) {}

// Defined here, where State is complete, because unique_ptr cannot destroy the type that the
// header only declares.
HtmlReport::~HtmlReport() = default;

void HtmlReport::log(const LogReport& report) {
  state_->log(report);
}

// A log's section, numbered for its place when every log before it is shown (its overview row
// is made as it is written).
std::optional<std::string> HtmlReport::render_apart(const LogReport& report,
                                                    std::size_t shown_before) const {
  // Reads only the options and changes neither the counters nor the held bytes. With two logs
  // before it the section becomes log-3, the number State::log reaches when it counts the third.
  std::string html;
  write_log_section(html, report, name_html(report.name), section_id(shown_before + 1),
                    state_->options);
  return html;
}

// The bytes are used only while no log has been left out. With three logs counted and two shown, a
// section made for two before it would say log-3 while its row links to log-4, so the section is
// made again from the report.
void HtmlReport::log_rendered(const LogReport& report, std::string_view bytes) {
  // Numbered for a run in which every log before it was shown.
  if (state_->logs != state_->sections) return log(report);
  state_->log(report, &bytes);
}

void HtmlReport::log_not_shown(const LogReport&) {
  // Raising logs without sections keeps the numbering by place, and from then on makes
  // log_rendered discard sections made ahead.
  ++state_->logs;
}

void HtmlReport::end(const LogReport* combined) {
  // Has to come once and after the last log: without it the sink receives nothing.
  state_->finish(combined);
}

// Runs a complete batch through the same renderer, so there is a single writer of the page. It
// relies on render_report to call end, since nothing is written before that.
void write_html(const BatchReport& report, ByteSink& sink, const HtmlOptions& options) {
  HtmlReport html(sink, report.since, report.until, options);
  render_report(report, html);
}

}  // namespace lwt
