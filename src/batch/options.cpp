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
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "io/state_file.hpp"

namespace lwt {
namespace {

constexpr std::string_view usage_line = "Usage: logwatchtally [OPTION]... [LOG]...\n";

// Options without a short form are told apart by values beyond any character.
enum LongOnly : int {
  table_option = 256,
  combined_option,
  combined_only_option,
  since_option,
  until_option,
  member_option,
  max_member_size_option,
  top_option,
  by_option,
  no_names_option,
  ascii_option,
  hardcopy_option,
  mono_option,
  version_option,
  no_pager_option,
  strict_option,
  state_option,
  follow_option,
  interval_option,
  refresh_option,
};

// A leading ':' makes getopt tell a missing argument (':') from an unknown option ('?'), and
// with opterr 0 it prints nothing itself: every message is made here.
constexpr char short_options[] = ":f:o:j:qh";

constexpr std::array<option, 26> long_options{{
    {"format", required_argument, nullptr, 'f'},
    {"output", required_argument, nullptr, 'o'},
    {"table", required_argument, nullptr, table_option},
    {"combined", no_argument, nullptr, combined_option},
    {"combined-only", no_argument, nullptr, combined_only_option},
    {"since", required_argument, nullptr, since_option},
    {"until", required_argument, nullptr, until_option},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"no-pager", no_argument, nullptr, no_pager_option},
    {"strict", no_argument, nullptr, strict_option},
    {"state", required_argument, nullptr, state_option},
    {"follow", no_argument, nullptr, follow_option},
    {"interval", required_argument, nullptr, interval_option},
    {"refresh", required_argument, nullptr, refresh_option},
    {"member", required_argument, nullptr, member_option},
    {"max-member-size", required_argument, nullptr, max_member_size_option},
    {"top", required_argument, nullptr, top_option},
    {"by", required_argument, nullptr, by_option},
    {"no-names", no_argument, nullptr, no_names_option},
    {"ascii", no_argument, nullptr, ascii_option},
    {"hardcopy", required_argument, nullptr, hardcopy_option},
    {"mono", no_argument, nullptr, mono_option},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, version_option},
    {nullptr, 0, nullptr, 0},
}};

template <typename Value>
struct Named {
  std::string_view name;
  Value value;
};

constexpr std::array<Named<OutputFormat>, 6> format_names{{
    {"text", OutputFormat::text},
    {"hardcopy", OutputFormat::hardcopy},
    {"json", OutputFormat::json},
    {"csv", OutputFormat::csv},
    {"html", OutputFormat::html},
    {"bulletin", OutputFormat::bulletin},
}};

constexpr std::array<Named<CsvTable>, 9> table_names{{
    {"summary", CsvTable::summary},
    {"downloads", CsvTable::downloads},
    {"hours", CsvTable::hours},
    {"weekdays", CsvTable::weekdays},
    {"days", CsvTable::days},
    {"speeds", CsvTable::speeds},
    {"callers", CsvTable::callers},
    {"cities", CsvTable::cities},
    {"files", CsvTable::files},
}};

constexpr std::array<Named<DayGrouping>, 2> grouping_names{{
    {"day", DayGrouping::day},
    {"month", DayGrouping::month},
}};

// The format an output file's extension stands for, in any case (names from DOS keep theirs).
constexpr std::array<Named<OutputFormat>, 6> extension_formats{{
    {".txt", OutputFormat::text},
    {".json", OutputFormat::json},
    {".csv", OutputFormat::csv},
    {".html", OutputFormat::html},
    {".htm", OutputFormat::html},
    {".ans", OutputFormat::bulletin},
}};

