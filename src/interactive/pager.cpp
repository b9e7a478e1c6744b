/*
 * Draws a frame beside the statistics, pages through the download table 17 entries at a time and
 * reacts to keys until Esc. A paging key sets summary_index to the entry before the wanted page;
 * draw_summary_page advances it and records in summary_last_shown and summary_row where the page
 * stopped. PgDn and PgUp work from those values, so drawing and key arithmetic must change
 * together.
 */
#include "interactive/pager.hpp"

#include <string>
#include <string_view>

#include "base/number_format.hpp"
#include "interactive/output_question.hpp"
#include "interactive/program_state.hpp"
#include "interactive/stats_pages.hpp"
#include "terminal/box_drawing.hpp"
#include "terminal/terminal.hpp"

namespace lwt {

namespace {

constexpr std::string_view key_help_line =
    "F1=Page Stats  Esc=END/Print  Home=Top  End=Bottom  PgUp=Prev Pg  PgDn=Next Pg";
// Written from column 1 of row 25, the text ends at column 78, clear of the row's last column.
static_assert(key_help_line.size() == 78);

constexpr int first_entry_row = 6;
constexpr int last_entry_row = 22;
constexpr int entries_per_page = last_entry_row - first_entry_row + 1;  // 17
constexpr int entry_column = 56;
constexpr int name_width = 12;

void set_foreground(ProgramState& state, int colour) {
  state.console.set_colours(colour, state.colours.report_background,
                            state.colours.report_background);
}

void write_at(ProgramState& state, int row, int column, std::string_view text) {
  state.console.move_cursor(row, column);
  state.report_channel.print_text(text);
}

// F1 and ";": the other statistics page. Page 1 brings the frame back with it.
void switch_stats_page(ProgramState& state) {
  if (state.pager.stats_page != 1) {
    write_stats_page_1(state);
    draw_pager_frame(state);
  } else {
    write_stats_page_2(state);
  }
}

}  // namespace

void draw_pager_frame(ProgramState& state) {
  state.set_step(Step::pager_frame);
  const ColourScheme& colours = state.colours;
  set_foreground(state, colours.status_line_colour);
  write_at(state, 25, 1, key_help_line);
  set_foreground(state, colours.report_text_colour);

  const std::string vertical(1, box::vertical);
  for (int row = 3; row <= 23; ++row) write_at(state, row, 54, vertical);
  write_at(state, 24, 54, std::string(1, box::up_tee));

  state.console.move_cursor(3, 60);
  set_foreground(state, colours.heading_colour);
  state.report_channel.print_text("DOWNLOAD SUMMARY");
  write_at(state, 4, 58, "File         D/L Count");
  set_foreground(state, colours.report_text_colour);

  // Always back to the start, also when the entries on the screen stay as they are.
  state.pager.summary_index = 0;
  // Pending stays true until a page fills all 17 rows, so a table of 16 entries is drawn again
  // with each frame, while a longer one is left as it stands.
  if (state.pager.summary_pending) draw_summary_page(state);
}

void draw_summary_page(ProgramState& state) {
  state.set_step(Step::summary_page);
  PagerState& pager = state.pager;
  const DownloadTable& table = state.tally.downloads;
  for (int row = first_entry_row; row <= last_entry_row; ++row) {
    ++pager.summary_index;
    // With 20 entries the second page stops here at index 21 and row 9; that 21 later makes PgDn
    // do nothing.
    if (pager.summary_index > table.distinct_files) {
      state.set_step(Step::summary_blank_rows);
      pager.summary_row = row;
      const std::string blanks(25, ' ');
      for (int blank_row = row; blank_row <= last_entry_row; ++blank_row) {
        write_at(state, blank_row, entry_column, blanks);
      }
      return;
    }
    pager.summary_last_shown = pager.summary_index;
    const std::string& name = table.download_names[pager.summary_index];
    write_at(state, row, entry_column, name);
    // A name may have at most 12 characters: the subtraction is unsigned, so a longer one would
    // ask for a huge count of blanks.
    state.report_channel.print_text(std::string(name_width - name.size(), ' '));
    state.report_channel.print_text(
        apply_template("     ###,###", table.download_counts[pager.summary_index]));
  }
  pager.summary_row = 23;
  pager.summary_pending = false;
}

void run_pager(ProgramState& state) {
  draw_pager_frame(state);
  PagerState& pager = state.pager;
  const int distinct_files = state.tally.downloads.distinct_files;
  for (;;) {
    state.set_step(Step::key_loop);
    const std::string key_text = state.console.wait_key();
    if (key_text == key::escape) {
      // On a yes this moves report_channel from the screen to the hardcopy, so the loop must end
      // here without drawing again.
      output_statistics(state);
      return;
    }
    if (key_text == ";") {
      switch_stats_page(state);
      continue;
    }
    // Only the second character of a two-character key text is looked at: the scan code.
    if (key_text.size() != 2) continue;
    switch (key_text[1]) {
      case ';':  // F1
        switch_stats_page(state);
        break;
      case 'Q':  // PgDn
        state.set_step(Step::summary_next_page);
        if (pager.summary_index < distinct_files) {
          // Counts from the last entry shown, because a redrawn frame resets summary_index to 0
          // while a later page may still be on the screen.
          pager.summary_index = pager.summary_last_shown;
          draw_summary_page(state);
        }
        break;
      case 'I':  // PgUp
        state.set_step(Step::summary_previous_page);
        // With 40 entries the third page ends at entry 40 and row 12, so PgUp gives 40 - 12 - 11 =
        // 17 and draws 18 to 34.
        if (pager.summary_index > entries_per_page) {
          // After a full page (row 23) or a short one alike: 17 entries before the first shown.
          pager.summary_index = pager.summary_last_shown - pager.summary_row - 11;
          if (pager.summary_index < 0) pager.summary_index = 0;
          draw_summary_page(state);
        }
        break;
      case 'G':  // Home
        state.set_step(Step::summary_first_page);
        pager.summary_index = 0;
        draw_summary_page(state);
        break;
      case 'O':  // End: for a table whose size is a multiple of 17 an empty page follows
        state.set_step(Step::summary_last_page);
        // 40 entries give 17 * 2 = 34, so the page begins at entry 35; fewer than 17 give 0, the
        // first page.
        pager.summary_index = entries_per_page * (distinct_files / entries_per_page);
        draw_summary_page(state);
        break;
      default:
        break;
    }
  }
}

}  // namespace lwt
