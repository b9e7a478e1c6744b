#pragma once
// The program-wide state: one instance, owned by run_program and passed by reference to the
// code that reads or changes it.

#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "interactive/configuration.hpp"
#include "interactive/report_channel.hpp"
#include "io/record_file.hpp"
#include "tally/tally.hpp"
#include "tally/trace.hpp"
#include "terminal/console.hpp"

namespace lwt {

class SignalWatch;

// Where the pager stands in the download summary, and which statistics page was begun last.
struct PagerState {
  int summary_index = 0;        // last table entry taken while drawing a summary page
  int summary_last_shown = 0;   // last entry actually written to the screen
  int summary_row = 0;          // 23 after a full page, else the first row left empty
  bool summary_pending = true;  // until a summary page has been drawn with all 17 rows filled
  int stats_page = 0;           // 1 or 2 once a page has been written
};

struct ProgramState {
  explicit ProgramState(Console& program_console)
      : console(program_console), report_channel(program_console) {}

  Console& console;
  ReportChannel report_channel;
  ConfigRecord config;
  ColourScheme colours;
  Tally tally;  // the scan's counts; the report's figures
  ReportTotals totals;
  PagerState pager;
  RecordFile callers_file;
  // The records of a CALLERS file that is compressed or an archive, expanded at step 300; the
  // scan reads them in place of the file's.
  std::unique_ptr<RecordSource> expanded_log;
  // The program's signals, looked at while a compressed CALLERS file expands; none in tests.
  SignalWatch* signals = nullptr;
  bool hardcopy_flag = false;
  // False for a report on a log named on the command line without a hardcopy destination: the
  // output question is not asked.
  bool hardcopy_wanted = true;

  // The step in force and the record or logon pair handled last; the traps read them.
  Trace trace;
  // The most recent error and its step, as the traps received them.
  int error_number = 0;
  int error_step = 0;

  // What error_report wrote, line by line, to be written again once the terminal is restored.
  std::vector<std::string> error_lines;

  void set_step(Step s) { trace.set_step(s); }
};

}  // namespace lwt
