/*
 * Works out the report's totals and writes its header and two statistics pages, for the screen and
 * the hardcopy alike. compute_totals turns the scanned statistics into the figures and texts in
 * state.totals, which page 2 prints, so it has to run before that page. Text goes through the
 * report channel while cursor and colours go to the console; hardcopy_flag chooses between fixed
 * screen rows and plain consecutive lines. On the screen both pages share rows 3 to 22 left of the
 * separator, and each overwrites what the other left instead of clearing the screen.
 */
#include "report/report_text.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "control/program_state.hpp"
#include "base/date_time.hpp"
#include "base/whole_number.hpp"
#include "terminal/box_drawing.hpp"
#include "report/header_line.hpp"
#include "base/number_format.hpp"

namespace lwt {

namespace {

// Every figure line is 52 characters (the operator pages line 53), so the figures end in
// column 52 on the screen, left of the pager's separator in column 54.
constexpr std::string_view sysop_sessions_line =
    "Total remote master SYSOP sessions            ##,###";
// The # signs are the number's field, filled by apply_template; a new line must keep the field's
// end in column 52.
constexpr std::string_view calls_1200_line = "Total user calls at 1200 baud                 ##,###";
constexpr std::string_view calls_300_line = "Total user calls at  300 baud                 ##,###";
constexpr std::string_view calls_450_line = "Total user calls switched to 450 baud         ##,###";
constexpr std::string_view calls_8_bits_line =
    "Total user calls at 8 data bits               ##,###";
constexpr std::string_view calls_7_bits_line =
    "Total user calls at 7 data bits               ##,###";
constexpr std::string_view user_calls_line = "Total user calls during period                ##,###";
constexpr std::string_view all_calls_line = "Total calls during period                     ##,###";

constexpr std::string_view downloaded_line = "Total number of files downloaded             ###,###";
constexpr std::string_view different_files_line =
    "Total number of different files downloaded   ###,###";
constexpr std::string_view downloads_xmodem_line =
    "Total files downloaded using XMODEM          ###,###";
constexpr std::string_view downloads_ascii_line =
    "Total files downloaded using ASCII           ###,###";
constexpr std::string_view uploaded_line = "Total number of files uploaded               ###,###";
constexpr std::string_view uploads_xmodem_line =
    "Total files uploaded using XMODEM            ###,###";
constexpr std::string_view uploads_ascii_line =
    "Total files uploaded using ASCII             ###,###";
constexpr std::string_view download_aborts_line =
    "Total number of download aborts              ###,###";
constexpr std::string_view upload_aborts_line =
    "Total number of upload aborts                ###,###";

constexpr std::string_view locked_out_line = "Total users locked out                        ##,###";
constexpr std::string_view limit_changes_line =
    "Total number of security/time limit changes   ##,###";
constexpr std::string_view violations_line = "Total number of security violations           ##,###";
constexpr std::string_view denied_line = "Total logons denied                           ##,###";
constexpr std::string_view locked_attempts_line =
    "Total locked out user attempts                ##,###";
constexpr std::string_view password_failures_line =
    "Total password attempt failures               ##,###";
constexpr std::string_view password_changes_line =
    "Total password changes                        ##,###";
constexpr std::string_view exits_line = "Total exits to DOS                            ##,###";
// The blank after the field matters on the screen: this is the ninth figure of page 2 and lands on
// row 12, where page 1 drew a rule 53 columns wide. At 52 characters the last piece of that rule
// would stay.
constexpr std::string_view operator_pages_line =
    "Total number of system operator pages         ##,### ";

// This label and the next have no number field: their 46 characters are followed by six of a
// duration text, which again ends in column 52.
constexpr std::string_view utilisation_line = "Total system utilization time  (HHH:MM)       ";
constexpr std::string_view elapsed_line = "Total elapsed time  (HHH:MM)                  ";
constexpr std::string_view percentage_line = "Percentage of utilization                        ##%";

constexpr std::string_view file_section_heading =
    "File Section Statistics:                            ";

// These checks take samples from the groups, not every line, so a changed label between them has
// to be counted by hand.
static_assert(sysop_sessions_line.size() == 52 && all_calls_line.size() == 52);
static_assert(downloaded_line.size() == 52 && upload_aborts_line.size() == 52);
static_assert(locked_out_line.size() == 52 && operator_pages_line.size() == 53);
static_assert(utilisation_line.size() == 46 && elapsed_line.size() == 46);
static_assert(percentage_line.size() == 52 && file_section_heading.size() == 52);

constexpr int left_part_width = 53;   // the statistics pages; the pager owns column 54 on
constexpr int separator_column = 54;  // where the top rule meets the separator

// The template is a view, so its text must outlive the line; the constants above do.
struct FigureLine {
  std::string_view numeric_template;
  float value;
};

// Colour changes of the report keep background and border in the report background.
void set_foreground(ProgramState& state, int colour) {
  // The second and third arguments are background and border, both given the same colour here.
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
void write_figure_lines(ProgramState& state, std::span<const FigureLine> lines) {
  for (const FigureLine& line : lines) {
    std::string text = apply_template(line.numeric_template, line.value);
    // The flag is asked for each line, so the same table serves both outputs.
    if (!state.hardcopy_flag) text = within_template_width(line.numeric_template, std::move(text));
    write_line(state, text);
  }
}

// The figures are written straight after the heading without a cursor move, so they fill the rows
// below it: a heading on row 3 puts the first figure on row 4. The text colour is put back here
// because those lines set none themselves.
void write_heading(ProgramState& state, int row, std::string_view heading) {
  state.console.move_cursor(row, 1);
  set_foreground(state, state.colours.heading_colour);
  write_line(state, heading);
  set_foreground(state, state.colours.report_text_colour);
}

// The first six characters of a duration text: hours and the tens of minutes when the hours
// have four digits.
std::string_view first_six(const std::string& text) {
  // The result points into the caller's string and is good only while that string lives unchanged.
  // A shorter text comes back whole.
  return std::string_view(text).substr(0, 6);
}

}  // namespace

// For 7384 seconds of connect time: 123 whole minutes, which give 2 hours and a minute part of 3,
// and 4 seconds are left over.
void compute_totals(ProgramState& state) {
  const CallerStatistics& statistics = state.statistics;
  ReportTotals& totals = state.totals;

  const float whole_minutes = std::floor(statistics.session_seconds / 60.0f);
  // The parts of the connect time are whole numbers wider than 16 bits, so that 32768 minutes
  // of connect time or more (546 hours and 8 minutes) are reported rather than refused.
  const auto minutes_whole = static_cast<std::int64_t>(round_half_away(whole_minutes));
  totals.utilisation_minute_part = static_cast<float>(minutes_whole % 60);
  totals.utilisation_hours = std::floor(whole_minutes / 60.0f);
  // The remainder is rounded and may reach 60: 119.6 seconds leave 59.6 after one whole minute,
  // which rounds to 60. The % 60 below turns that into 0, so the seconds part stays under 60.
  const auto seconds_whole = static_cast<std::int64_t>(
      round_half_away(statistics.session_seconds - whole_minutes * 60.0f));
  totals.utilisation_second_part = static_cast<float>(seconds_whole % 60);

  state.set_step(Step::duration_text);
  totals.utilisation_text = duration_text(totals.utilisation_hours, totals.utilisation_minute_part,
                                          totals.utilisation_second_part);

  // The step is set anew around each helper, so that it names the work under way.
  state.set_step(Step::compute_elapsed);
  // The period runs from the first logon to the last; the length of the calls plays no part in it.
  const ElapsedTime elapsed =
      compute_elapsed(statistics.first_logon_date, statistics.last_logon_date,
                      statistics.first_logon_time, statistics.last_logon_time);
  state.set_step(Step::report_totals);
  totals.elapsed_minutes = elapsed.minutes;
  totals.elapsed_hours = elapsed.hours;
  totals.elapsed_minute_part = elapsed.minute_part;

  // Put together again from hours and minute part, so leftover seconds do not enter the ratio: 2
  // hours and 3 minutes are 123 minutes, and over a period of 1440 minutes the ratio is about
  // 0.085.
  totals.utilisation_minutes = totals.utilisation_hours * 60.0f + totals.utilisation_minute_part;
  // A period of 0 minutes (one logon line, none, or the oldest and the newest in the same
  // minute) has no utilisation to speak of: the report shows 0 rather than ending the program.
  totals.utilisation_ratio =
      totals.elapsed_minutes == 0.0f ? 0.0f : totals.utilisation_minutes / totals.elapsed_minutes;

  state.set_step(Step::duration_text);
  // The elapsed time is held in hours and minutes, hence the 0 for its seconds.
  totals.elapsed_text = duration_text(totals.elapsed_hours, totals.elapsed_minute_part, 0.0f);
  state.set_step(Step::report_totals);
}

// The hardcopy gets a blank line where the screen has its top rule.
void write_report_header(ProgramState& state) {
  state.set_step(Step::report_header);
  state.console.move_cursor(1, 1);
  write_header_line(state);

  if (state.hardcopy_flag) {
    write_line(state, " ");
    return;
  }
  state.console.move_cursor(2, 1);
  std::string top_rule(80, box::horizontal);
  // Columns count from 1 and the string from 0, so column 54 is index 53.
  top_rule[separator_column - 1] = box::down_tee;
  state.report_channel.print_text(top_rule);
}

// On the screen the eight figures take rows 4 to 11, the rule row 12, the second heading row 13
// and its nine figures rows 14 to 22. Adding a line to either table means moving the fixed rows
// here and the blanked rows in write_stats_page_2, and on the hardcopy it changes the 36 lines
// that write_download_pages counts on.
void write_stats_page_1(ProgramState& state) {
  state.set_step(Step::stats_page_1_heading);
  const CallerStatistics& s = state.statistics;
  state.pager.stats_page = 1;
  write_heading(state, 3, "Communications Statistics:");

  state.set_step(Step::stats_page_1_rest);
  // User calls are the two baud rates added up. Calls switched to 450 baud and the data bit counts
  // are not added in. With 30 calls at 1200 baud, 12 at 300 and 2 SYSOP sessions the report shows
  // 42 user calls and 44 calls in all.
  const float user_calls = s.calls_1200_baud + s.calls_300_baud;
  const std::array<FigureLine, 8> communications = {{
      {sysop_sessions_line, s.sysop_sessions},
      {calls_1200_line, s.calls_1200_baud},
      {calls_300_line, s.calls_300_baud},
      {calls_450_line, s.calls_switched_450},
      {calls_8_bits_line, s.calls_8_data_bits},
      {calls_7_bits_line, s.calls_7_data_bits},
      {user_calls_line, user_calls},
      {all_calls_line, user_calls + s.sysop_sessions},
  }};
  write_figure_lines(state, communications);

  // One line in either case, a blank in place of the rule, so the section below starts equally far
  // down.
  if (state.hardcopy_flag) {
    write_line(state, " ");
  } else {
    state.console.move_cursor(12, 1);
    write_line(state, std::string(left_part_width, box::horizontal));
  }

  // The heading's trailing blanks cover what page 2 leaves on row 13.
  write_heading(state, 13, file_section_heading);
  const std::array<FigureLine, 9> file_section = {{
      {downloaded_line, s.files_downloaded},
      {different_files_line, static_cast<float>(state.downloads.distinct_files)},
      {downloads_xmodem_line, s.downloads_xmodem},
      {downloads_ascii_line, s.downloads_ascii},
      {uploaded_line, s.files_uploaded},
      {uploads_xmodem_line, s.uploads_xmodem},
      {uploads_ascii_line, s.uploads_ascii},
      {download_aborts_line, s.download_aborts},
      {upload_aborts_line, s.upload_aborts},
  }};
  write_figure_lines(state, file_section);

  if (state.hardcopy_flag) {
    write_line(state, "  ");
    return;
  }
  // Column 80 of row 24 stays untouched.
  state.console.move_cursor(24, 1);
  state.report_channel.print_text(std::string(79, box::horizontal));
}

// Takes rows 3 to 15 on the screen: heading, nine figures, two durations and the percentage.
void write_stats_page_2(ProgramState& state) {
  state.set_step(Step::stats_page_2);
  const CallerStatistics& s = state.statistics;
  const ReportTotals& totals = state.totals;
  state.pager.stats_page = 2;
  // Just as long as page 1's heading on this row, 26 characters, so either one covers the other.
  write_heading(state, 3, "System Control Statistics:");

  const std::array<FigureLine, 9> system_control = {{
      {locked_out_line, s.users_locked_out},
      {limit_changes_line, s.security_limit_changes},
      {violations_line, s.security_violations},
      {denied_line, s.logons_denied},
      {locked_attempts_line, s.locked_out_attempts},
      {password_failures_line, s.password_failures},
      {password_changes_line, s.password_changes},
      {exits_line, s.exits_to_dos},
      {operator_pages_line, s.operator_pages},
  }};
  write_figure_lines(state, system_control);

  ReportChannel& channel = state.report_channel;
  // No line end after the label: the duration goes on in the same row.
  channel.print_text(utilisation_line);
  write_line(state, first_six(totals.utilisation_text));
  channel.print_text(elapsed_line);
  write_line(state, first_six(totals.elapsed_text));
  // The template wants a percentage, so a ratio of 0.085 is handed over as 8.5.
  write_line(state, apply_template(percentage_line, totals.utilisation_ratio * 100.0f));

  // Paper has nothing of page 1 to wipe out.
  if (state.hardcopy_flag) return;
  // Page 1 left its file section in rows 16 to 22.
  const std::string blanks(left_part_width, ' ');
  // Page 2 ends on row 15, and rows 14 and 15 are already covered by its own 52-character lines.
  for (int row = 16; row <= 22; ++row) {
    state.console.move_cursor(row, 1);
    channel.print_text(blanks);
  }
}

}  // namespace lwt