template <typename Value, std::size_t count>
std::optional<Value> value_named(const std::array<Named<Value>, count>& names,
                                 std::string_view name) {
  for (const auto& entry : names) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

bool same_without_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::optional<OutputFormat> format_of_extension(const std::string& path) {
  const std::string extension = std::filesystem::path(path).filename().extension().string();
  for (const auto& entry : extension_formats) {
    if (same_without_case(entry.name, extension)) return entry.value;
  }
  return std::nullopt;
}

// Digits only: no sign, no blanks, nothing after them.
template <typename Number>
std::optional<Number> whole_number(std::string_view text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Seconds as digits with at most one point among them ("1", "0.25", ".5"); none for anything
// else (no sign, no exponent, no "inf").
std::optional<double> decimal_seconds(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.size() + fraction.size() == 0 || whole.size() > 9 || fraction.size() > 9 ||
      !digits(whole) || !digits(fraction)) {
    return std::nullopt;
  }
  double seconds = 0;
  for (const char c : whole) seconds = seconds * 10 + (c - '0');
  double scale = 0.1;
  for (const char c : fraction) {
    seconds += (c - '0') * scale;
    scale /= 10;
  }
  return seconds;
}

std::string_view long_name_of(int value) {
  for (const option& entry : long_options) {
    if (entry.name != nullptr && entry.val == value) return entry.name;
  }
  return {};
}

bool is_short_option(int value) {
  return value > 0 && value < 256 && value != ':' && std::strchr(short_options, value) != nullptr;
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
    const auto candidates =
        std::count_if(long_options.begin(), long_options.end(), [typed](const option& entry) {
          return entry.name != nullptr && std::string_view(entry.name).starts_with(typed);
        });
    if (candidates > 1) return "option '--" + std::string(typed) + "' is ambiguous";
    return "unrecognized option '" + std::string(element) + "'";
  }
  // A known option that came with an argument it does not take (--quiet=1): a short form
  // cannot be given an argument it does not take, and a missing one is ':', so the fault is
  // always of the long form.
  if (is_short_option(fault_option) || fault_option >= 256) {
    return "option '--" + std::string(long_name_of(fault_option)) + "' doesn't allow an argument";
  }
  return std::string("invalid option -- '") + char(fault_option) + "'";
}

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
             " (.txt, .json, .csv, .html, .htm or .ans); give -f FORMAT";
    }
    options.format = *format;
  }
  if (table_given && options.format != OutputFormat::csv) return "--table is for -f csv only";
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

bool write_fully(std::string_view text, std::FILE* out) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

unsigned usable_cores() {
  // The mask is grown until it holds every processor the kernel knows of.
  for (int processors = CPU_SETSIZE; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* mask = CPU_ALLOC(processors);
    if (mask == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, mask);
    const int result = sched_getaffinity(0, size, mask);
    const int count = result == 0 ? CPU_COUNT_S(size, mask) : 0;
    const bool too_small = result != 0 && errno == EINVAL;
    CPU_FREE(mask);
    if (result == 0) return count > 0 ? unsigned(count) : 1;
    if (!too_small) break;
  }
  return 1;
}

std::optional<std::chrono::year_month_day> parse_calendar_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = whole_number<int>(text.substr(0, 4));
  const auto month = whole_number<unsigned>(text.substr(5, 2));
  const auto day = whole_number<unsigned>(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{*month},
                                         std::chrono::day{*day}};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<std::uint64_t> parse_size(std::string_view text) {
  int shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      case 'T':
      case 't':
        shift = 40;
        break;
      default:
        break;
    }
  }
  if (shift != 0) text.remove_suffix(1);
  const std::optional<std::uint64_t> number = whole_number<std::uint64_t>(text);
  if (!number || *number > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
    return std::nullopt;
  }
  return *number << shift;
}

