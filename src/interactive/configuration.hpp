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

struct ProgramState;

ColourScheme monochrome_scheme();
ColourScheme colour_scheme();

// Step 20: CONFIG.LWT's three items into state.config. A missing file raises 53, fewer than
// three items 62.
void read_configuration(ProgramState& state);
// Steps 20 and 150: "M" or "m" (whole text) choose the monochrome scheme, so does NO_COLOR in
// the environment; anything else the colour scheme.
void choose_colour_scheme(ProgramState& state);

}  // namespace lwt
