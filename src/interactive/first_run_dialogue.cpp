#include "interactive/first_run_dialogue.hpp"

#include <string>

#include "interactive/configuration.hpp"
#include "interactive/program.hpp"
#include "interactive/program_state.hpp"
#include "io/items.hpp"
#include "io/output.hpp"
#include "io/record_file.hpp"

namespace lwt {
namespace {

bool is_mode_reply(const std::string& reply) {
  return reply == "C" || reply == "M" || reply == "m" || reply == "c" || reply == "e" ||
         reply == "E";
}

// CONFIG.LWT holds its items in double quotes without escapes, so a reply holding a double
// quote would not read back as it was typed.
bool storable(const std::string& reply) {
  return reply.find('"') == std::string::npos;
}

void refuse_reply(ProgramState& state) {
  state.console.print_text("Invalid reply, retry");
  state.console.print_line_end();
}

}  // namespace

void first_run_dialogue(ProgramState& state) {
  Console& console = state.console;

  state.set_step(Step::dialogue_begin);
  console.clear_screen();
  state.report_channel.print_text(
      "LOGWATCHTALLY configuration file not found, one will be created");
  state.report_channel.print_line_end();

  state.set_step(Step::ask_screen_mode);
  std::string mode_reply;
  for (;;) {
    mode_reply = console.prompt_line("Do you want <C>olor or <M>onochrome or <E>xit program");
    if (is_mode_reply(mode_reply)) break;
    state.report_channel.print_text("Reply M,C or E.");
    state.report_channel.print_line_end();
  }
  if (mode_reply == "E" || mode_reply == "e") end_program(state, 0);

  state.set_step(Step::ask_callers_file);
  std::string callers_reply;
  for (;;) {
    callers_reply = console.prompt_line("Enter the full name of your callers file");
    if (storable(callers_reply)) break;
    refuse_reply(state);
  }

  state.set_step(Step::ask_hardcopy_spec);
  std::string hardcopy_reply;
  for (;;) {
    hardcopy_reply =
        console.prompt_line("Enter file spec for hardcopy output, i.e., file name or device id");
    if (hardcopy_reply.size() >= 2 && storable(hardcopy_reply)) break;
    refuse_reply(state);
  }

  write_file_in_place(configuration_file_name,
                      items_line({mode_reply, callers_reply, hardcopy_reply}));
}

}  // namespace lwt
