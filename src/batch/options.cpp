#include "batch/options.hpp"

#include <getopt.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "batch/option_table.hpp"
#include "io/state_file.hpp"

namespace lwt {
namespace {

// Ends with its own newline because help_text and usage_error_text append their next line
// directly.
constexpr std::string_view usage_line = "Usage: logwatchtally [OPTION]... [LOG]...\n";

// Options without a short form are told apart by values beyond any character: 256 plus
// their place in the table.
constexpr int first_long_only = 256;

// The getopt tables made from the table of options. A leading ':' makes getopt tell a missing
// argument (':') from an unknown option ('?'), and with opterr 0 it prints nothing itself:
// every message is made here.
struct GetoptTables {
  std::string short_options = ":";
  std::vector<option> long_options;

  GetoptTables() {
    const std::span<const OptionRow> table = option_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
      const OptionRow& row = table[i];
      const int has_argument = row.argument.empty() ? no_argument : required_argument;
      if (row.short_name != '\0') {
        short_options += row.short_name;
        if (has_argument == required_argument) short_options += ':';
      }
      const int value = row.short_name != '\0' ? int(static_cast<unsigned char>(row.short_name))
                                               : first_long_only + int(i);
      long_options.push_back({row.long_name.data(), has_argument, nullptr, value});
    }
    long_options.push_back({nullptr, 0, nullptr, 0});
  }
};

const GetoptTables& getopt_tables() {
  static const GetoptTables tables;
  return tables;
}

// The row of what getopt_long gave, or none for a fault.
const OptionRow* row_of(int value) {
  const std::span<const OptionRow> table = option_table();
  if (value >= first_long_only && value - first_long_only < int(table.size())) {
    return &table[std::size_t(value - first_long_only)];
  }
  for (const OptionRow& row : table) {
    if (row.short_name != '\0' && int(static_cast<unsigned char>(row.short_name)) == value) {
      return &row;
    }
  }
  return nullptr;
}

std::string_view long_name_of(int value) {
  const OptionRow* row = row_of(value);
  return row != nullptr ? row->long_name : std::string_view();
}

bool is_short_option(int value) {
  const OptionRow* row = row_of(value);
  return row != nullptr && row->short_name != '\0';
}

// getopt_long has found a fault; it names it only by return value, optopt and the element it
// stopped at, so the message is put together here, worded as GNU programs word it.
std::string getopt_fault(int result, int fault_option, std::string_view element) {
  const bool long_form = element.starts_with("--");
  if (result == ':') {
    if (long_form || !is_short_option(fault_option)) {
      return "option '--" + std::string(long_name_of(fault_option)) + "' requires an argument";
    }
    return std::string("option requires an argument -- '") + char(fault_option) + "'";
  }
  if (fault_option == 0) {
    if (!long_form) return "unrecognized option '" + std::string(element) + "'";
    std::string_view typed = element.substr(2);
    typed = typed.substr(0, typed.find('='));
    const std::span<const OptionRow> table = option_table();
    const auto candidates =
        std::count_if(table.begin(), table.end(),
                      [typed](const OptionRow& row) { return row.long_name.starts_with(typed); });
    if (candidates > 1) return "option '--" + std::string(typed) + "' is ambiguous";
    return "unrecognized option '" + std::string(element) + "'";
  }
  // A known option that came with an argument it does not take (--quiet=1): a short form
  // cannot be given an argument it does not take, and a missing one is ':', so the fault is
  // always of the long form.
  if (row_of(fault_option) != nullptr) {
    return "option '--" + std::string(long_name_of(fault_option)) + "' doesn't allow an argument";
  }
  return std::string("invalid option -- '") + char(fault_option) + "'";
}

// Starts from a fresh CommandLine, so the options read before the fault are dropped. The message
// goes without the program's name, which usage_error_text puts in front.
CommandLine usage_error(std::string message) {
  CommandLine result;
  result.command = Command::usage_error;
  result.message = std::move(message);
  return result;
}

std::string in_quotes(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// The checks that need every option: what depends on the format, and the logs.
std::optional<std::string> check_whole_command(BatchOptions& options, bool format_given,
                                               bool table_given) {
  if (!format_given && options.output_path) {
    const std::optional<OutputFormat> format = format_of_extension(*options.output_path);
    if (!format) {
      return "cannot tell the format from the name " + in_quotes(*options.output_path) +
             " (.txt, .json, .csv, .html, .htm, .ans, .jsonl, .ndjson, .db, .sqlite or"
             " .sqlite3); give -f FORMAT";
    }
    options.format = *format;
  }
  // A database is a file changed in place: standard output cannot hold one.
  if (options.format == OutputFormat::sqlite && !options.output_path) {
    return "-f sqlite needs -o FILE (not standard output)";
  }
  if (table_given && options.format != OutputFormat::csv && options.format != OutputFormat::jsonl) {
    return "--table is for -f csv and -f jsonl only";
  }
  // The report of all logs together has no rows of its own, and a database never holds it.
  if (options.combined_only && rows_kept_for(options.table).any()) {
    return "--combined-only leaves no rows: --table calls, transfers and events hold each log's";
  }
  if (options.combined_only && options.format == OutputFormat::sqlite) {
    return "--combined-only leaves nothing to store: -f sqlite stores each log, never the combined "
           "report";
  }
  if (options.ascii && options.format != OutputFormat::bulletin) {
    return "--ascii is for -f bulletin only";
  }
  if (options.no_names && options.format != OutputFormat::bulletin) {
    return "--no-names is for -f bulletin only";
  }
  if (options.since && options.until && *options.until < *options.since) {
    return "--since is after --until";
  }
  if (options.state_path && options.state_path->empty()) return "--state needs a FILE";
  if (options.state_path && options.output_path && *options.state_path == *options.output_path) {
    return "--state and --output name the same file";
  }
  if (options.state_path && options.output_path &&
      (*options.output_path == state_lock_name(*options.state_path) ||
       *options.output_path == state_addends_name(*options.state_path))) {
    return "--output names a file that --state keeps";
  }
  if (options.logs.empty()) return "no LOG given";
  if (std::count(options.logs.begin(), options.logs.end(), "-") > 1) {
    return "standard input ('-') given twice";
  }
  if (options.refresh_seconds && options.format != OutputFormat::html) {
    return "--refresh is for -f html only";
  }
  if (options.follow) {
    if (!options.output_path) return "--follow needs -o FILE (not standard output)";
    if (std::count(options.logs.begin(), options.logs.end(), "-") != 0) {
      return "--follow cannot follow standard input";
    }
    // An open page reloads itself as often as the follower may write it, or every 5 seconds.
    if (options.format == OutputFormat::html && !options.refresh_seconds) {
      options.refresh_seconds = static_cast<unsigned>(
          std::max<double>(minimum_refresh_seconds, std::ceil(options.interval_seconds)));
    }
  }
  return std::nullopt;
}

// fwrite may leave the bytes in the stream's buffer, so a full disk can show up only at the flush.
// Both must succeed for the text to count as written.
bool write_fully(std::string_view text, std::FILE* out) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

// Asks for the affinity mask of the calling thread (pid 0) and counts its bits. Any failure ends
// in 1, so the result can be used as a number of jobs without a test for zero.
unsigned usable_cores() {
  // The mask is grown until it holds every processor the kernel knows of.
  for (int processors = CPU_SETSIZE; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* mask = CPU_ALLOC(processors);
    if (mask == nullptr) break;
    // This is a size in bytes, which sched_getaffinity and the macros ending in _S expect, not a
    // number of processors.
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, mask);
    const int result = sched_getaffinity(0, size, mask);
    const int count = result == 0 ? CPU_COUNT_S(size, mask) : 0;
    // errno is read before CPU_FREE, as a later library call may change it.
    const bool too_small = result != 0 && errno == EINVAL;
    CPU_FREE(mask);
    if (result == 0) return count > 0 ? unsigned(count) : 1;
    // A larger mask cures only EINVAL, so any other error ends the search.
    if (!too_small) break;
  }
  return 1;
}

CommandLine parse_command_line(const std::vector<std::string>& arguments, unsigned default_jobs) {
  return parse_command_line(arguments, default_jobs,
                            today_of_run(std::getenv("LOGWATCHTALLY_TODAY")));
}

CommandLine parse_command_line(const std::vector<std::string>& arguments, unsigned default_jobs,
                               const TodayOfRun& today) {
  CommandLine result;
  if (arguments.empty()) return result;
  result.command = Command::batch;

  // GNU getopt permutes the elements it is given, so it gets copies of its own, with the
  // program's name in front as it expects.
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.emplace_back("logwatchtally");
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> elements;
  elements.reserve(copies.size() + 1);
  for (std::string& copy : copies) elements.push_back(copy.data());
  elements.push_back(nullptr);
  const int count = static_cast<int>(copies.size());

  // getopt keeps its place in libc's own variables (optind, optarg, optopt, and a hidden
  // position inside a bundle of short options). That state is acceptable because it is read
  // nowhere but in this loop, the command line is parsed on the main thread before any other
  // starts, and optind = 0 makes glibc start afresh (a plain 1 would keep the hidden position
  // of a parse left mid-bundle), so each parse stands on its own.
  optind = 0;
  opterr = 0;
  const GetoptTables& tables = getopt_tables();
  OptionsRead read;
  read.options.jobs = default_jobs;
  read.today = today;
  for (;;) {
    const int found = getopt_long(count, elements.data(), tables.short_options.c_str(),
                                  tables.long_options.data(), nullptr);
    if (found == -1) break;
    const OptionRow* row = row_of(found);
    if (row == nullptr || row->group != OptionGroup::interactive) {
      result.batch_options_given = true;
    }
    if (row == nullptr) {
      // A long option's fault always lies in the element just passed; a short option's
      // message names only its character.
      const std::string_view element = optind >= 1 && optind <= count ? elements[optind - 1] : "";
      return usage_error(getopt_fault(found, optopt, element));
    }
    if (auto fault = row->set(read, optarg != nullptr ? optarg : "")) {
      return usage_error(std::move(*fault));
    }
    if (read.answer) {
      result.command = *read.answer;
      return result;
    }
  }
  BatchOptions& options = result.options;
  options = std::move(read.options);
  // The logs in the order given: getopt has moved them behind the options.
  options.logs.assign(elements.begin() + optind, elements.end() - 1);
  if (read.interval_given && !options.follow) return usage_error("--interval is for --follow only");
  // A follower runs for days: a date counted from the day it started would go stale at midnight.
  if (read.relative_date_given && options.follow) {
    return usage_error(
        "--follow takes --since and --until as YYYY-MM-DD, not today, yesterday or -N");
  }
  if (auto fault = check_whole_command(options, read.format_given, read.table_given)) {
    return usage_error(std::move(*fault));
  }
  return result;
}

StreamFacts observe_stream_facts(const BatchOptions& options) {
  StreamFacts facts;
  facts.input_is_terminal = isatty(STDIN_FILENO) == 1;
  facts.output_is_terminal = isatty(STDOUT_FILENO) == 1;
  // With several logs, or with '-', the fact stays false and no file is looked at.
  if (options.logs.size() == 1 && options.logs.front() != "-") {
    // stat follows symbolic links, so a link to a regular file counts as one. A file that cannot
    // be examined leaves the fact false, and the run stays a batch run.
    struct stat status {};
    facts.log_is_regular_file =
        stat(options.logs.front().c_str(), &status) == 0 && S_ISREG(status.st_mode);
  }
  return facts;
}

// Looks at nothing but its two arguments. The test for exactly one log stands before front(),
// which must not be called on an empty vector.
bool interactive_report_wanted(const CommandLine& command_line, const StreamFacts& facts) {
  const BatchOptions& options = command_line.options;
  return command_line.command == Command::batch && !command_line.batch_options_given &&
         facts.input_is_terminal && facts.output_is_terminal && options.logs.size() == 1 &&
         options.logs.front() != "-" && facts.log_is_regular_file;
}

std::optional<std::string> hardcopy_refusal(const BatchOptions& options, bool output_is_terminal) {
  // One harmless condition is enough to let the run go ahead: another format, an output file, or
  // standard output that is a pipe or a file.
  if (options.format != OutputFormat::hardcopy || options.output_path || !output_is_terminal) {
    return std::nullopt;
  }
  return "the hardcopy format holds the log's bytes as they are and is not written to a"
         " terminal; use -f text to read the report, or -o FILE";
}

// Works on its own copy and changes the command alone when the interactive report is chosen; a
// refusal replaces the whole value. Help, version and earlier usage errors pass through untouched.
CommandLine settle_front_end(CommandLine command_line, const StreamFacts& facts) {
  if (command_line.command != Command::batch) return command_line;
  if (interactive_report_wanted(command_line, facts)) {
    command_line.command = Command::interactive_report;
  } else if (auto refusal = hardcopy_refusal(command_line.options, facts.output_is_terminal)) {
    return usage_error(std::move(*refusal));
  }
  return command_line;
}

std::string usage_error_text(std::string_view message) {
  return "logwatchtally: " + std::string(message) + "\n" + std::string(usage_line) +
         "Try 'logwatchtally --help' for more information.\n";
}

std::vector<std::string_view> long_option_names() {
  std::vector<std::string_view> names;
  for (const OptionRow& row : option_table()) names.push_back(row.long_name);
  return names;
}

// The macro has to expand to a string literal, because it is joined to its neighbours at compile
// time.
std::string version_text() {
  return "logwatchtally " LWT_VERSION "\n";
}

namespace {

// What --help says before the options.
std::string help_beginning() {
  return std::string(usage_line) +
         "Show the statistics of an RBBS-PC bulletin board's CALLERS log.\n"
         "\n"
         "Without arguments: the interactive report. Run it in the folder that holds\n"
         "CONFIG.LWT; when there is none, it asks for the screen mode, the CALLERS file\n"
         "and the hardcopy destination, and writes one. The CALLERS file is only read.\n"
         "Keys: F1 or ';' switches the statistics pages, Home, End, PgUp and PgDn page\n"
         "the download summary, Esc ends (and offers the hardcopy).\n"
         "\n"
         "With one LOG, when standard input and output are terminals, LOG is a regular\n"
         "file and no option but --hardcopy and --mono is given: the interactive report\n"
         "on LOG (screen mode and hardcopy destination from CONFIG.LWT when the folder\n"
         "has one; no dialogue). Otherwise a batch run: a report of every LOG on\n"
         "standard output or in a file, with no screen of its own and no keys (the text\n"
         "report on a terminal goes through a pager). A LOG is a file, '-' for standard\n"
         "input, a folder (searched recursively) or an archive or compressed file (known\n"
         "by its content, nested ones included).\n"
         "\n";
}

// What --help says after the options.
constexpr std::string_view help_ending =
    "The hardcopy format holds the log's bytes as they are, so it is not written\n"
    "to a terminal: use -f text or -o FILE. The progress line (logs done and MiB\n"
    "read) shows only on a standard error that is a terminal.\n"
    "\n"
    "Exit status: interactive, 0 after a normal end, 1 after an error end; batch,\n"
    "0 when every log was reported, 1 when some log could not be read (the others\n"
    "are still reported); 2 for a wrong argument; 128 plus the signal number when\n"
    "ended by a signal. NO_COLOR set in the environment gives the monochrome\n"
    "screen.\n";

}  // namespace

std::string help_text() {
  std::string text = help_beginning();
  std::optional<OptionGroup> group;
  for (const OptionRow& row : option_table()) {
    if (row.group != group) {
      // Each group after a blank line, under its heading when it has one.
      if (group) text += "\n";
      group = row.group;
      if (!help_heading(row.group).empty()) text += std::string(help_heading(row.group)) + "\n";
    }
    text += help_lines(row);
  }
  return text + "\n" + std::string(help_ending);
}

// An empty result tells the caller to go on and run a report; a number is the exit status to end
// with. Requested text goes to out, a usage error to err.
std::optional<int> answer_without_report(const CommandLine& command_line, std::FILE* out,
                                         std::FILE* err) {
  switch (command_line.command) {
    case Command::help:
    case Command::version: {
      const std::string text = command_line.command == Command::help ? help_text() : version_text();
      if (write_fully(text, out)) return 0;
      // Saved first, as the fprintf below may overwrite errno before strerror uses it.
      const int error = errno;
      std::fprintf(err, "logwatchtally: cannot write to standard output: %s\n",
                   std::strerror(error));
      return 1;
    }
    case Command::usage_error: {
      const std::string text = usage_error_text(command_line.message);
      std::fputs(text.c_str(), err);
      return 2;
    }
    // The commands that run a report are listed rather than caught by a default, so a compiler
    // that checks switches can point out a Command added later.
    case Command::interactive:
    case Command::interactive_report:
    case Command::batch:
      break;
  }
  return std::nullopt;
}

}  // namespace lwt
