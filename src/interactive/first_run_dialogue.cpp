#include "interactive/first_run_dialogue.hpp"

#include <string>
#include <string_view>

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

void refuse_reply(ProgramState& state, std::string_view message = "Invalid reply, retry") {
  state.console.print_text(message);
  state.console.print_line_end();
}

// A file name as typed, in the locale's encoding (the bytes of the name on the system), asked
// again until CONFIG.LWT can hold it and read it back: longest in bytes, shortest in
// characters.
std::string ask_file_name(ProgramState& state, std::string_view question, std::size_t longest,
                          std::size_t shortest) {
  const std::string too_long = "Reply longer than " + std::to_string(longest) + " bytes, retry";
  for (;;) {
    const TypedItem reply = state.console.prompt_item(question);
    if (!reply.as_typed) {
      refuse_reply(state, "Reply holds a character the locale cannot encode, retry");
    } else if (reply.as_typed->size() > longest) {
      refuse_reply(state, too_long);
    } else if (reply.shown.size() < shortest || !storable(*reply.as_typed)) {
      refuse_reply(state);
    } else {
      return *reply.as_typed;
    }
  }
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
  const std::string callers_reply = ask_file_name(state, "Enter the full name of your callers file",
                                                  longest_quoted_text, /*shortest=*/0);

  state.set_step(Step::ask_hardcopy_spec);
  const std::string hardcopy_reply =
      ask_file_name(state, "Enter file spec for hardcopy output, i.e., file name or device id",
                    longest_last_quoted_text, /*shortest=*/2);

  write_file_in_place(configuration_file_name,
                      items_line({mode_reply, callers_reply, hardcopy_reply}));
}

}  // namespace lwt
