/*
 * Asks on row 25 whether the statistics are to be output and, on a yes, turns the report channel
 * from the screen to the configured hardcopy. The report's page writers then run again with
 * hardcopy_flag set, which makes them give plain consecutive lines, and the download list follows
 * on pages of its own. The flag and the channel must both be switched before the first page writer
 * runs, and both stay switched on return.
 */
#include "report/hardcopy.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "control/program_state.hpp"
#include "io/output.hpp"
#include "io/posix_file.hpp"
#include "report/header_line.hpp"
#include "base/number_format.hpp"
#include "report/report_text.hpp"

namespace lwt {

namespace {

constexpr int blank_lines_after_report = 30;  // the report's 36 lines fill the first 66
// A list page has 66 lines as well: 5 of heading, 57 entries and 4 blanks.
constexpr int entries_per_list_page = 57;
constexpr int blank_lines_after_full_page = 4;
constexpr int name_width = 12;

void write_line(ProgramState& state, std::string_view text) {
  state.report_channel.print_text(text);
  state.report_channel.print_line_end();
}

void write_list_page_header(ProgramState& state) {
  write_header_line(state);
  write_line(state, " ");
  write_line(state, " ");
  write_line(state, "DOWNLOAD FILE STATISTICS");
  write_line(state, " ");
}

// The hardcopy never goes over the CALLERS file or CONFIG.LWT, whatever name or link leads
// there; a file takes the old one's place only once the whole hardcopy is in it.
OutputOptions hardcopy_options(const ProgramState& state) {
  OutputOptions options;
  options.file_writing = FileWriting::replaced_when_complete;
  // Files are told apart by identity, not by name; one that yields no identity adds nothing to the
  // list.
  if (const std::optional<FileIdentity> callers = state.callers_file.identity()) {
    options.never_write.push_back(*callers);
  }
  if (const std::optional<FileIdentity> settings = identity_of_name(configuration_file_name)) {
    options.never_write.push_back(*settings);
  }
  return options;
}

}  // namespace

void output_statistics(ProgramState& state) {
  state.set_step(Step::output_question);
  Console& console = state.console;
  ReportChannel& channel = state.report_channel;
  // Column 80 of row 25 is not touched.
  console.move_cursor(25, 1);
  channel.print_text(std::string(79, ' '));
  console.move_cursor(25, 1);
  const std::string output_reply =
      console.prompt_line("Do you want to output the statistics", /*stay_on_line=*/true);
  // Just the single letter counts as a yes: "Yes" or an empty reply ends here with the channel
  // untouched.
  if (output_reply != "Y" && output_reply != "y") {
    state.set_step(Step::output_end);
    return;
  }

  // The routing line stays on the screen while the output runs.
  const std::string& hardcopy_spec = state.config.hardcopy_spec;
  console.move_cursor(25, 1);
  channel.print_text("Statistical data being routed to ");
  channel.print_text(hardcopy_spec);
  channel.print_text(std::string(10, ' '));

  state.set_step(Step::hardcopy_open);
  state.hardcopy_flag = true;
  // The routing line went through this same channel, so it has to be printed before the switch.
  channel.close();
  channel.open(hardcopy_spec, hardcopy_options(state));

  write_report_header(state);
  write_stats_page_1(state);
  write_stats_page_2(state);
  write_download_pages(state);
  state.set_step(Step::output_end);
}

void write_download_pages(ProgramState& state) {
  state.set_step(Step::hardcopy_page_fill);
  for (int line = 0; line < blank_lines_after_report; ++line) write_line(state, " ");

  state.set_step(Step::hardcopy_list);
  const DownloadTable& table = state.downloads;
  int list_position = 0;
  // The list ends by the return inside, so the last page gets no closing blanks. With 57 files the
  // first page is full, and a second one follows with its heading alone; with none there is one
  // heading.
  for (;;) {
    write_list_page_header(state);
    for (int entry = 0; entry < entries_per_list_page; ++entry) {
      ++list_position;
      // Positions in the table count from 1.
      if (list_position > table.distinct_files) return;
      const std::string& name = table.download_names[list_position];
      state.report_channel.print_text(name);
      // A name must not exceed 12 characters, or this unsigned difference wraps round to a huge
      // count. download_file_name cuts names to that length.
      state.report_channel.print_text(std::string(name_width - name.size(), ' '));
      write_line(state, apply_template("     ###,###", table.download_counts[list_position]));
    }
    for (int line = 0; line < blank_lines_after_full_page; ++line) write_line(state, " ");
  }
}

}  // namespace lwt
