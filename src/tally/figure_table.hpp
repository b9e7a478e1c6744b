#pragma once
// The one table of a log's figures: a row for every counter the reports show, in the order of
// the machine formats (the JSON keys, the CSV columns), with where the board's report prints it
// (its group, its line there, the line's template). The renderers iterate it for their keys,
// labels and order, and adding tallies iterates it for the counters that add; a new counter is
// a new row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tally/tally.hpp"

namespace lwt {

// The report's three groups of figure lines.
enum class ReportGroup { communications, file_section, system_control };

// A figure that is no counter of the statistics: made from the download table or from others.
enum class MadeFigure { none, distinct_files, user_calls, all_calls };

struct FigureRow {
  std::string_view key;  // the JSON and CSV name
  // The counter of the statistics; none for a made figure, which does not add.
  std::int64_t CallerStatistics::*counter;
  MadeFigure made;
  ReportGroup group;
  std::size_t line;  // the figure's place in its group, from 0
  // The report's line: its label and the numeric template of its figure, 52 characters (the
  // operator pages 53).
  std::string_view report_line;
};

inline constexpr std::size_t communications_lines = 8;
inline constexpr std::size_t file_section_lines = 9;
inline constexpr std::size_t system_control_lines = 9;

namespace figure_rows {
using S = CallerStatistics;
using G = ReportGroup;
using M = MadeFigure;
// clang-format off
inline constexpr std::array<FigureRow, 26> rows = {{
    {"files_downloaded", &S::files_downloaded, M::none, G::file_section, 0,
     "Total number of files downloaded             ###,###"},
    {"downloads_xmodem", &S::downloads_xmodem, M::none, G::file_section, 2,
     "Total files downloaded using XMODEM          ###,###"},
    {"downloads_ascii", &S::downloads_ascii, M::none, G::file_section, 3,
     "Total files downloaded using ASCII           ###,###"},
    {"download_aborts", &S::download_aborts, M::none, G::file_section, 7,
     "Total number of download aborts              ###,###"},
    {"files_uploaded", &S::files_uploaded, M::none, G::file_section, 4,
     "Total number of files uploaded               ###,###"},
    {"uploads_xmodem", &S::uploads_xmodem, M::none, G::file_section, 5,
     "Total files uploaded using XMODEM            ###,###"},
    {"uploads_ascii", &S::uploads_ascii, M::none, G::file_section, 6,
     "Total files uploaded using ASCII             ###,###"},
    {"upload_aborts", &S::upload_aborts, M::none, G::file_section, 8,
     "Total number of upload aborts                ###,###"},
    {"calls_switched_450", &S::calls_switched_450, M::none, G::communications, 3,
     "Total user calls switched to 450 baud         ##,###"},
    {"security_limit_changes", &S::security_limit_changes, M::none, G::system_control, 1,
     "Total number of security/time limit changes   ##,###"},
    {"operator_pages", &S::operator_pages, M::none, G::system_control, 8,
     "Total number of system operator pages         ##,### "},
    {"security_violations", &S::security_violations, M::none, G::system_control, 2,
     "Total number of security violations           ##,###"},
    {"users_locked_out", &S::users_locked_out, M::none, G::system_control, 0,
     "Total users locked out                        ##,###"},
    {"exits_to_dos", &S::exits_to_dos, M::none, G::system_control, 7,
     "Total exits to DOS                            ##,###"},
    {"locked_out_attempts", &S::locked_out_attempts, M::none, G::system_control, 4,
     "Total locked out user attempts                ##,###"},
    {"password_failures", &S::password_failures, M::none, G::system_control, 5,
     "Total password attempt failures               ##,###"},
    {"password_changes", &S::password_changes, M::none, G::system_control, 6,
     "Total password changes                        ##,###"},
    {"sysop_sessions", &S::sysop_sessions, M::none, G::communications, 0,
     "Total remote master SYSOP sessions            ##,###"},
    {"logons_denied", &S::logons_denied, M::none, G::system_control, 3,
     "Total logons denied                           ##,###"},
    {"calls_1200_baud", &S::calls_1200_baud, M::none, G::communications, 1,
     "Total user calls at 1200 baud                 ##,###"},
    {"calls_300_baud", &S::calls_300_baud, M::none, G::communications, 2,
     "Total user calls at  300 baud                 ##,###"},
    {"calls_8_data_bits", &S::calls_8_data_bits, M::none, G::communications, 4,
     "Total user calls at 8 data bits               ##,###"},
    {"calls_7_data_bits", &S::calls_7_data_bits, M::none, G::communications, 5,
     "Total user calls at 7 data bits               ##,###"},
    {"distinct_files", nullptr, M::distinct_files, G::file_section, 1,
     "Total number of different files downloaded   ###,###"},
    // The board's own: calls at 1200 and 300 baud only, and those and the sysop's sessions.
    {"user_calls", nullptr, M::user_calls, G::communications, 6,
     "Total user calls during period                ##,###"},
    {"all_calls", nullptr, M::all_calls, G::communications, 7,
     "Total calls during period                     ##,###"},
}};
// clang-format on
}  // namespace figure_rows

inline constexpr const std::array<FigureRow, 26>& figure_table = figure_rows::rows;

// A row's figure of a tally.
inline std::int64_t figure_value(const FigureRow& row, const Tally& tally) {
  const CallerStatistics& s = tally.statistics;
  const std::int64_t user_calls = s.calls_1200_baud + s.calls_300_baud;
  switch (row.made) {
    case MadeFigure::none:
      return s.*row.counter;
    case MadeFigure::distinct_files:
      return tally.downloads.distinct_files;
    case MadeFigure::user_calls:
      return user_calls;
    case MadeFigure::all_calls:
      return user_calls + s.sysop_sessions;
  }
  return 0;
}

// The rows of a report group in the order of its lines.
template <std::size_t N>
consteval std::array<const FigureRow*, N> report_group_rows(ReportGroup group) {
  // By places in the table, not by pointers: an address is compared with none only at run time
  // under the sanitizers.
  std::array<std::size_t, N> place{};
  std::array<bool, N> filled{};
  for (std::size_t k = 0; k < figure_table.size(); ++k) {
    if (figure_table[k].group != group) continue;
    place.at(figure_table[k].line) = k;
    filled.at(figure_table[k].line) = true;
  }
  for (const bool line_filled : filled) {
    if (!line_filled) throw "a line of the group has no figure";
  }
  std::array<const FigureRow*, N> lines{};
  for (std::size_t k = 0; k < N; ++k) lines[k] = &figure_table[place[k]];
  return lines;
}
inline constexpr auto communications_rows =
    report_group_rows<communications_lines>(ReportGroup::communications);
inline constexpr auto file_section_rows =
    report_group_rows<file_section_lines>(ReportGroup::file_section);
inline constexpr auto system_control_rows =
    report_group_rows<system_control_lines>(ReportGroup::system_control);

// The row of a key; a key not in the table does not compile where it is constant.
consteval const FigureRow& figure_row(std::string_view key) {
  for (const FigureRow& row : figure_table) {
    if (row.key == key) return row;
  }
  throw "no figure of that key";
}

}  // namespace lwt
