#include "scan/callers_scan.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "control/program_state.hpp"
#include "scan/activity_line.hpp"
#include "scan/logon_line.hpp"

namespace lwt {
namespace {

bool is_activity_line(std::string_view record) {
  return record[0] == ' ' && record[1] == ' ' && record[2] == ' ';
}

bool is_empty_record(std::string_view record) {
  return record[4] == '\0' && record[5] == '\0' && record[6] == '\0';
}

// The record number at row 25, column 62 as a number printed by itself: a blank sign position,
// the digits, one blank. Whole record numbers of any size, so a log past 32767 records shows its
// real numbers.
void show_progress(ProgramState& state, std::int64_t record_number) {
  std::array<char, 24> text{};
  text[0] = ' ';
  const auto converted = std::to_chars(text.data() + 1, text.data() + text.size() - 1,
                                       record_number);
  *converted.ptr = ' ';
  state.console.move_cursor(25, 62);
  state.report_channel.print_text(
      std::string_view(text.data(), static_cast<std::size_t>(converted.ptr + 1 - text.data())));
  state.console.present_at_bounded_rate();
}

}  // namespace

void scan_callers_file(ProgramState& state) {
  state.set_step(Step::scan_set_up);
  RecordFile& file = state.callers_file;
  // An incomplete last record (one being written, or a cut file) is left alone.
  const auto record_count =
      static_cast<std::int64_t>(file.file_length() / RecordFile::record_length);
  std::int64_t record_number = record_count;
  state.console.set_colours(state.colours.progress_colour, state.colours.title_background);

  std::string& current_line = state.current_line;
  std::array<char, RecordFile::record_length> second_half{};
  for (;;) {
    state.set_step(Step::scan_end_test);
    if (record_number < 1) break;

    state.set_step(Step::scan_read_record);
    const std::string_view record = file.read_record(record_number);
    current_line.assign(record);
    show_progress(state, record_number);

    if (is_activity_line(record)) {
      --record_number;
      state.set_step(Step::activity_keywords);
      classify_activity_line(current_line, state.statistics, state.downloads);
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
    std::memcpy(second_half.data(), record.data(), second_half.size());
    state.set_step(Step::scan_read_record);
    const std::string_view first_half = file.read_record(record_number);
    current_line.assign(first_half);
    current_line.append(second_half.data(), second_half.size());
    show_progress(state, record_number);
    state.set_step(Step::logon_keywords);
    parse_logon_pair(current_line, state.statistics);
    state.set_step(Step::scan_step_back_pair);
    --record_number;
  }
  state.console.present();
}

}  // namespace lwt
