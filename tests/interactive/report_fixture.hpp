#pragma once
// A program state for the report's tests: a scripted terminal, the console in front of it, the
// report channel on the screen, statistics and download table filled by hand, and readable
// golden files for whole screens and for hardcopy bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "interactive/configuration.hpp"
#include "terminal/console.hpp"
#include "interactive/program_state.hpp"
#include "terminal/screen.hpp"
#include "terminal/scripted_terminal.hpp"
#include "interactive/stats_pages.hpp"
#include "tally/totals.hpp"
#include "support/screen_helpers.hpp"

namespace lwt::test {

// Remembers the screen as it was presented each time the program waited for a key.
class RecordingTerminal : public ScriptedTerminal {
 public:
  std::string read_key(bool wait) override {
    if (wait) {
      screens_at_wait.push_back(last_screen());
    } else {
      ++polls;
    }
    return ScriptedTerminal::read_key(wait);
  }
  std::vector<Screen> screens_at_wait;
  int polls = 0;  // reads that did not wait
};

// The glyphs of columns first to last of a row, as UTF-8.
inline std::string cells_text(const Screen& screen, int row, int first, int last) {
  return text_at(screen, row, first, last - first + 1);
}

struct ReportFixture {
  explicit ReportFixture(bool monochrome = false) {
    state.colours = monochrome ? monochrome_scheme() : colour_scheme();
    state.report_channel.open("SCRN:");
    state.pager.summary_pending = true;
    fill_statistics();
  }

  // Distinct figures in every counter, so that a figure on a wrong line shows.
  void fill_statistics() {
    CallerStatistics& s = state.tally.statistics;
    s.sysop_sessions = 3;
    s.calls_1200_baud = 1234;
    s.calls_300_baud = 56;
    s.calls_switched_450 = 7;
    s.calls_8_data_bits = 1100;
    s.calls_7_data_bits = 190;
    s.files_downloaded = 2345;
    s.downloads_xmodem = 2000;
    s.downloads_ascii = 345;
    s.files_uploaded = 89;
    s.uploads_xmodem = 80;
    s.uploads_ascii = 9;
    s.download_aborts = 12;
    s.upload_aborts = 0;
    s.users_locked_out = 4;
    s.security_limit_changes = 5;
    s.security_violations = 6;
    s.logons_denied = 8;
    s.locked_out_attempts = 10;
    s.password_failures = 11;
    s.password_changes = 13;
    s.exits_to_dos = 14;
    s.operator_pages = 15;
    s.first_logon_date = "12-30-84";
    s.first_logon_time = "11:15 PM";
    s.last_logon_date = "01-02-85";
    s.last_logon_time = "02:05 PM";
    s.session_seconds = 7384;  // 2:03:04 of an elapsed 62:50
  }

  // Entries 1 to count, already in name order: FILE001.ZIP ... with counts 1, 2, ...
  // Entry 2 has a name of 12 characters and entry 3 a count of 1,234.
  void fill_downloads(int count) {
    DownloadTable& table = state.tally.downloads;
    for (int k = 1; k <= count; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "FILE%03d.ZIP", k);
      table.download_names[k] = name;
      table.download_counts[k] = static_cast<float>(k);
    }
    if (count >= 2) table.download_names[2] = "FILE002.ZIPX";
    if (count >= 3) table.download_counts[3] = 1234;
    table.distinct_files = count;
  }

  // The report phase as the driver runs it after the sort: screen reset, totals, header and
  // statistics page 1.
  void start_report() {
    Console& c = state.console;
    c.set_colours(state.colours.report_text_colour, state.colours.report_background,
                  state.colours.report_background);
    c.clear_screen();
    c.hide_key_line();
    state.totals = compute_totals(state.tally.statistics, state.trace);
    write_report_header(state);
    write_stats_page_1(state);
  }

  const Screen& screen() const { return console.screen(); }
  // The glyphs of columns first to last of a row of the console's screen, as UTF-8.
  std::string text_at(int row, int first, int last) const {
    return cells_text(screen(), row, first, last);
  }

  RecordingTerminal terminal;
  Console console{terminal};
  ProgramState state{console};
};

// The colours of a screen, one line per row: runs of columns with foreground/background.
inline std::string screen_colours(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::rows; ++row) {
    text += "row " + std::to_string(row) + ": " + colour_runs(screen, row) + "\n";
  }
  return text;
}

// Compares a text (several screens, colours, hardcopy bytes) with tests/golden/<name>. A
// missing or different file fails, and the text as it stands is written to
// <build>/golden-actual/<name> for review; the tests never write golden files themselves.
inline void expect_golden(const std::string& name, const std::string& actual) {
  const std::filesystem::path golden = std::filesystem::path(LWT_GOLDEN_DIR) / name;
  std::string expected;
  bool found = false;
  if (std::ifstream in(golden, std::ios::binary); in) {
    expected.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    found = true;
  }
  if (found && expected == actual) return;
  const std::filesystem::path actual_dir = std::filesystem::path(LWT_BINARY_DIR) / "golden-actual";
  std::error_code ignored;
  std::filesystem::create_directories(actual_dir, ignored);
  std::ofstream(actual_dir / name, std::ios::binary) << actual;
  if (!found) {
    ADD_FAILURE() << "golden file " << golden.string() << " is missing; the text is in "
                  << (actual_dir / name).string();
    return;
  }
  EXPECT_EQ(actual, expected) << "differs from " << golden.string() << " (text written to "
                              << (actual_dir / name).string() << ")";
}

}  // namespace lwt::test
