#include "interactive/stats_pages.hpp"

#include <span>
#include <string>
#include <string_view>

#include "base/number_format.hpp"
#include "interactive/program_state.hpp"
#include "render/header_line.hpp"
#include "render/report_lines.hpp"
#include "terminal/box_drawing.hpp"

namespace lwt {

namespace {

constexpr int left_part_width = 53;   // the statistics pages; the pager owns column 54 on
constexpr int separator_column = 54;  // where the top rule meets the separator

// Colour changes of the report keep background and border in the report background.
void set_foreground(ProgramState& state, int colour) {
  state.console.set_colours(colour, state.colours.report_background,
                            state.colours.report_background);
}

void write_line(ProgramState& state, std::string_view text) {
  state.report_channel.print_text(text);
  state.report_channel.print_line_end();
}

// On the screen a figure too wide for its field takes blanks of its label's padding, so that it
// still ends in column 52 and the pager's separator in column 54 leaves it whole; the hardcopy
// keeps the template's own form.
void write_figure_lines(ProgramState& state, std::span<const report_lines::FigureLine> lines) {
  for (const report_lines::FigureLine& line : lines) {
    write_line(state,
               within_template_width(line.numeric_template, report_lines::figure_text(line)));
  }
}

void write_heading(ProgramState& state, int row, std::string_view heading) {
  state.console.move_cursor(row, 1);
  set_foreground(state, state.colours.heading_colour);
  write_line(state, heading);
  set_foreground(state, state.colours.report_text_colour);
}

}  // namespace

void write_report_header(ProgramState& state) {
  state.set_step(Step::report_header);
  state.console.move_cursor(1, 1);
  write_header_line(state.tally.statistics, state.report_channel);
  state.console.move_cursor(2, 1);
  std::string top_rule(80, box::horizontal);
  top_rule[separator_column - 1] = box::down_tee;
  state.report_channel.print_text(top_rule);
}

void write_stats_page_1(ProgramState& state) {
  state.set_step(Step::stats_page_1_heading);
  state.pager.stats_page = 1;
  write_heading(state, 3, report_lines::communications_heading);

  state.set_step(Step::stats_page_1_rest);
  write_figure_lines(state, report_lines::communications(state.tally));
  state.console.move_cursor(12, 1);
  write_line(state, std::string(left_part_width, box::horizontal));

  write_heading(state, 13, report_lines::file_section_heading);
  write_figure_lines(state, report_lines::file_section(state.tally));
  // Column 80 of row 24 stays untouched.
  state.console.move_cursor(24, 1);
  state.report_channel.print_text(std::string(79, box::horizontal));
}

void write_stats_page_2(ProgramState& state) {
  state.set_step(Step::stats_page_2);
  const ReportTotals& totals = state.totals;
  state.pager.stats_page = 2;
  write_heading(state, 3, report_lines::system_control_heading);
  write_figure_lines(state, report_lines::system_control(state.tally));

  ReportChannel& channel = state.report_channel;
  channel.print_text(report_lines::utilisation_label);
  write_line(state, report_lines::first_six(totals.utilisation_text));
  channel.print_text(report_lines::elapsed_label);
  write_line(state, report_lines::first_six(totals.elapsed_text));
  write_line(state, report_lines::percentage_text(totals));

  // Page 1 left its file section in rows 16 to 22.
  const std::string blanks(left_part_width, ' ');
  for (int row = 16; row <= 22; ++row) {
    state.console.move_cursor(row, 1);
    channel.print_text(blanks);
  }
}

}  // namespace lwt
