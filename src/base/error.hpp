#pragma once
// Errors and steps. Nothing returns error codes: a failure is raised, and caught in few places.
//
// Two kinds of error are raised:
//
// - The board program's numbered errors (ProgramError, below): what the interactive program
//   reports as "Error  N  occured at line  S ", the step S being the one in force. A failing
//   operation raises its error number; the trap in force (start_up_trap or error_report, both
//   owned by run_program) catches it and reads the step from the program state. The batch side
//   meets them too, in the code it shares with the interactive program: reading a log, which
//   fails that one log (batch/tally_log.cpp, tally_log: "cannot be read (error N at step S)"), and
//   the totals, which give the log the interactive program's error lines; and the output file,
//   which says the system's reason (batch/output_file.cpp).
//
// - The system's errors of a batch run: what the operating system or the library refuses a run
//   that has no step numbers. std::system_error with the errno (a temporary folder, a thread,
//   a read of standard input), std::bad_alloc, ArchiveFault (io/archive_records.hpp) and
//   OutputFileError (batch/output_file.hpp). Each is said in the system's words as
//   "logwatchtally: NAME: reason". Where it concerns one log, it fails that log and the run
//   goes on: the discovery of the logs catches it for each file, member and stream
//   (io/log_inputs.cpp, a LogItem with its failure), and the tally for each log (bad_alloc:
//   "not enough memory"). Anything else that reaches run_batch (batch/batch.cpp) ends the run
//   there with its message and status 1, the temporary output file removed as it unwinds.
//   EndingSignal (io/signal_watch.hpp) is neither: it ends the run with 128 + n, in main.

#include <exception>

namespace lwt {

// Every operation belongs to one numbered step; the general error message prints the number.
enum class Step : int {
  open_console = 0,         // installs start_up_trap; opens "SCRN:" as report_channel
  read_configuration = 20,  // opens and reads CONFIG.LWT
  start_up_trap = 70,
  dialogue_begin = 80,  // first-run dialogue: clears the screen, announces the new file
  ask_screen_mode = 90,
  ask_callers_file = 110,
  ask_hardcopy_spec = 115,  // also writes and closes CONFIG.LWT
  colour_values = 150,
  install_error_report = 160,  // empties function keys 1 and 2; starting values of the report state
  open_callers_file = 200,     // existence test, random open, title screen
  status_label = 300,          // scan status label; closes and reopens the CALLERS file
  scan_set_up = 400,
  scan_end_test = 440,
  scan_read_record = 450,  // reads a record, shows its number, tells the record kinds apart
  scan_step_back_pair = 500,
  activity_keywords = 510,
  logon_keywords = 670,
  logon_data_bits = 710,
  logon_period = 740,
  logon_end = 790,
  download_line = 810,
  download_table_entry = 880,
  aborted_line = 910,
  uploaded_line = 920,
  baud_450_line = 950,
  temp_password_line = 960,
  operator_paged_line = 970,
  security_violation_line = 980,
  automatic_lockout_line = 990,
  exited_to_dos_line = 1000,
  locked_out_attempt_line = 1010,
  password_failure_line = 1020,
  password_changed_line = 1030,
  download_look_up = 1050,
  download_look_up_loop = 1060,
  report_totals = 1100,  // sort, screen reset, totals
  report_header = 1170,
  stats_page_1_heading = 1180,
  stats_page_1_rest = 1200,
  stats_page_2 = 1420,
  pager_frame = 1580,
  summary_page = 1690,
  key_loop = 1750,
  summary_blank_rows = 1880,
  summary_next_page = 1910,
  summary_previous_page = 1950,
  summary_first_page = 2000,
  summary_last_page = 2030,
  sort_whole_table = 2050,
  sort_pivot_place = 2090,
  sort_short_ranges = 2110,
  sort_size_test = 2140,
  sort_phase_a = 2150,
  sort_phase_b = 2160,
  sort_phase_c = 2170,
  sort_phase_d = 2180,
  error_report_screen = 2200,
  error_report_close = 2240,
  output_question = 2250,
  hardcopy_open = 2618,  // reopens report_channel on the hardcopy destination; report text
  hardcopy_page_fill = 2619,
  hardcopy_list = 2620,
  output_end = 2690,
  compute_elapsed = 2700,
  duration_text = 2920,
};

constexpr int step_number(Step step) {
  return static_cast<int>(step);
}

// The error numbers the program raises.
namespace error_code {
inline constexpr int list_past_end = 4;
inline constexpr int argument_out_of_range = 5;
inline constexpr int overflow = 6;
inline constexpr int index_out_of_range = 9;
inline constexpr int division_by_zero = 11;
inline constexpr int device_timeout = 24;
inline constexpr int device_fault = 25;
inline constexpr int out_of_paper = 27;
inline constexpr int file_not_found = 53;
inline constexpr int device_io_error = 57;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_record_number = 63;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int device_unavailable = 68;
inline constexpr int disk_write_protected = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int disk_media_error = 72;
inline constexpr int path_file_access_error = 75;
inline constexpr int path_not_found = 76;
}  // namespace error_code

// A raised error: the number only. The step is the one in force in the program state.
class ProgramError : public std::exception {
 public:
  explicit ProgramError(int number, int system_error = 0)
      : number_(number), system_error_(system_error) {}
  int number() const { return number_; }
  // The operating system's error (errno) the number stands for; 0 when the program raised it.
  int system_error() const { return system_error_; }
  const char* what() const noexcept override { return "LOGWATCHTALLY error"; }

 private:
  int number_;
  int system_error_;
};

// A log that holds fewer bytes than it did when it was opened: a read within the length seen
// then came back short (the log was truncated or replaced while being read). To the interactive
// program it is error 62, input past end; a batch run tells it as "changed while being read".
class LogChanged : public ProgramError {
 public:
  LogChanged() : ProgramError(error_code::input_past_end) {}
};

[[noreturn]] inline void raise_error(int number) {
  throw ProgramError(number);
}

// The download table passed its limit: not an error number, error_report reads download_overflow.
class DownloadTableOverflow : public std::exception {
 public:
  const char* what() const noexcept override { return "download table overflow"; }
};

// The program ends here, with this exit status (0 normal end, 1 error end). Thrown by
// end_program and caught only by run_program, so every owner on the way is unwound.
class ProgramEnd : public std::exception {
 public:
  explicit ProgramEnd(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "program end"; }

 private:
  int status_;
};

}  // namespace lwt