CommandLine parse_command_line(const std::vector<std::string>& arguments, unsigned default_jobs) {
  CommandLine result;
  if (arguments.empty()) return result;
  result.command = Command::batch;
  BatchOptions& options = result.options;
  options.jobs = default_jobs;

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
  bool format_given = false;
  bool table_given = false;
  bool interval_given = false;
  for (;;) {
    const int found =
        getopt_long(count, elements.data(), short_options, long_options.data(), nullptr);
    if (found == -1) break;
    const std::string_view argument = optarg != nullptr ? optarg : "";
    if (found != hardcopy_option && found != mono_option) result.batch_options_given = true;
    switch (found) {
      case 'h':
        result.command = Command::help;
        return result;
      case version_option:
        result.command = Command::version;
        return result;
      case 'f': {
        const auto format = value_named(format_names, argument);
        if (!format) {
          return usage_error("invalid format " + in_quotes(argument) +
                             " (text, hardcopy, json, csv, html or bulletin)");
        }
        options.format = *format;
        format_given = true;
        break;
      }
      case 'o':
        // '-' is standard output, as it is standard input among the logs.
        if (argument == "-") {
          options.output_path.reset();
        } else {
          options.output_path = std::string(argument);
        }
        break;
      case table_option: {
        const auto table = value_named(table_names, argument);
        if (!table) {
          return usage_error("invalid table " + in_quotes(argument) +
                             " (summary, downloads, hours, weekdays, days, speeds, callers,"
                             " cities or files)");
        }
        options.table = *table;
        table_given = true;
        break;
      }
      case combined_option:
        options.combined = true;
        break;
      case combined_only_option:
        options.combined = true;
        options.combined_only = true;
        break;
      case since_option:
      case until_option: {
        const auto date = parse_calendar_date(argument);
        if (!date) {
          return usage_error("invalid date " + in_quotes(argument) + " for --" +
                             std::string(long_name_of(found)) + " (YYYY-MM-DD, a calendar date)");
        }
        (found == since_option ? options.since : options.until) = *date;
        break;
      }
      case 'j': {
        const auto jobs = whole_number<unsigned>(argument);
        if (!jobs || *jobs == 0) {
          return usage_error("invalid number of jobs " + in_quotes(argument) + " (1 or more)");
        }
        options.jobs = *jobs;
        break;
      }
      case 'q':
        options.quiet = true;
        break;
      case no_pager_option:
        options.no_pager = true;
        break;
      case strict_option:
        options.strict = true;
        break;
      case member_option:
        options.member_glob = std::string(argument);
        break;
      case max_member_size_option: {
        const auto size = parse_size(argument);
        if (!size) {
          return usage_error("invalid size " + in_quotes(argument) +
                             " for --max-member-size (bytes, or a whole number with K, M, G"
                             " or T)");
        }
        options.max_member_size = *size;
        break;
      }
      case top_option: {
        const auto top = whole_number<std::size_t>(argument);
        if (!top) {
          return usage_error("invalid number " + in_quotes(argument) +
                             " for --top (a whole number; 0 for all)");
        }
        options.top = *top;
        break;
      }
      case by_option: {
        const auto by = value_named(grouping_names, argument);
        if (!by) return usage_error("invalid --by " + in_quotes(argument) + " (day or month)");
        options.by = *by;
        break;
      }
      case no_names_option:
        options.no_names = true;
        break;
      case ascii_option:
        options.ascii = true;
        break;
      case hardcopy_option:
        options.hardcopy_destination = std::string(argument);
        break;
      case mono_option:
        options.mono = true;
        break;
      case state_option:
        options.state_path = std::string(argument);
        break;
      case follow_option:
        options.follow = true;
        break;
      case interval_option: {
        const std::optional<double> seconds = decimal_seconds(argument);
        if (!seconds || *seconds <= 0) {
          return usage_error("invalid interval " + in_quotes(argument) +
                             " (seconds, more than 0; fractions allowed)");
        }
        options.interval_seconds = *seconds;
        interval_given = true;
        break;
      }
      case refresh_option: {
        const auto seconds = whole_number<unsigned>(argument);
        if (!seconds || *seconds < minimum_refresh_seconds) {
          return usage_error("invalid refresh " + in_quotes(argument) +
                             " (whole seconds, 5 or more)");
        }
        options.refresh_seconds = *seconds;
        break;
      }
      default: {
        // A long option's fault always lies in the element just passed; a short option's
        // message names only its character.
        const std::string_view element = optind >= 1 && optind <= count ? elements[optind - 1] : "";
        return usage_error(getopt_fault(found, optopt, element));
      }
    }
  }
  // The logs in the order given: getopt has moved them behind the options.
  options.logs.assign(elements.begin() + optind, elements.end() - 1);
  if (interval_given && !options.follow) return usage_error("--interval is for --follow only");
  if (auto fault = check_whole_command(options, format_given, table_given)) {
    return usage_error(std::move(*fault));
  }
  return result;
}

StreamFacts observe_stream_facts(const BatchOptions& options) {
  StreamFacts facts;
  facts.input_is_terminal = isatty(STDIN_FILENO) == 1;
  facts.output_is_terminal = isatty(STDOUT_FILENO) == 1;
  if (options.logs.size() == 1 && options.logs.front() != "-") {
    struct stat status {};
    facts.log_is_regular_file =
        stat(options.logs.front().c_str(), &status) == 0 && S_ISREG(status.st_mode);
  }
  return facts;
}

bool interactive_report_wanted(const CommandLine& command_line, const StreamFacts& facts) {
  const BatchOptions& options = command_line.options;
  return command_line.command == Command::batch && !command_line.batch_options_given &&
         facts.input_is_terminal && facts.output_is_terminal && options.logs.size() == 1 &&
         options.logs.front() != "-" && facts.log_is_regular_file;
}

std::optional<std::string> hardcopy_refusal(const BatchOptions& options, bool output_is_terminal) {
  if (options.format != OutputFormat::hardcopy || options.output_path || !output_is_terminal) {
    return std::nullopt;
  }
  return "the hardcopy format holds the log's bytes as they are and is not written to a"
         " terminal; use -f text to read the report, or -o FILE";
}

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
  for (const option& entry : long_options) {
    if (entry.name != nullptr) names.emplace_back(entry.name);
  }
  return names;
}

std::string version_text() {
  return "logwatchtally " LWT_VERSION "\n";
}

