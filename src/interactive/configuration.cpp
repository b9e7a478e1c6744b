/*
 * Reads three items from CONFIG.LWT into the shared program state, then turns the first, the
 * screen mode, into the colour numbers kept in state.colours. The read must come before the
 * choice, since the choice looks at the stored mode.
 */
#include "interactive/configuration.hpp"

#include <cstdlib>

#include "interactive/program_state.hpp"
#include "io/items.hpp"
#include "io/record_file.hpp"
#include "io/sequential_input.hpp"

namespace lwt {

void read_configuration(ProgramState& state) {
  // Set before the open: start-up runs the first-run dialogue only when a file-not-found error
  // arrives with this step in force.
  state.set_step(Step::read_configuration);
  SequentialInput input = SequentialInput::open(configuration_file_name);
  std::vector<std::string> items = read_items(input, 3);
  input.close();
  state.config.screen_mode = std::move(items[0]);
  state.config.callers_file_name = std::move(items[1]);
  state.config.hardcopy_spec = std::move(items[2]);
}

ColourScheme monochrome_scheme() {
  // All eight fields are named, since one left out would take its colour default from the struct.
  return ColourScheme{.report_background = 0,
                      .title_background = 0,
                      .title_box_colour = 15,
                      .title_foreground = 15,
                      .report_text_colour = 7,
                      .status_line_colour = 15,
                      .progress_colour = 7,
                      .heading_colour = 15};
}

ColourScheme colour_scheme() {
  return ColourScheme{};
}

bool no_colour_requested() {
  // The common convention: NO_COLOR present and not empty asks for no colour.
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

void choose_colour_scheme(ProgramState& state) {
  const std::string& mode = state.config.screen_mode;
  if (mode == "M" || mode == "m" || no_colour_requested()) {
    state.colours = monochrome_scheme();
    return;
  }
  state.set_step(Step::colour_values);
  state.colours = colour_scheme();
}

}  // namespace lwt
