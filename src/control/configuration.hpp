#pragma once
// CONFIG.LWT: the three items, and the colour scheme that the first one chooses.

#include <string>

namespace lwt {

inline constexpr const char* configuration_file_name = "CONFIG.LWT";

struct ConfigRecord {
  std::string screen_mode;
  std::string callers_file_name;
  std::string hardcopy_spec;
};

// Colour numbers of the 16-colour palette, by role.
struct ColourScheme {
  int report_background = 1;
  int title_background = 0;
  int title_box_colour = 9;
  int title_foreground = 12;
  int report_text_colour = 7;
  int status_line_colour = 14;
  int progress_colour = 15;
  int heading_colour = 6;
};

}  // namespace lwt
