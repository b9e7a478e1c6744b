#include "scan/callers_scan.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "control/program_state.hpp"
#include "tally/activity_line.hpp"
#include "tally/logon_line.hpp"
#include "scan/progress_text.hpp"

namespace lwt {
namespace {

bool is_activity_line(std::string_view record) {
  return record[0] == ' ' && record[1] == ' ' && record[2] == ' ';
}

bool is_empty_record(std::string_view record) {
  return record[4] == '\0' && record[5] == '\0' && record[6] == '\0';
}

constexpr int progress_row = 25;
constexpr int progress_column = 62;
// A text of this length or shorter ends before column 80: it is printed on the row as it is.
constexpr std::size_t progress_fits = Screen::columns - progress_column;

// The record number at row 25, column 62 as a number printed by itself. Whole record numbers
// of any size, so a log past 32767 records shows its real numbers.
//
// The number before stands at the same place, in the same colours, with the cursor after it,
// and nothing else is printed in between. On the screen, a number of the same length that
// shares the front of its text is printed by rewriting only the characters that changed
// (mostly the last digit): the screen and the cursor end as if the whole text were printed.
[[gnu::always_inline]] inline void show_progress(ProgramState& state, ProgressText& progress,
                                                 std::int64_t record_number) {
  const std::string_view text = progress.text_of(record_number);
  const std::size_t unchanged = progress.unchanged_front();
  if (unchanged != 0 && text.size() <= progress_fits && state.report_channel.on_screen()) {
    state.console.overwrite_before_cursor(text.substr(unchanged));
  } else {
    state.console.move_cursor(progress_row, progress_column);
    state.report_channel.print_text(text);
  }
  state.console.present_at_bounded_rate();
}

// The record or logon pair handled last, held in a buffer of the scan's own and written into
// current_line (which the error message prints) when the scan leaves it: at its end, or when an
// error or the download table overflow ends it. A string assignment for every record would cost
// more than the rest of the loop's own work.
class HeldLine {
 public:
  explicit HeldLine(std::string& current_line) : current_line_(current_line) {
    // So that the copy on the way out takes no memory while an exception unwinds.
    current_line_.reserve(bytes_.size());
  }
  HeldLine(const HeldLine&) = delete;
  HeldLine& operator=(const HeldLine&) = delete;
  // Before the first read current_line stays as it was.
  ~HeldLine() {
    if (length_ != 0) current_line_.assign(bytes_.data(), length_);
  }

  void hold_record(std::string_view record) {
    std::memcpy(bytes_.data(), record.data(), RecordFile::record_length);
    length_ = RecordFile::record_length;
  }
  // The earlier record goes in front of the logon half held.
  void hold_logon_pair(std::string_view first_half) {
    std::memcpy(bytes_.data() + RecordFile::record_length, bytes_.data(),
                RecordFile::record_length);
    std::memcpy(bytes_.data(), first_half.data(), RecordFile::record_length);
    length_ = 2 * RecordFile::record_length;
  }
  std::string_view text() const { return {bytes_.data(), length_}; }

 private:
  std::string& current_line_;
  std::array<char, 2 * RecordFile::record_length> bytes_{};
  std::size_t length_ = 0;
};

}  // namespace

void scan_callers_file(ProgramState& state) {
  state.set_step(Step::scan_set_up);
  RecordFile& file = state.callers_file;
  // An incomplete last record (one being written, or a cut file) is left alone.
  const auto record_count =
      static_cast<std::int64_t>(file.file_length() / RecordFile::record_length);
  std::int64_t record_number = record_count;
  state.console.set_colours(state.colours.progress_colour, state.colours.title_background);

  HeldLine current_line(state.trace.current_line);
  ProgressText progress;
  for (;;) {
    state.set_step(Step::scan_end_test);
    if (record_number < 1) break;

    state.set_step(Step::scan_read_record);
    const std::string_view record = file.read_record(record_number);
    current_line.hold_record(record);
    show_progress(state, progress, record_number);

    if (is_activity_line(record)) {
      --record_number;
      state.set_step(Step::activity_keywords);
      classify_activity_line(current_line.text(), state.tally.statistics, state.tally.downloads);
      continue;
    }
    if (is_empty_record(record)) {
      --record_number;
      continue;
    }

    // A logon half: its first half is the record before it, whatever that holds.
    --record_number;
    if (record_number < 1) {
      // The log was cut at its front: this half has no first half and counts for nothing.
      break;
    }
    state.set_step(Step::scan_read_record);
    // Should this read fail, current_line still holds the logon half.
    current_line.hold_logon_pair(file.read_record(record_number));
    show_progress(state, progress, record_number);
    state.set_step(Step::logon_keywords);
    parse_logon_pair(current_line.text(), state.tally.statistics);
    state.set_step(Step::scan_step_back_pair);
    --record_number;
  }
  state.console.present();
}

}  // namespace lwt
