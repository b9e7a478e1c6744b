/*
 * Writes the report and the paged download list line by line into a LineSink, setting the trace's
 * step ahead of each stage. write_hardcopy runs the report text first, which itself begins with
 * the counts, and then the download pages. No form feed is written, so the paging rests on line
 * counts alone: one line more in the report or in a list header moves every page after it.
 */
#include "render/hardcopy.hpp"

#include <span>
#include <string>
#include <string_view>

#include "base/number_format.hpp"
#include "render/header_line.hpp"
#include "render/report_lines.hpp"

namespace lwt {

namespace {

constexpr int blank_lines_after_report = 30;  // the report's 36 lines fill the first 66
// A list page adds up to 66 lines: 5 of header, 57 entries and 4 blank. Changing one of the three
// means changing another.
constexpr int entries_per_list_page = 57;
constexpr int blank_lines_after_full_page = 4;
constexpr std::size_t name_width = 12;

// The begin and end calls bracket the line so that a sink can treat headings apart from other
// lines; a sink of plain lines need not override them.
void write_heading(LineSink& sink, std::string_view heading) {
  sink.heading_begins();
  sink.line(heading);
  sink.heading_ends();
}

void write_figures(LineSink& sink, std::span<const report_lines::FigureLine> lines) {
  for (const report_lines::FigureLine& line : lines) sink.line(report_lines::figure_text(line));
}

// Writes five lines, a number the page length of 66 depends on.
void write_list_page_header(const Tally& tally, LineSink& sink) {
  write_header_line(tally.statistics, sink);
  sink.line(" ");
  sink.line(" ");
  sink.line("DOWNLOAD FILE STATISTICS");
  sink.line(" ");
}

}  // namespace

void write_report_counts(const Tally& tally, LineSink& sink, Trace& trace) {
  trace.set_step(Step::report_header);
  write_header_line(tally.statistics, sink);
  sink.line(" ");  // the screen's top rule

  trace.set_step(Step::stats_page_1_heading);
  write_heading(sink, report_lines::communications_heading);
  trace.set_step(Step::stats_page_1_rest);
  write_figures(sink, report_lines::communications(tally));
  sink.line(" ");  // the screen's middle rule
  write_heading(sink, report_lines::file_section_heading);
  write_figures(sink, report_lines::file_section(tally));
  sink.line("  ");  // the screen's bottom rule

  trace.set_step(Step::stats_page_2);
  write_heading(sink, report_lines::system_control_heading);
  write_figures(sink, report_lines::system_control(tally));
}

void write_report_text(const Tally& tally, const ReportTotals& totals, LineSink& sink, Trace& trace,
                       DurationForm durations) {
  const auto duration = [durations](const std::string& text) {
    return durations == DurationForm::whole ? report_lines::hours_and_minutes(text)
                                            : report_lines::first_six(text);
  };
  // No step is set after this call, so the three lines of totals still run under stats_page_2, the
  // last step it sets.
  write_report_counts(tally, sink, trace);
  sink.text(report_lines::utilisation_label);
  sink.line(duration(totals.utilisation_text));
  sink.text(report_lines::elapsed_label);
  sink.line(duration(totals.elapsed_text));
  sink.line(report_lines::percentage_text(totals));
}

void write_download_pages(const Tally& tally, LineSink& sink, Trace& trace) {
  trace.set_step(Step::hardcopy_page_fill);
  for (int line = 0; line < blank_lines_after_report; ++line) sink.line(" ");

  trace.set_step(Step::hardcopy_list);
  // A page's header stands before every 57 entries, and after the last full page: an empty
  // table still has its one header, a full last page a header of its own.
  int on_page = 0;
  write_list_page_header(tally, sink);
  for (const DownloadEntry entry : tally.downloads.entries()) {
    // Tested before an entry is written, so a page is closed only once another entry needs room.
    // With 58 entries the break comes ahead of the last one, and on_page ends at 1.
    if (on_page == entries_per_list_page) {
      for (int line = 0; line < blank_lines_after_full_page; ++line) sink.line(" ");
      write_list_page_header(tally, sink);
      on_page = 0;
    }
    sink.text(entry.name);
    // Pads the name to 12 columns: 8 characters get 4 blanks. Names must not be longer than
    // name_width, because the subtraction is unsigned and would wrap to a huge count.
    sink.text(std::string(name_width - entry.name.size(), ' '));
    sink.line(apply_template("     ###,###", entry.count));
    ++on_page;
  }
  // Reached with a full page when the number of entries is a multiple of 57 other than 0, since
  // the loop breaks a page only for a following entry.
  if (on_page == entries_per_list_page) {
    for (int line = 0; line < blank_lines_after_full_page; ++line) sink.line(" ");
    write_list_page_header(tally, sink);
  }
}

void write_hardcopy(const Tally& tally, const ReportTotals& totals, LineSink& sink, Trace& trace) {
  // Passes no duration form, so the default applies and durations keep the board's six characters.
  write_report_text(tally, totals, sink, trace);
  write_download_pages(tally, sink, trace);
}

}  // namespace lwt
