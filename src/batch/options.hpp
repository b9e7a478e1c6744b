#pragma once
// The command line: no arguments is the interactive program; arguments are a batch run (or the
// interactive report on one log), --help, --version or a usage error. Parsing is a function of
// the arguments alone; the facts of the run (terminals, the kind of the one log) are looked at
// separately and passed in, so every decision can be tested without a terminal.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/log_inputs.hpp"
#include "render/call_tables.hpp"
#include "render/log_order.hpp"
#include "render/report_tables.hpp"

namespace lwt {

enum class OutputFormat { text, hardcopy, json, csv, html, bulletin, jsonl, sqlite };
enum class DayGrouping { day, week, month, year };

inline constexpr unsigned minimum_refresh_seconds = 5;

struct BatchOptions {
  OutputFormat format = OutputFormat::text;
  std::optional<std::string> output_path;  // none: standard output
  CsvTable table = CsvTable::summary;
  bool combined = false;                             // a report of all logs together, after theirs
  bool combined_only = false;                        // only that one (implies combined)
  std::optional<std::chrono::year_month_day> since;  // inclusive
  std::optional<std::chrono::year_month_day> until;  // inclusive
  unsigned jobs = 1;
  bool quiet = false;
  // The state file of the logs read (--state), so that the next run reads only what was
  // appended to them; none: every log is read whole.
  std::optional<std::string> state_path;
  // --follow: the report written again whenever a log changes, at most once an interval.
  bool follow = false;
  double interval_seconds = 1;
  // -f html: the page reloads itself every so many seconds (a meta refresh); none: it does not.
  std::optional<unsigned> refresh_seconds;
  bool no_pager = false;  // the text report on a terminal written without a pager
  bool strict = false;    // a log in which no record looks like a CALLERS line is a failed log
  std::string member_glob{default_member_glob};
  std::uint64_t max_member_size = default_max_member_size;
  std::size_t top = call_tables::default_top;  // 0: all
  DayGrouping by = DayGrouping::day;
  bool compare = false;  // each period beside the one before it
  LogOrder sort = LogOrder::given;
  bool no_names = false;  // bulletin: callers left out
  bool ascii = false;     // bulletin: plain ASCII, no colour
  // The interactive report's two settings; a batch run has no use for them.
  std::optional<std::string> hardcopy_destination;
  bool mono = false;
  std::vector<std::string> logs;  // as given; "-" is standard input

  bool operator==(const BatchOptions&) const = default;
};

enum class Command {
  interactive,         // no arguments: the program as it always was
  interactive_report,  // the interactive report on the one log given
  batch,
  help,
  version,
  usage_error,
};

struct CommandLine {
  Command command = Command::interactive;
  BatchOptions options;
  // An option other than --hardcopy and --mono was given: the run cannot be the interactive
  // report on one log.
  bool batch_options_given = false;
  std::string message;  // of a usage error, without the program's name

  bool operator==(const CommandLine&) const = default;
};

// The cores this process may run on (its affinity mask), at least 1: the default of -j.
unsigned usable_cores();

// The arguments after the program's name. default_jobs is what -j is when it is not given.
// Gives Command::batch for any run with arguments; settle_front_end decides whether that is
// the interactive report.
CommandLine parse_command_line(const std::vector<std::string>& arguments, unsigned default_jobs);

// The days before today that a date argument names: 0 for "today", 1 for "yesterday", N for
// "-N"; none for any other text.
std::optional<int> days_before_today(std::string_view text);

// Today by the local calendar, or the date that LOGWATCHTALLY_TODAY holds (YYYY-MM-DD); none,
// with the reason, when that is not a date.
struct TodayOfRun {
  std::optional<std::chrono::year_month_day> date;
  std::string fault;
};
TodayOfRun today_of_run(const char* fixed_today);

// The same, today given: for the relative dates of --since and --until.
CommandLine parse_command_line(const std::vector<std::string>& arguments, unsigned default_jobs,
                               const TodayOfRun& today);

// A date YYYY-MM-DD that the calendar has, or none.
std::optional<std::chrono::year_month_day> parse_calendar_date(std::string_view text);

// Bytes, or a whole number with K, M, G or T (either case) in units of 1024; none for anything
// else or a size beyond 2^64 - 1.
std::optional<std::uint64_t> parse_size(std::string_view text);

// What the run finds about its standard streams and the log it was given.
struct StreamFacts {
  bool input_is_terminal = false;
  bool output_is_terminal = false;
  bool log_is_regular_file = false;  // the only LOG names a regular file (not "-")
};

StreamFacts observe_stream_facts(const BatchOptions& options);

// Both streams terminals, one regular file and no option but --hardcopy and --mono: the
// interactive report on that log, as `less FILE` is to `less`.
bool interactive_report_wanted(const CommandLine& command_line, const StreamFacts& facts);

// The hardcopy format holds log bytes as they are, so it is not written to a terminal: the
// message of the usage error, or none when the run may go ahead.
std::optional<std::string> hardcopy_refusal(const BatchOptions& options, bool output_is_terminal);

// A batch command made the interactive report, or a usage error, by the facts of the run.
CommandLine settle_front_end(CommandLine command_line, const StreamFacts& facts);

// "logwatchtally: MESSAGE", the usage line and where to find more.
std::string usage_error_text(std::string_view message);
std::string help_text();
std::string version_text();
// Every long option's name, without its dashes.
std::vector<std::string_view> long_option_names();

// For help, version and a usage error: writes what the command line asks and gives the exit
// status (0, or 1 when standard output could not take the text; 2 for a usage error). None for
// a command that runs a report.
std::optional<int> answer_without_report(const CommandLine& command_line, std::FILE* out,
                                         std::FILE* err);

}  // namespace lwt
