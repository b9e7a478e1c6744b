/*
 * Checks how the program turns its argument list into a command and a set of options, and what it
 * answers when no report is to be made. Most tests walk a table: each row is parsed, and the
 * command, options or exact message is compared with the row's expectation, under a trace that
 * names the row. Parsed results are then handed on to the step that settles between the
 * interactive report and a batch run, and to the one that prints help, version or a usage error.
 * The last tests hold the help text, the man page and the option names to each other, and the
 * default number of jobs to the process's CPU mask.
 */
#include "batch/options.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;

// Handed to the parser as the number of jobs when no -j is given. The -j values that parse in the
// tables below (1, 2, 3, 4 and 12) all differ from it, so a lost -j cannot pass by luck.
constexpr unsigned default_jobs = 7;

// Brackets keep the borders of the arguments visible in a failure: {"-qj3", "x"} reads "[-qj3] [x]
// ", and an empty argument shows as "[]" instead of vanishing.
std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "] ";
  return text;
}

// Argument lists that parse: the options expected, as changes to the defaults.
TEST(ParseCommandLine, ArgumentListsGiveTheirOptions) {
  struct Case {
    std::vector<std::string> arguments;
    // Changes a default BatchOptions into the expected one, so a row states only what its
    // arguments alter and a new option with a default needs no edit here.
    std::function<void(BatchOptions&)> expect;
    // False only for rows whose arguments are logs, "--", --hardcopy or --mono; these leave a run
    // with one log open to the interactive report.
    bool batch_options_given = true;
  };
  const Case cases[] = {
      {{"CALLERS"}, [](BatchOptions& o) { o.logs = {"CALLERS"}; }, false},
      {{"--state", "st", "--follow", "--interval", "0.25", "-o", "r.html", "x"},
       [](BatchOptions& o) {
         o.state_path = "st";
         o.follow = true;
         o.interval_seconds = 0.25;
         o.output_path = "r.html";
         // No -f is given: the format comes from the .html of the output name.
         o.format = OutputFormat::html;
         o.refresh_seconds = 5;  // the larger of the interval and 5
         o.logs = {"x"};
       }},
      {{"--follow", "--interval=7.5", "-o", "r.html", "x"},
       [](BatchOptions& o) {
         o.follow = true;
         o.interval_seconds = 7.5;
         o.output_path = "r.html";
         o.format = OutputFormat::html;
         // The interval of 7.5 is larger than 5, and the refresh is in whole seconds: it comes out
         // as 8, not cut down to 7.
         o.refresh_seconds = 8;
         o.logs = {"x"};
       }},
      {{"--follow", "--refresh=60", "-o", "r.html", "x"},
       [](BatchOptions& o) {
         o.follow = true;
         o.output_path = "r.html";
         o.format = OutputFormat::html;
         // A refresh that is given stands as it is; the rule of the interval and 5 only fills in a
         // missing one.
         o.refresh_seconds = 60;
         o.logs = {"x"};
       }},
      {{"--refresh=30", "-o", "r.html", "x"},
       [](BatchOptions& o) {
         o.output_path = "r.html";
         o.format = OutputFormat::html;
         // --refresh needs HTML output but not --follow: a single run may set it too.
         o.refresh_seconds = 30;
         o.logs = {"x"};
       }},
      {{"-f", "json", "a", "b"},
       [](BatchOptions& o) {
         o.format = OutputFormat::json;
         o.logs = {"a", "b"};
       }},
      // --opt=value, an argument in the same element, abbreviated long options.
      {{"--format=csv", "--table", "downloads", "-ofigures.txt", "x"},
       [](BatchOptions& o) {
         // The explicit --format=csv decides, although the output name ends in .txt.
         o.format = OutputFormat::csv;
         o.table = CsvTable::downloads;
         o.output_path = "figures.txt";
         o.logs = {"x"};
       }},
      {{"--form", "html", "--combined-o", "--tab=files", "-f", "csv", "x"},
       [](BatchOptions& o) {
         // --form is short for --format, and the later -f csv replaces its html: the long and the
         // short spelling set the same option, and the last one counts.
         o.format = OutputFormat::csv;
         o.table = CsvTable::files;
         // --combined-o can only mean --combined-only, which switches on the combined report as
         // well as leaving out the others.
         o.combined = o.combined_only = true;
         o.logs = {"x"};
       }},
      // A row table in JSON Lines, the format taken from the output's name.
      {{"--table", "events", "-o", "rows.ndjson", "x"},
       [](BatchOptions& o) {
         o.format = OutputFormat::jsonl;
         o.table = CsvTable::events;
         o.output_path = "rows.ndjson";
         o.logs = {"x"};
       }},
      // Bundled short options, the last one taking the rest of the element or the next one.
      {{"-qj3", "x"},
       [](BatchOptions& o) {
         // q takes no argument, so the parser goes on to j, which takes the rest of the element,
         // "3", as its own.
         o.quiet = true;
         o.jobs = 3;
         o.logs = {"x"};
       }},
      {{"-qf", "bulletin", "--ascii", "--no-names", "x"},
       [](BatchOptions& o) {
         // Here f is the last letter of its element, so its argument is the next element,
         // "bulletin".
         o.quiet = true;
         o.format = OutputFormat::bulletin;
         // Both options are accepted only because the format is bulletin; with another format each
         // is a usage error.
         o.ascii = o.no_names = true;
         o.logs = {"x"};
       }},
      // Options among the logs; the logs keep their order.
      {{"c", "-q", "a", "--top", "0", "--strict", "b"},
       [](BatchOptions& o) {
         o.quiet = o.strict = true;
         // 0 is a valid value that stands for all, unlike -j, where 0 is refused.
         o.top = 0;
         o.logs = {"c", "a", "b"};
       }},
      // -- ends the options: what follows is a log, whatever it looks like.
      {{"-q", "--", "-f", "-"},
       [](BatchOptions& o) {
         o.quiet = true;
         // After "--" the text "-f" is a log name, and "-" is still accepted as a log, being given
         // once.
         o.logs = {"-f", "-"};
       }},
      {{"-"}, [](BatchOptions& o) { o.logs = {"-"}; }, false},
      {{"--", "CALLERS"}, [](BatchOptions& o) { o.logs = {"CALLERS"}; }, false},
      // The last of an option given twice counts.
      {{"-j2", "-j", "12", "--by", "month", "--by=day", "x"},
       [](BatchOptions& o) {
         // There is no line for o.by: --by=day comes after --by month and brings the value back to
         // the default. The jobs go from 2 to 12 the same way.
         o.jobs = 12;
         o.logs = {"x"};
       }},
      {{"--combined", "--since", "2000-02-29", "--until=2000-02-29", "x"},
       [](BatchOptions& o) {
         o.combined = true;
         // Equal bounds are a valid range of one day; only a --since later than --until is
         // refused. The year 2000 is divisible by 400, so it has a February 29.
         o.since = o.until = year_month_day{year{2000}, month{2}, day{29}};
         o.logs = {"x"};
       }},
      {{"--since", "1999-12-31", "x"},
       [](BatchOptions& o) {
         o.since = year_month_day{year{1999}, month{12}, day{31}};
         o.logs = {"x"};
       }},
      {{"--member", "*.LOG", "--max-member-size", "1K", "--by", "month", "x"},
       [](BatchOptions& o) {
         o.member_glob = "*.LOG";
         // The K of a size is 1024 bytes, not 1000.
         o.max_member_size = 1024;
         o.by = DayGrouping::month;
         o.logs = {"x"};
       }},
      {{"--by", "week", "--compare", "--sort", "period", "x"},
       [](BatchOptions& o) {
         o.by = DayGrouping::week;
         o.compare = true;
         o.sort = LogOrder::period;
         o.logs = {"x"};
       }},
      {{"--by=year", "--sort=name", "-f", "csv", "--table", "weeks", "x"},
       [](BatchOptions& o) {
         o.by = DayGrouping::year;
         o.sort = LogOrder::name;
         o.format = OutputFormat::csv;
         o.table = CsvTable::weeks;
         o.logs = {"x"};
       }},
      {{"--hardcopy", "LPT1:", "--mono", "CALLERS"},
       [](BatchOptions& o) {
         // --hardcopy and --mono are settings of the interactive report, so even both together do
         // not count as batch options.
         o.hardcopy_destination = "LPT1:";
         o.mono = true;
         o.logs = {"CALLERS"};
       },
       false},
      {{"--hardcopy=", "CALLERS"},
       [](BatchOptions& o) {
         // An empty value after the equals sign is accepted here, whereas --jobs= and --state= are
         // usage errors.
         o.hardcopy_destination = "";
         o.logs = {"CALLERS"};
       },
       false},
      // -f wins over the name of the output file.
      {{"-o", "r.pdf", "-f", "hardcopy", "x"},
       [](BatchOptions& o) {
         // Without the -f this name would be refused, since .pdf stands for no format.
         o.format = OutputFormat::hardcopy;
         o.output_path = "r.pdf";
         o.logs = {"x"};
       }},
      {{"-f", "text", "-o", "r.json", "x"},
       [](BatchOptions& o) {
         // The format is not set here because text is the default: the .json of the name must not
         // replace the -f text that was given.
         o.output_path = "r.json";
         o.logs = {"x"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments, default_jobs);
    // A row that does not parse ends the test here, with the parser's message as the reason, since
    // its options would mean nothing.
    ASSERT_EQ(parsed.command, Command::batch) << parsed.message;
    BatchOptions expected;
    expected.jobs = default_jobs;
    c.expect(expected);
    // The whole structure is compared, not just the fields a row sets, so an option that also
    // disturbs another compared field fails its row.
    EXPECT_EQ(parsed.options, expected);
    EXPECT_EQ(parsed.batch_options_given, c.batch_options_given);
  }
}

// Without -f, the format is the one the output file's extension stands for, in any case.
TEST(ParseCommandLine, FormatFromTheOutputName) {
  struct Case {
    const char* output;
    OutputFormat format;
  };
  // Only what follows the last dot counts: x.y.json is JSON, and the dot in the folder old.dir
  // plays no part. Upper and mixed case work too, as in REPORT.CSV and r.Html.
  const Case cases[] = {
      {"r.txt", OutputFormat::text},
      {"r.json", OutputFormat::json},
      {"old.dir/REPORT.CSV", OutputFormat::csv},
      {"r.html", OutputFormat::html},
      {"r.Html", OutputFormat::html},
      {"r.htm", OutputFormat::html},
      {"BULLET.ANS", OutputFormat::bulletin},
      {"/tmp/x.y.json", OutputFormat::json},
      {"calls.jsonl", OutputFormat::jsonl},
      {"CALLS.NDJSON", OutputFormat::jsonl},
      {"board.db", OutputFormat::sqlite},
      {"BOARD.SQLITE", OutputFormat::sqlite},
      {"history/board.sqlite3", OutputFormat::sqlite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // The log "x" is needed: without one the parse would end in "no LOG given" before the format
    // could be compared.
    const CommandLine parsed = parse_command_line({"-o", c.output, "x"}, default_jobs);
    ASSERT_EQ(parsed.command, Command::batch) << parsed.message;
    EXPECT_EQ(parsed.options.format, c.format);
    // The path is kept as it was typed; ignoring case when looking up the extension must not
    // change the name of the file to be written.
    EXPECT_EQ(parsed.options.output_path, c.output);
  }
}

TEST(ParseCommandLine, DefaultsAreThoseOfTheHelp) {
  // 5 rather than default_jobs, to show that the number of jobs comes from the caller and is not
  // fixed in the parser.
  const CommandLine parsed = parse_command_line({"x"}, 5);
  const BatchOptions& o = parsed.options;
  EXPECT_EQ(o.format, OutputFormat::text);
  EXPECT_FALSE(o.output_path);
  EXPECT_EQ(o.table, CsvTable::summary);
  EXPECT_EQ(o.jobs, 5u);
  EXPECT_EQ(o.top, 10u);
  EXPECT_EQ(o.by, DayGrouping::day);
  // 64 GiB: 64 x 2^30 = 68719476736, the size that 64G would give.
  EXPECT_EQ(o.max_member_size, std::uint64_t{68719476736});
  // The pattern spells out both cases of each letter, so CALLERS, callers and Callers2 all match,
  // and the star allows any ending.
  EXPECT_EQ(o.member_glob, "[Cc][Aa][Ll][Ll][Ee][Rr][Ss]*");
  EXPECT_FALSE(o.since || o.until || o.combined || o.combined_only || o.quiet || o.mono);
}

// Argument lists that are usage errors, each with its message.
TEST(ParseCommandLine, UsageErrorsSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    // The message alone, without the program's name in front; answer_without_report adds that when
    // it prints.
    std::string message;
  };
  // Some rows sit on a border. 4294967296 is 2^32, one more than a 32-bit unsigned number holds,
  // and must not wrap to 0 or be cut. 1900 is divisible by 100 but not by 400, so it has no
  // February 29. --m could be --mono, --member or --max-member-size. An abbreviated option is
  // reported by its full name when its argument is missing, as --form shows, but as typed when it
  // is ambiguous.
  const Case cases[] = {
      {{"--colour"}, "unrecognized option '--colour'"},
      {{"a", "--colour=blue"}, "unrecognized option '--colour=blue'"},
      {{"-x", "a"}, "invalid option -- 'x'"},
      {{"-qx", "a"}, "invalid option -- 'x'"},
      {{"-xq", "a"}, "invalid option -- 'x'"},
      {{"--comb", "a"}, "option '--comb' is ambiguous"},
      {{"--m=x", "a"}, "option '--m' is ambiguous"},
      {{"--quiet=1", "a"}, "option '--quiet' doesn't allow an argument"},
      {{"--combined=yes", "a"}, "option '--combined' doesn't allow an argument"},
      {{"--help=1"}, "option '--help' doesn't allow an argument"},
      {{"a", "-f"}, "option requires an argument -- 'f'"},
      {{"a", "-qj"}, "option requires an argument -- 'j'"},
      {{"a", "--format"}, "option '--format' requires an argument"},
      {{"a", "--form"}, "option '--format' requires an argument"},
      {{"a", "--since"}, "option '--since' requires an argument"},
      {{"-f", "xml", "a"},
       "invalid format 'xml' (text, hardcopy, json, csv, html, bulletin, jsonl or sqlite)"},
      {{"-f", "JSON", "a"},
       "invalid format 'JSON' (text, hardcopy, json, csv, html, bulletin, jsonl or sqlite)"},
      // -f takes the next element even when it is --.
      {{"-f", "--", "a"},
       "invalid format '--' (text, hardcopy, json, csv, html, bulletin, jsonl or sqlite)"},
      {{"-o", "report.pdf", "a"},
       "cannot tell the format from the name 'report.pdf' (.txt, .json, .csv, .html, .htm, .ans,"
       " .jsonl, .ndjson, .db, .sqlite or .sqlite3); give -f FORMAT"},
      {{"-o", "report", "a"},
       "cannot tell the format from the name 'report' (.txt, .json, .csv, .html, .htm, .ans,"
       " .jsonl, .ndjson, .db, .sqlite or .sqlite3); give -f FORMAT"},
      {{"-o", "json.d/report", "a"},
       "cannot tell the format from the name 'json.d/report' (.txt, .json, .csv, .html, .htm, .ans,"
       " .jsonl, .ndjson, .db, .sqlite or .sqlite3); give -f FORMAT"},
      {{"--table", "downloads", "-f", "json", "a"}, "--table is for -f csv and -f jsonl only"},
      {{"--table", "summary", "a"}, "--table is for -f csv and -f jsonl only"},
      {{"--table", "nope", "-f", "csv", "a"},
       "invalid table 'nope' (summary, downloads, hours, weekdays, days, speeds, callers, cities,"
       " files, weeks, months, years, calls, transfers or events)"},
      {{"-f", "sqlite", "a"}, "-f sqlite needs -o FILE (not standard output)"},
      {{"-f", "sqlite", "-o", "-", "a"}, "-f sqlite needs -o FILE (not standard output)"},
      {{"--ascii", "a"}, "--ascii is for -f bulletin only"},
      {{"--no-names", "-o", "r.json", "a"}, "--no-names is for -f bulletin only"},
      {{"--since", "2024-02-01", "--until", "2024-01-31", "a"}, "--since is after --until"},
      {{"--since", "1900-02-29", "a"},
       "invalid date '1900-02-29' for --since (YYYY-MM-DD, a calendar date)"},
      {{"--until", "2023-13-01", "a"},
       "invalid date '2023-13-01' for --until (YYYY-MM-DD, a calendar date)"},
      {{"-j", "0", "a"}, "invalid number of jobs '0' (1 or more)"},
      {{"-j", "-1", "a"}, "invalid number of jobs '-1' (1 or more)"},
      {{"-j", "4294967296", "a"}, "invalid number of jobs '4294967296' (1 or more)"},
      {{"--jobs=", "a"}, "invalid number of jobs '' (1 or more)"},
      {{"--top", "-1", "a"}, "invalid number '-1' for --top (a whole number; 0 for all)"},
      {{"--top", "ten", "a"}, "invalid number 'ten' for --top (a whole number; 0 for all)"},
      {{"--by", "fortnight", "a"}, "invalid --by 'fortnight' (day, week, month or year)"},
      {{"--sort", "size", "a"}, "invalid --sort 'size' (given, name or period)"},
      {{"--max-member-size", "1KB", "a"},
       "invalid size '1KB' for --max-member-size (bytes, or a whole number with K, M, G or T)"},
      {{"-", "-"}, "standard input ('-') given twice"},
      {{"-", "a", "--", "-"}, "standard input ('-') given twice"},
      {{"--state", "s.json", "-o", "s.json", "a"}, "--state and --output name the same file"},
      {{"--state", "s", "-f", "json", "-o", "s.addends", "a"},
       "--output names a file that --state keeps"},
      {{"--state", "s", "-f", "json", "-o", "s.lock", "a"},
       "--output names a file that --state keeps"},
      {{"--state=", "a"}, "--state needs a FILE"},
      {{"--follow", "a"}, "--follow needs -o FILE (not standard output)"},
      {{"--follow", "-o", "-", "-f", "json", "a"}, "--follow needs -o FILE (not standard output)"},
      {{"--follow", "-o", "r.json", "a", "-"}, "--follow cannot follow standard input"},
      {{"--combined-only", "-f", "csv", "--table", "calls", "a"},
       "--combined-only leaves no rows: --table calls, transfers and events hold each log's"},
      {{"--combined-only", "-f", "jsonl", "--table=events", "a"},
       "--combined-only leaves no rows: --table calls, transfers and events hold each log's"},
      {{"--combined-only", "-o", "board.db", "a"},
       "--combined-only leaves nothing to store: -f sqlite stores each log, never the combined "
       "report"},
      {{"--follow", "-o", "r.json", "--since", "today", "a"},
       "--follow takes --since and --until as YYYY-MM-DD, not today, yesterday or -N"},
      {{"--until=-7", "--follow", "-o", "r.json", "a"},
       "--follow takes --since and --until as YYYY-MM-DD, not today, yesterday or -N"},
      {{"--interval", "2", "a"}, "--interval is for --follow only"},
      {{"--follow", "-o", "r.json", "--interval", "0", "a"},
       "invalid interval '0' (seconds, more than 0; fractions allowed)"},
      {{"--follow", "-o", "r.json", "--interval", "-1", "a"},
       "invalid interval '-1' (seconds, more than 0; fractions allowed)"},
      {{"--follow", "-o", "r.json", "--interval", "1e3", "a"},
       "invalid interval '1e3' (seconds, more than 0; fractions allowed)"},
      {{"--follow", "-o", "r.json", "--interval", ".", "a"},
       "invalid interval '.' (seconds, more than 0; fractions allowed)"},
      {{"--refresh", "4", "-o", "r.html", "a"}, "invalid refresh '4' (whole seconds, 5 or more)"},
      {{"--refresh", "5.5", "-o", "r.html", "a"},
       "invalid refresh '5.5' (whole seconds, 5 or more)"},
      {{"--refresh", "10", "-o", "r.json", "a"}, "--refresh is for -f html only"},
      {{"-q"}, "no LOG given"},
      {{"--"}, "no LOG given"},
      {{"--mono"}, "no LOG given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments, default_jobs);
    EXPECT_EQ(parsed.command, Command::usage_error);
    // Compared as a whole, so rewording a message, or adding a format, table or extension to the
    // lists that messages recite, means changing the rows here.
    EXPECT_EQ(parsed.message, c.message);
  }
}

// --help and --version answer where they stand: what comes after them is not looked at, what
// comes before them still is.
TEST(ParseCommandLine, HelpAndVersionAnswerWhereTheyStand) {
  struct Case {
    std::vector<std::string> arguments;
    Command command;
  };
  // The order decides: "--help --bogus" is help because parsing stops at --help, while "--bogus
  // --help" fails before reaching it. The two "-" after --help would otherwise be the error of
  // standard input given twice. No arguments at all is the plain interactive program, not a
  // missing log.
  const Case cases[] = {
      {{}, Command::interactive},
      {{"--help"}, Command::help},
      {{"-h"}, Command::help},
      {{"--he"}, Command::help},
      {{"a", "-qh"}, Command::help},
      {{"--help", "--bogus", "-", "-"}, Command::help},
      {{"--version"}, Command::version},
      {{"a", "--version", "--help"}, Command::version},
      {{"--bogus", "--help"}, Command::usage_error},
      {{"-f", "xml", "--version"}, Command::usage_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    EXPECT_EQ(parse_command_line(c.arguments, default_jobs).command, c.command);
  }
}

// getopt keeps state between calls: a parse left in the middle of a bundle of short options
// must not leak into the next one (its position points into the freed copies of that parse,
// which the sanitizer build also catches when the next parse happens to read right).
TEST(ParseCommandLine, EachParseStartsAfresh) {
  // h answers in the middle of the bundle, so j is never reached and its missing argument is not
  // reported. This is what leaves getopt's position inside the element for the next call.
  EXPECT_EQ(parse_command_line({"-qhj", "x"}, default_jobs).command, Command::help);
  const CommandLine next = parse_command_line({"-j4", "y"}, default_jobs);
  ASSERT_EQ(next.command, Command::batch) << next.message;
  EXPECT_EQ(next.options.jobs, 4u);
  // The q of the first parse must not show up in the second: options belong to one call only.
  EXPECT_FALSE(next.options.quiet);
  EXPECT_EQ(next.options.logs, std::vector<std::string>{"y"});
}

TEST(ParseCalendarDate, OnlyDatesTheCalendarHas) {
  struct Case {
    const char* text;
    std::optional<year_month_day> expected;
  };
  // The accepted form is exactly four, two and two digits with dashes between. A sign in place of
  // a digit ("+024"), a missing leading zero, a blank in front or a letter behind is refused, as
  // is a well-formed date that the calendar lacks, such as 2023-04-31.
  const Case cases[] = {
      {"2000-02-29", year_month_day{year{2000}, month{2}, day{29}}},
      {"2024-02-29", year_month_day{year{2024}, month{2}, day{29}}},
      {"1999-12-31", year_month_day{year{1999}, month{12}, day{31}}},
      {"1984-01-01", year_month_day{year{1984}, month{1}, day{1}}},
      {"2023-04-30", year_month_day{year{2023}, month{4}, day{30}}},
      {"1900-02-29", std::nullopt},
      {"2023-02-29", std::nullopt},
      {"2023-13-01", std::nullopt},
      {"2023-00-10", std::nullopt},
      {"2023-04-31", std::nullopt},
      {"2023-01-00", std::nullopt},
      {"2023-01-32", std::nullopt},
      {"2024-1-01", std::nullopt},
      {"2024-01-1", std::nullopt},
      {"20240101", std::nullopt},
      {"2024/01/01", std::nullopt},
      {"2024-01-01x", std::nullopt},
      {" 2024-01-01", std::nullopt},
      {"+024-01-01", std::nullopt},
      {"2024-+1-01", std::nullopt},
      {"01-02-85", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_calendar_date(c.text), c.expected);
  }
}

// today, yesterday and -N count back from the day the run is given, across the ends of months
// and years and over February 29; anything else is no date, and without a day they are refused.
TEST(ParseCommandLine, RelativeDatesCountBackFromToday) {
  struct Case {
    const char* today;
    const char* argument;
    std::optional<year_month_day> expected;  // none: a usage error
  };
  // Worked rows: 366 days back from 2024-03-01 is 2023-03-01, not a day earlier, because February
  // 29, 2024 lies between. From 0000-01-01 to 2025-01-01 is 739617 days, so -739617 is the last
  // count that works and -739618 falls into a year below 0. -99999999999 is far beyond 32 bits and
  // must be refused, not wrapped to some nearer day.
  const Case cases[] = {
      {"2024-03-01", "today", year_month_day{year{2024}, month{3}, day{1}}},
      {"2024-03-01", "yesterday", year_month_day{year{2024}, month{2}, day{29}}},
      {"2024-03-01", "-1", year_month_day{year{2024}, month{2}, day{29}}},
      {"2024-03-01", "-0", year_month_day{year{2024}, month{3}, day{1}}},
      {"2024-03-01", "-366", year_month_day{year{2023}, month{3}, day{1}}},
      {"2025-01-01", "-1", year_month_day{year{2024}, month{12}, day{31}}},
      {"2025-01-01", "-", std::nullopt},
      {"2025-01-01", "--1", std::nullopt},
      {"2025-01-01", "-1d", std::nullopt},
      {"2025-01-01", "+1", std::nullopt},
      {"2025-01-01", "Today", std::nullopt},
      {"2025-01-01", "-99999999999", std::nullopt},
      // Back to the first day of the year 0000, and not past it: no day has a year below.
      {"2025-01-01", "-739617", year_month_day{year{0}, month{1}, day{1}}},
      {"2025-01-01", "-739618", std::nullopt},
      {"2025-01-01", "-1000000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " " + c.argument);
    // A fixed day makes the expected dates independent of when the tests run.
    const TodayOfRun today = today_of_run(c.today);
    // The value is its own element here and may begin with a dash: "-1" must be taken as the
    // argument of --since, not as an option. The --until below uses the joined form, so both ways
    // are covered for each row.
    const CommandLine since = parse_command_line({"--since", c.argument, "a"}, 1, today);
    const CommandLine until =
        parse_command_line({"--until=" + std::string(c.argument), "a"}, 1, today);
    if (c.expected) {
      ASSERT_EQ(since.command, Command::batch) << since.message;
      EXPECT_EQ(since.options.since, c.expected);
      ASSERT_EQ(until.command, Command::batch) << until.message;
      EXPECT_EQ(until.options.until, c.expected);
    } else {
      // Only the command is compared, since the message names the option and the text and so
      // differs between the two.
      EXPECT_EQ(since.command, Command::usage_error);
      EXPECT_EQ(until.command, Command::usage_error);
    }
  }
  // A fixed today that is no date refuses only the relative dates.
  const TodayOfRun broken = today_of_run("2024-02-30");
  EXPECT_EQ(parse_command_line({"--since", "yesterday", "a"}, 1, broken).message,
            "LOGWATCHTALLY_TODAY is not a date (YYYY-MM-DD, a calendar date)");
  // The same broken day is harmless here, because a full date never asks what today is.
  EXPECT_EQ(parse_command_line({"--since", "2024-02-01", "a"}, 1, broken).command, Command::batch);
  // --since today after --until yesterday is the usual usage error.
  EXPECT_EQ(parse_command_line({"--since", "today", "--until", "yesterday", "a"}, 1,
                               today_of_run("2024-03-01"))
                .message,
            "--since is after --until");
  // A follower takes dates of the calendar as they are.
  EXPECT_EQ(parse_command_line({"--follow", "-o", "r.json", "--since", "2024-02-01", "a"}, 1,
                               today_of_run("2024-03-01"))
                .command,
            Command::batch);
  // Without a fixed day, today is the local calendar's.
  EXPECT_TRUE(today_of_run(nullptr).date.has_value());
}

TEST(ParseSize, BytesOrUnitsOf1024) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> expected;
  };
  // 16777215T is (2^24 - 1) x 2^40 = 2^64 - 2^40 and still fits in 64 bits; one more T makes 2^64,
  // which would wrap to 0 if the multiplication were not checked. The plain number has the same
  // border at 18446744073709551615. Exactly one unit letter may follow the digits, in either case,
  // with no sign, blank or fraction.
  const Case cases[] = {
      {"0", 0},
      {"1", 1},
      {"1K", 1024},
      {"1k", 1024},
      {"3M", 3 << 20},
      {"64G", std::uint64_t{64} << 30},
      {"64g", std::uint64_t{64} << 30},
      {"1T", std::uint64_t{1} << 40},
      {"16777215T", std::uint64_t{16777215} << 40},
      {"16777216T", std::nullopt},  // 2^64: one past the largest size
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"K", std::nullopt},
      {"1KB", std::nullopt},
      {"1KK", std::nullopt},
      {"1.5G", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1K", std::nullopt},
      {"1 K", std::nullopt},
      {"0x10", std::nullopt},
      {"1P", std::nullopt},
      {"junk", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_size(c.text), c.expected);
  }
}

// The interactive report on one log, as `less FILE` is to `less`, only when every condition
// holds; anything else stays what it was.
TEST(SettleFrontEnd, InteractiveReportOnlyWhenEveryConditionHolds) {
  // In order: standard input is a terminal, standard output is a terminal, and the one log is a
  // regular file.
  constexpr StreamFacts all{true, true, true};
  struct Case {
    std::vector<std::string> arguments;
    StreamFacts facts;
    // The command after settling, which differs from the parsed one only where the interactive
    // report takes over.
    Command command;
  };
  // What counts is that a batch option was given, not that it changes anything: "-f text" names
  // the default format and still makes a batch run. Three rows switch off one fact each, to show
  // that every fact is needed by itself.
  const Case cases[] = {
      {{"CALLERS"}, all, Command::interactive_report},
      {{"--", "CALLERS"}, all, Command::interactive_report},
      {{"--hardcopy", "LPT1:", "--mono", "CALLERS"}, all, Command::interactive_report},
      {{"CALLERS"}, {false, true, true}, Command::batch},
      {{"CALLERS"}, {true, false, true}, Command::batch},
      {{"CALLERS"}, {true, true, false}, Command::batch},
      {{"-q", "CALLERS"}, all, Command::batch},
      {{"-j1", "CALLERS"}, all, Command::batch},
      {{"-f", "text", "CALLERS"}, all, Command::batch},
      {{"--since", "1985-01-01", "CALLERS"}, all, Command::batch},
      {{"CALLERS", "OTHER"}, all, Command::batch},
      {{"--mono", "CALLERS", "OTHER"}, all, Command::batch},
      {{"-"}, all, Command::batch},
      {{}, all, Command::interactive},
      {{"--help"}, all, Command::help},
      {{"--bogus", "CALLERS"}, all, Command::usage_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments, default_jobs);
    // The question and the step that acts on it must agree on each row, also for help and usage
    // errors, where the answer is no.
    EXPECT_EQ(interactive_report_wanted(parsed, c.facts), c.command == Command::interactive_report);
    const CommandLine settled = settle_front_end(parsed, c.facts);
    EXPECT_EQ(settled.command, c.command) << settled.message;
    // Settling may change the command but leaves the options as they were parsed.
    EXPECT_EQ(settled.options, parsed.options);
  }
}

// The hardcopy bytes hold the log raw: to a terminal, refused as a usage error that points to
// the two ways that work.
TEST(SettleFrontEnd, HardcopyIsNotWrittenToATerminal) {
  struct Case {
    std::vector<std::string> arguments;
    bool output_is_terminal;
    bool refused;
  };
  // The refusal depends on where the bytes really go: with -o report.txt the run is allowed
  // although standard output is a terminal. It is for hardcopy alone; text and bulletin may go to
  // a terminal.
  const Case cases[] = {
      {{"-f", "hardcopy", "CALLERS"}, true, true},
      {{"-f", "hardcopy", "a", "b"}, true, true},
      {{"-f", "hardcopy", "CALLERS"}, false, false},
      {{"-f", "hardcopy", "-o", "report.txt", "CALLERS"}, true, false},
      {{"-f", "text", "CALLERS"}, true, false},
      {{"-f", "bulletin", "CALLERS"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    const CommandLine parsed = parse_command_line(c.arguments, default_jobs);
    ASSERT_EQ(parsed.command, Command::batch) << parsed.message;
    // Terminals on both sides and a regular file: -f alone makes it a batch run, refused.
    const StreamFacts facts{true, c.output_is_terminal, true};
    // Asked directly as well as through settle_front_end, so that the message a user gets is shown
    // to be this very text.
    const std::optional<std::string> refusal =
        hardcopy_refusal(parsed.options, c.output_is_terminal);
    EXPECT_EQ(refusal.has_value(), c.refused);
    const CommandLine settled = settle_front_end(parsed, facts);
    if (c.refused) {
      EXPECT_EQ(settled.command, Command::usage_error);
      EXPECT_EQ(settled.message, *refusal);
      EXPECT_NE(settled.message.find("-f text"), std::string::npos) << settled.message;
      EXPECT_NE(settled.message.find("-o FILE"), std::string::npos) << settled.message;
    } else {
      EXPECT_EQ(settled.command, Command::batch) << settled.message;
    }
  }
}

TEST(ObserveStreamFacts, OnlyOneRegularFileCounts) {
  // The rows below name their logs without this folder, so they are found only while it is the
  // current directory.
  const test::TempDir folder;
  folder.write("CALLERS", std::string(64, ' '));
  folder.write("OTHER", "");
  std::filesystem::create_directory(folder.path() / "LOGS");
  // The target is relative to the link's own folder. The link counts as regular because the file
  // it leads to is looked at, not the link itself.
  std::filesystem::create_symlink("CALLERS", folder.path() / "LINK");
  folder.write("-", "");  // "-" is standard input, not this file
  struct Case {
    std::vector<std::string> logs;
    bool regular;
  };
  const Case cases[] = {
      {{"CALLERS"}, true},
      {{"LINK"}, true},
      {{"OTHER"}, true},
      {{"LOGS"}, false},
      {{"MISSING"}, false},
      {{"-"}, false},
      {{"CALLERS", "OTHER"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.logs));
    BatchOptions options;
    options.logs = c.logs;
    // Only this fact is checked: whether the streams are terminals depends on how the tests are
    // started.
    EXPECT_EQ(observe_stream_facts(options).log_is_regular_file, c.regular);
  }
}

// What a stream holds after it was written.
std::string contents(std::FILE* stream) {
  // Needed between writing and reading the same stream, and it starts the reading at the first
  // byte. The stream must be open for both, as those of tmpfile are.
  std::rewind(stream);
  std::string text;
  // c is an int so that EOF stays distinct from a byte of 0xFF; it becomes a char only when it is
  // stored.
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) text.push_back(char(c));
  return text;
}

TEST(AnswerWithoutReport, HelpVersionAndUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  };
  // Help and version go to standard output with status 0. A usage error leaves standard output
  // empty, so nothing wrong reaches a pipe, and gives status 2.
  const Case cases[] = {
      {{"--version"}, 0, "logwatchtally 1.0.0\n", ""},
      {{"--help"}, 0, help_text(), ""},
      {{"--colour"},
       2,
       "",
       "logwatchtally: unrecognized option '--colour'\n"
       "Usage: logwatchtally [OPTION]... [LOG]...\n"
       "Try 'logwatchtally --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out != nullptr && err != nullptr);
    EXPECT_EQ(answer_without_report(parse_command_line(c.arguments, default_jobs), out, err),
              c.status);
    // Both streams are compared in each row, so text sent to the wrong one fails twice.
    EXPECT_EQ(contents(out), c.out);
    EXPECT_EQ(contents(err), c.err);
    std::fclose(out);
    std::fclose(err);
  }
  for (const std::vector<std::string>& runs :
       {std::vector<std::string>{}, std::vector<std::string>{"CALLERS"}}) {
    // No arguments and a lone log both have something to run, so there is no answer here and the
    // caller has to go on.
    EXPECT_FALSE(answer_without_report(parse_command_line(runs, default_jobs), stdout, stderr));
  }
}

// A help or version that did not reach its reader is a failure, said on standard error.
TEST(AnswerWithoutReport, FailedWriteIsAnError) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // On Linux each write to /dev/full fails with "No space left on device". Short text sits in
    // the stream's buffer first, so the failure is seen only if the output is flushed and checked
    // before the status is chosen.
    std::FILE* full = std::fopen("/dev/full", "w");
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(full != nullptr && err != nullptr);
    // Status 1 for a failed write, apart from the 2 of a usage error.
    EXPECT_EQ(answer_without_report(parse_command_line({option}, default_jobs), full, err), 1);
    EXPECT_EQ(contents(err),
              "logwatchtally: cannot write to standard output: No space left on device\n");
    std::fclose(full);
    std::fclose(err);
  }
}

TEST(HelpText, EveryOptionWithinEightyColumns) {
  const std::string help = help_text();
  EXPECT_TRUE(help.starts_with("Usage: logwatchtally")) << help;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
  }
  const std::vector<std::string_view> names = long_option_names();
  // The count is fixed on purpose: a new option has to be entered here, in the golden help text
  // and in the man page.
  EXPECT_EQ(names.size(), 27u);
  for (std::string_view name : names) {
    EXPECT_NE(help.find("--" + std::string(name)), std::string::npos) << name;
  }
  for (const char* short_form :
       {"-f, --format", "-o, --output", "-j, --jobs", "-q, --quiet", "-h, --help"}) {
    EXPECT_NE(help.find(short_form), std::string::npos) << short_form;
  }
}

// --help is the text users and scripts have read for years: kept byte for byte.
TEST(HelpText, MatchesTheGoldenText) {
  // Any intended change of the help, even of a blank, needs the golden file changed with it.
  EXPECT_EQ(help_text(), test::read_file(LWT_GOLDEN_DIR "/help.txt"));
}

// The man page has a section for every option: a tagged paragraph (.TP) whose tag names it.
// In roff a "-" is written "\\-".
TEST(ManPage, EveryOptionHasASection) {
  std::istringstream page(test::read_file(LWT_SOURCE_DIR "/doc/logwatchtally.1"));
  std::vector<std::string> tags;
  // previous takes the line in the loop's last step, after the body has run, so inside the body it
  // is still the line before. The tag of a .TP paragraph is the line right after the request.
  for (std::string line, previous; std::getline(page, line); previous = line) {
    if (previous == ".TP") tags.push_back(line);
  }
  for (std::string_view name : long_option_names()) {
    std::string roff = "\\-\\-";
    // The doubled backslash is one character in the page: max-member-size is looked for as
    // \-\-max\-member\-size.
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    // Not the beginning of a longer name (--combined in --combined-only).
    const auto names_it = [&roff](const std::string& tag) {
      // The search goes on after a rejected hit, since one tag may hold the longer name first and
      // the wanted one later.
      for (auto at = tag.find(roff); at != std::string::npos; at = tag.find(roff, at + 1)) {
        const std::size_t end = at + roff.size();
        // A backslash or a letter after the hit means that the name goes on: \-\-combined inside
        // \-\-combined\-only is followed by a backslash and does not count. The cast is needed
        // because isalpha is undefined for a negative char.
        if (end == tag.size() || (tag[end] != '\\' && !std::isalpha((unsigned char)tag[end]))) {
          return true;
        }
      }
      return false;
    };
    EXPECT_TRUE(std::any_of(tags.begin(), tags.end(), names_it)) << name;
  }
}

// -j's default is the cores this process may run on, not the cores of the machine.
TEST(UsableCores, FollowsTheAffinityMask) {
  cpu_set_t saved;
  // Kept to be put back at the end: the mask belongs to the running thread and would otherwise
  // stay narrowed for the tests that follow.
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(usable_cores(), unsigned(CPU_COUNT(&saved)));
  // The first core that is allowed, which need not be core 0: in a container or under taskset,
  // asking for a core outside the allowed set can fail.
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // Only stored here; the comparison waits until the old mask is back, so the process is not left
  // on one core whatever the result.
  const unsigned restricted = usable_cores();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(restricted, 1u);
}

}  // namespace
}  // namespace lwt
