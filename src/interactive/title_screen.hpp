#pragma once
// The title screen shown while the CALLERS file is scanned backwards: the title box, the status
// label on row 25, and the number of every record read after it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interactive/program_state.hpp"
#include "interactive/progress_text.hpp"

namespace lwt {

// Step 200: the title box on the title background.
void draw_title_screen(ProgramState& state);
// Step 300: the status label the record numbers follow, and the CALLERS file opened afresh.
void write_status_label(ProgramState& state);

// The title screen's record number at row 25, column 62, as a number printed by itself. Whole
// record numbers of any size, so a log past 32767 records shows its real numbers.
//
// The number before stands at the same place, in the same colours, with the cursor after it,
// and nothing else is printed in between. On the screen, a number of the same length that
// shares the front of its text is printed by rewriting only the characters that changed
// (mostly the last digit): the screen and the cursor end as if the whole text were printed.
class TitleScreenProgress {
 public:
  static constexpr int progress_row = 25;
  static constexpr int progress_column = 62;
  // A text of this length or shorter ends before column 80: it is printed on the row as it is.
  static constexpr std::size_t progress_fits = Screen::columns - progress_column;

  explicit TitleScreenProgress(ProgramState& state) : state_(state) {}

  // Step 400: the colours of the record number.
  void on_begin() {
    state_.console.set_colours(state_.colours.progress_colour, state_.colours.title_background);
  }

  [[gnu::always_inline]] void on_record(std::int64_t record_number) {
    const std::string_view text = progress_.text_of(record_number);
    const std::size_t unchanged = progress_.unchanged_front();
    if (unchanged != 0 && text.size() <= progress_fits && state_.report_channel.on_screen()) {
      state_.console.overwrite_before_cursor(text.substr(unchanged));
    } else {
      state_.console.move_cursor(progress_row, progress_column);
      state_.report_channel.print_text(text);
    }
    state_.console.present_at_bounded_rate();
  }

  // The last number is always shown.
  void on_end() { state_.console.present(); }

 private:
  ProgramState& state_;
  ProgressText progress_;
};

// Reads every record once, last to first, shows each record number at row 25, column 62, and
// hands activity lines and logon pairs to their classification.
void scan_callers_file(ProgramState& state);

}  // namespace lwt
