#include "interactive/output_question.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "interactive/configuration.hpp"
#include "interactive/program_state.hpp"
#include "io/output.hpp"
#include "io/posix_file.hpp"
#include "render/hardcopy.hpp"

namespace lwt {

namespace {

// The hardcopy destination as the report text is written to it. Its section headings are
// written while the console's foreground is the heading colour, as on the screen, so that a
// failure in the middle of a heading leaves the colours the error message is shown in as they
// were.
class HardcopyLines final : public LineSink {
 public:
  explicit HardcopyLines(ProgramState& state) : state_(state) {}

  void text(std::string_view bytes) override { state_.report_channel.print_text(bytes); }
  void line_end() override { state_.report_channel.print_line_end(); }
  void heading_begins() override { set_foreground(state_.colours.heading_colour); }
  void heading_ends() override { set_foreground(state_.colours.report_text_colour); }

 private:
  void set_foreground(int colour) {
    state_.console.set_colours(colour, state_.colours.report_background,
                               state_.colours.report_background);
  }

  ProgramState& state_;
};

// The hardcopy never goes over the CALLERS file or CONFIG.LWT, whatever name or link leads
// there; a file takes the old one's place only once the whole hardcopy is in it.
OutputOptions hardcopy_options(const ProgramState& state) {
  OutputOptions options;
  options.file_writing = FileWriting::replaced_when_complete;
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
  // A report on a log named on the command line, with no destination from CONFIG.LWT or the
  // command line, has nowhere to write: nothing is asked.
  if (!state.hardcopy_wanted) {
    state.set_step(Step::output_end);
    return;
  }
  Console& console = state.console;
  ReportChannel& channel = state.report_channel;
  // Column 80 of row 25 is not touched.
  console.move_cursor(25, 1);
  channel.print_text(std::string(79, ' '));
  console.move_cursor(25, 1);
  const std::string output_reply =
      console.prompt_line("Do you want to output the statistics", /*stay_on_line=*/true);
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
  // Shown while the destination is opened and written: a FIFO waits for its reader, a spooler or
  // a serial port may take its time.
  console.present();

  state.set_step(Step::hardcopy_open);
  state.hardcopy_flag = true;
  channel.close();
  channel.open(hardcopy_spec, hardcopy_options(state));

  HardcopyLines lines(state);
  write_hardcopy(state.tally, state.totals, lines, state.trace);
  state.set_step(Step::output_end);
}

}  // namespace lwt