std::string help_text() {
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
         "\n"
         "Batch reports:\n"
         "  -f, --format=FORMAT   text, hardcopy, json, csv, html or bulletin; by default\n"
         "                        from the name of -o (.txt text, .json json, .csv csv,\n"
         "                        .html or .htm html, .ans bulletin), text without -o\n"
         "  -o, --output=FILE     write the report to FILE, whole or not at all, and\n"
         "                        leave FILE as it was when no log could be read\n"
         "                        (default, or '-': standard output); never one of the\n"
         "                        logs read\n"
         "      --table=TABLE     the table of -f csv: summary (default), downloads,\n"
         "                        hours, weekdays, days, speeds, callers, cities, files\n"
         "      --combined        also one report of all logs together, after theirs\n"
         "      --combined-only   only the report of all logs together\n"
         "      --since=DATE      count the sessions with a logon on DATE (YYYY-MM-DD)\n"
         "                        or later\n"
         "      --until=DATE      count the sessions with a logon on DATE or earlier\n"
         "      --top=N           the length of the lists of top callers, cities and\n"
         "                        files (default 10; 0 for all)\n"
         "      --by=day|month    calls and connect time by day (default) or by month\n"
         "      --no-names        -f bulletin: leave the callers out\n"
         "      --ascii           -f bulletin: plain ASCII, no colour\n"
         "      --member=GLOB     in folders and archives, read the plain members whose\n"
         "                        base name matches GLOB (default: names beginning with\n"
         "                        CALLERS, in any case)\n"
         "      --max-member-size=SIZE  a member that expands beyond SIZE bytes is a\n"
         "                        failed log; K, M, G, T: units of 1024 (default 64G);\n"
         "                        past 256M a member waits in $TMPDIR (else /tmp) only\n"
         "                        while that keeps free a tenth of its file system or\n"
         "                        1G, the smaller: else it is a failed log\n"
         "  -j, --jobs=N          read N logs at a time, a large one with N cores when\n"
         "                        it is alone (default: the cores this process may run\n"
         "                        on; at most 4 a core); the output is the same for\n"
         "                        any N\n"
         "      --state=FILE      keep in FILE what each plain-file log read needs to go\n"
         "                        on from, and read of it next time only what was\n"
         "                        appended (the report is the same); a log replaced,\n"
         "                        truncated or rotated is read whole\n"
         "      --follow          write the report to -o FILE, then again whenever a\n"
         "                        log grows, is truncated or is replaced, reading only\n"
         "                        what was appended; FILE is always replaced whole\n"
         "      --interval=SECONDS  --follow: at most one write so often, and the logs\n"
         "                        looked at so often at the latest (default 1)\n"
         "      --refresh=SECONDS -f html: the page reloads itself so often (5 or more;\n"
         "                        with --follow, by default the interval or 5)\n"
         "  -q, --quiet           no progress line on standard error, and no warning\n"
         "                        of a log that is read (no CALLERS line, the same\n"
         "                        content as another log; with --state, a log read\n"
         "                        whole)\n"
         "      --strict          a log in which no record looks like a CALLERS line\n"
         "                        is a failed log\n"
         "      --no-pager        write the text report to a terminal directly, not\n"
         "                        through $PAGER (by default less -FRX; an empty PAGER:\n"
         "                        none)\n"
         "\n"
         "Interactive report on one LOG (no effect in a batch run):\n"
         "      --hardcopy=DEST   the hardcopy destination, over CONFIG.LWT's: a file,\n"
         "                        SCRN:, LPT1: to LPT3:, COM1: or COM2:\n"
         "      --mono            the monochrome screen, over CONFIG.LWT's mode\n"
         "\n"
         "  -h, --help            display this help and exit\n"
         "      --version         output version information and exit\n"
         "\n"
         "The hardcopy format holds the log's bytes as they are, so it is not written\n"
         "to a terminal: use -f text or -o FILE. The progress line (logs done and MiB\n"
         "read) shows only on a standard error that is a terminal.\n"
         "\n"
         "Exit status: interactive, 0 after a normal end, 1 after an error end; batch,\n"
         "0 when every log was reported, 1 when some log could not be read (the others\n"
         "are still reported); 2 for a wrong argument; 128 plus the signal number when\n"
         "ended by a signal. NO_COLOR set in the environment gives the monochrome\n"
         "screen.\n";
}

std::optional<int> answer_without_report(const CommandLine& command_line, std::FILE* out,
                                         std::FILE* err) {
  switch (command_line.command) {
    case Command::help:
    case Command::version: {
      const std::string text = command_line.command == Command::help ? help_text() : version_text();
      if (write_fully(text, out)) return 0;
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
    case Command::interactive:
    case Command::interactive_report:
    case Command::batch:
      break;
  }
  return std::nullopt;
}

}  // namespace lwt
