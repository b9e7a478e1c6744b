#include "render/report_lines.hpp"

#include "base/number_format.hpp"

namespace lwt::report_lines {

namespace {

// Every figure line is 52 characters (the operator pages line 53), so the figures end in
// column 52 on the screen, left of the pager's separator in column 54.
constexpr std::string_view sysop_sessions_line =
    "Total remote master SYSOP sessions            ##,###";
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
constexpr std::string_view operator_pages_line =
    "Total number of system operator pages         ##,### ";

static_assert(sysop_sessions_line.size() == 52 && all_calls_line.size() == 52);
static_assert(downloaded_line.size() == 52 && upload_aborts_line.size() == 52);
static_assert(locked_out_line.size() == 52 && operator_pages_line.size() == 53);
static_assert(utilisation_label.size() == 46 && elapsed_label.size() == 46);
static_assert(percentage_template.size() == 52 && file_section_heading.size() == 52);

}  // namespace

std::array<FigureLine, 8> communications(const Tally& tally) {
  const CallerStatistics& s = tally.statistics;
  const std::int64_t user_calls = s.calls_1200_baud + s.calls_300_baud;
  return {{
      {sysop_sessions_line, s.sysop_sessions},
      {calls_1200_line, s.calls_1200_baud},
      {calls_300_line, s.calls_300_baud},
      {calls_450_line, s.calls_switched_450},
      {calls_8_bits_line, s.calls_8_data_bits},
      {calls_7_bits_line, s.calls_7_data_bits},
      {user_calls_line, user_calls},
      {all_calls_line, user_calls + s.sysop_sessions},
  }};
}

std::array<FigureLine, 9> file_section(const Tally& tally) {
  const CallerStatistics& s = tally.statistics;
  return {{
      {downloaded_line, s.files_downloaded},
      {different_files_line, tally.downloads.distinct_files},
      {downloads_xmodem_line, s.downloads_xmodem},
      {downloads_ascii_line, s.downloads_ascii},
      {uploaded_line, s.files_uploaded},
      {uploads_xmodem_line, s.uploads_xmodem},
      {uploads_ascii_line, s.uploads_ascii},
      {download_aborts_line, s.download_aborts},
      {upload_aborts_line, s.upload_aborts},
  }};
}

std::array<FigureLine, 9> system_control(const Tally& tally) {
  const CallerStatistics& s = tally.statistics;
  return {{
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
}

std::string figure_text(const FigureLine& line) {
  return apply_template(line.numeric_template, line.value);
}

std::string_view first_six(const std::string& duration) {
  return std::string_view(duration).substr(0, 6);
}

std::string_view hours_and_minutes(const std::string& duration) {
  return std::string_view(duration).substr(0, duration.rfind(':'));
}

std::string percentage_text(const ReportTotals& totals) {
  return apply_template(percentage_template, totals.utilisation_ratio * 100.0f);
}

}  // namespace lwt::report_lines
