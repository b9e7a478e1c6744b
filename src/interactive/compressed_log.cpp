#include "interactive/compressed_log.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/cp437.hpp"
#include "interactive/program.hpp"
#include "io/archive_records.hpp"
#include "io/log_inputs.hpp"
#include "io/memory_records.hpp"

namespace lwt {

namespace {

constexpr int notice_row = 25;
constexpr int notice_column = 13;
// To column 79: a text that reached column 80 of the last row would scroll the screen.
constexpr std::size_t notice_width = 67;

constexpr std::string_view status_label = "Reading CALLERS file backwards, current record # ";
constexpr std::string_view usage_line = "Usage: logwatchtally [OPTION]... [LOG]...";
constexpr std::string_view try_help = "Try 'logwatchtally --help' for more information.";

// Row 25 from the status label's column on, in the colours in force (the status label's).
void show_on_row_25(ProgramState& state, std::string text) {
  text.resize(notice_width, ' ');
  state.console.move_cursor(notice_row, notice_column);
  state.report_channel.print_text(text);
}

std::string expanding_text(std::uint64_t bytes) {
  return "Expanding the compressed CALLERS file, " + std::to_string(bytes >> 20) + " MiB so far";
}

// Ends the program with the lines for standard error (UTF-8 names, kept as the glyphs of code
// page 437 as every error line is).
[[noreturn]] void end_with(ProgramState& state, int status, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) state.error_lines.push_back(utf8_to_cp437(line));
  close_all_files(state);
  state.console.present();
  throw ProgramEnd(status);
}

std::string said(const std::string& name, const std::string& reason) {
  return "logwatchtally: " + escape_controls(name) + ": " + escape_controls(reason);
}

}  // namespace

void expand_compressed_log(ProgramState& state) {
  if (!is_compressed_or_archive(state.callers_file.head(Expansion::head_length))) return;
  show_on_row_25(state, expanding_text(0));
  state.console.present();

  InputSettings settings;
  settings.member_glob = std::string(default_member_glob);
  settings.signals = state.signals;
  settings.on_expanding = [&state](std::uint64_t bytes) {
    // Told every 16 MiB, some 60 times a second at most: each is shown.
    show_on_row_25(state, expanding_text(bytes));
    state.console.present();
  };
  LogInputs inputs({state.config.callers_file_name}, settings);
  std::optional<LogItem> chosen;
  std::vector<std::string> matching;  // the names of the logs it gives
  std::vector<std::string> failures;  // what could not be read, said as a batch run says it
  bool no_member = false;
  while (std::optional<LogItem> item = inputs.next()) {
    if (item->failed()) {
      no_member = no_member || item->failure.rfind("no member matching ", 0) == 0;
      failures.push_back(said(item->name, item->failure));
      continue;
    }
    matching.push_back(item->name);
    // Only the first is kept: the others are counted, not held.
    if (!chosen) chosen = std::move(item);
  }
  if (matching.size() > 1) {
    std::string names;
    for (const std::string& name : matching)
      names += (names.empty() ? "" : ", ") + escape_controls(name);
    end_with(state, 2,
             {said(decode_name(state.config.callers_file_name),
                   std::to_string(matching.size()) + " members match " +
                       std::string(default_member_glob) + ", and the report reads one: " + names),
              std::string(usage_line), std::string(try_help)});
  }
  if (matching.empty() && no_member && failures.size() == 1) {
    end_with(state, 2, {failures.front(), std::string(usage_line), std::string(try_help)});
  }
  if (!failures.empty() || !chosen) end_with(state, 1, failures);
  state.expanded_log = chosen->open();
  show_on_row_25(state, std::string(status_label));
}

}  // namespace lwt
