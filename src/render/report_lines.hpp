#pragma once
// The figure lines of the report, shared by the screen's statistics pages and by paper: each a
// numeric template and the count it shows.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tally/tally.hpp"

namespace lwt::report_lines {

struct FigureLine {
  std::string_view numeric_template;
  std::int64_t value;
};

inline constexpr std::string_view communications_heading = "Communications Statistics:";
// The trailing blanks cover what page 2 leaves on row 13 of the screen.
inline constexpr std::string_view file_section_heading =
    "File Section Statistics:                            ";
inline constexpr std::string_view system_control_heading = "System Control Statistics:";
inline constexpr std::string_view utilisation_label =
    "Total system utilization time  (HHH:MM)       ";
inline constexpr std::string_view elapsed_label = "Total elapsed time  (HHH:MM)                  ";
inline constexpr std::string_view percentage_template =
    "Percentage of utilization                        ##%";

// Rows 4 to 11 of page 1.
std::array<FigureLine, 8> communications(const Tally& tally);
// Rows 14 to 22 of page 1.
std::array<FigureLine, 9> file_section(const Tally& tally);
// Rows 4 to 12 of page 2.
std::array<FigureLine, 9> system_control(const Tally& tally);

std::string figure_text(const FigureLine& line);
// The first six characters of a duration text: hours and the tens of minutes when the hours
// have four digits.
std::string_view first_six(const std::string& duration);
// The hours and minutes of a duration text whatever the hours' width ("3306:08" where the
// board's six characters are "3306:0"), the seconds dropped as the board drops them.
std::string_view hours_and_minutes(const std::string& duration);
// The percentage line: the ratio times 100 as a single-precision product.
std::string percentage_text(const ReportTotals& totals);

}  // namespace lwt::report_lines
