/*
 * Holds the command line's options as one constant table, each row joining an option's names and
 * texts with the function that applies it. That function checks its argument, stores the value in
 * the OptionsRead it is handed and returns nothing, or returns the sentence of the fault. The name
 * tables serve both the parsing of an argument and the list of choices in its row. Rules that join
 * two options are not tested here, since the options may come in any order; flags such as
 * format_given record what such a rule needs to know. Apart from the table, the format for an
 * output file can be looked up by its extension.
 */
#include "batch/option_table.hpp"

#include <array>
#include <filesystem>

#include "batch/option_values.hpp"

namespace lwt {
namespace {

using Fault = std::optional<std::string>;

// Name and value stand together in each entry, so the order here decides how the choices are
// listed and nothing else. The count is part of the type: a ninth entry does not compile until the
// 8 is raised, while a count too large compiles and leaves an entry without a name at the end.
constexpr std::array<Named<OutputFormat>, 8> format_names{{
    {"text", OutputFormat::text},
    {"hardcopy", OutputFormat::hardcopy},
    {"json", OutputFormat::json},
    {"csv", OutputFormat::csv},
    {"html", OutputFormat::html},
    {"bulletin", OutputFormat::bulletin},
    {"jsonl", OutputFormat::jsonl},
    {"sqlite", OutputFormat::sqlite},
}};

// The names are spelled out again by hand in the help, the manual and the fault sentence of the
// table option, so a sixteenth table has to be added in those places as well as here.
constexpr std::array<Named<CsvTable>, 15> table_names{{
    {"summary", CsvTable::summary},
    {"downloads", CsvTable::downloads},
    {"hours", CsvTable::hours},
    {"weekdays", CsvTable::weekdays},
    {"days", CsvTable::days},
    {"speeds", CsvTable::speeds},
    {"callers", CsvTable::callers},
    {"cities", CsvTable::cities},
    {"files", CsvTable::files},
    {"weeks", CsvTable::weeks},
    {"months", CsvTable::months},
    {"years", CsvTable::years},
    {"calls", CsvTable::calls},
    {"transfers", CsvTable::transfers},
    {"events", CsvTable::events},
}};

// The singular forms belong to this option and the plural ones (days, weeks, months, years) to the
// table names above; neither list holds the other's spelling.
constexpr std::array<Named<DayGrouping>, 4> grouping_names{{
    {"day", DayGrouping::day},
    {"week", DayGrouping::week},
    {"month", DayGrouping::month},
    {"year", DayGrouping::year},
}};

// Here period is an order of the logs, by their earliest logon date, and not the length of time
// that the grouping names choose.
constexpr std::array<Named<LogOrder>, 3> order_names{{
    {"given", LogOrder::given},
    {"name", LogOrder::name},
    {"period", LogOrder::period},
}};

// The format an output file's extension stands for, in any case (names from DOS keep theirs).
constexpr std::array<Named<OutputFormat>, 11> extension_formats{{
    {".txt", OutputFormat::text},
    {".json", OutputFormat::json},
    {".csv", OutputFormat::csv},
    {".html", OutputFormat::html},
    {".htm", OutputFormat::html},
    {".ans", OutputFormat::bulletin},
    {".jsonl", OutputFormat::jsonl},
    {".ndjson", OutputFormat::jsonl},
    {".db", OutputFormat::sqlite},
    {".sqlite", OutputFormat::sqlite},
    {".sqlite3", OutputFormat::sqlite},
}};

// Copies the names out of a name table, so that the choices shown for an option and the names
// accepted for it come from one list and cannot drift apart. The count is deduced from the
// argument, which makes the result exactly as long as the table.
template <typename Value, std::size_t count>
constexpr std::array<std::string_view, count> names_of(
    const std::array<Named<Value>, count>& named) {
  std::array<std::string_view, count> names{};
  // The same index on both sides keeps the order of the table in the choices.
  for (std::size_t i = 0; i < count; ++i) names[i] = named[i].name;
  return names;
}

// These have static storage and last for the whole run, so a row may refer to one without owning
// it. The four arrays have different types, of 8, 15, 4 and 3 names, yet go into the same field of
// a row.
constexpr auto format_choices = names_of(format_names);
constexpr auto table_choices = names_of(table_names);
constexpr auto grouping_choices = names_of(grouping_names);
constexpr auto order_choices = names_of(order_names);

// Sets an argument apart inside a fault sentence. An empty argument shows as '' there, where
// without the quotes it would leave a gap that nobody could read.
std::string in_quotes(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// Does the work of both date options: date is the option to fill and option is its name, used in
// the fault sentence alone. A day relative to today is tried first, then a calendar date, and both
// pass the same check at the end. That check comes after date has been assigned, so after a fault
// date may hold a refused value and the options must not be used.
Fault set_date(OptionsRead& read, std::optional<std::chrono::year_month_day>& date,
               std::string_view option, std::string_view argument) {
  // A value here means the argument was a relative day, with 0 for today; no value sends the
  // argument on to the calendar reading below.
  const std::optional<int> days_before = days_before_today(argument);
  // Today's date matters to relative days alone. When it could not be found out, a written date
  // such as 2024-03-01 is still accepted, and the reason kept with today is returned just for an
  // argument that needs it.
  if (days_before && !read.today.date) return read.today.fault;
  // Remembered because the stored date no longer shows how it was written. The manual allows
  // relative days without --follow only, as a day counted from the start would not move at
  // midnight.
  if (days_before) read.relative_date_given = true;
  // The subtraction is done on a count of days, so it crosses months and leap years correctly:
  // with today at 2024-03-01, 1 day before gives 2024-02-29 and 2 days before give 2024-02-28.
  // Subtracting from the day field of a year_month_day would not carry into the month.
  date = days_before
             ? std::optional(std::chrono::year_month_day(std::chrono::sys_days(*read.today.date) -
                                                         std::chrono::days(*days_before)))
             : parse_calendar_date(argument);
  // Dates are written YYYY-MM-DD: none before the year 0000.
  if (!date || !date->ok() || date->year() < std::chrono::year{0}) {
    return "invalid date " + in_quotes(argument) + " for " + std::string(option) +
           " (YYYY-MM-DD, a calendar date)";
  }
  // A start after the end is not looked for at this point, because the other date may still be
  // ahead on the command line.
  return std::nullopt;
}

// The rows come in three groups: batch, interactive and information. The designated initialisers
// must follow the order in which the members are declared, so a new field goes into the same place
// in every row. A short name of '\0' stands for none, an empty argument goes with
// OptionValues::none, and choices are filled exactly where values is choice. Each set is a lambda
// without captures: what it needs, it reaches through read. The switches only turn something on;
// no row turns one off again. The manual texts are raw strings, so roff's backslashes and quotes
// stand as written.
constexpr OptionRow rows[] = {
    {
        .long_name = "format",
        .short_name = 'f',
        .argument = "FORMAT",
        .group = OptionGroup::batch,
        .values = OptionValues::choice,
        .choices = format_choices,
        .summary = "the format of the report",
        .help = "text, hardcopy, json, csv, html, bulletin, jsonl or\n"
                "sqlite; by default from the name of -o (.txt text,\n"
                ".json json, .csv csv, .html or .htm html, .ans\n"
                "bulletin, .jsonl or .ndjson jsonl, .db, .sqlite or\n"
                ".sqlite3 sqlite), text without -o",
        .manual = R"roff(the format of the reports:
.BR text ,
.BR hardcopy ,
.BR json ,
.BR csv ,
.BR html ,
.BR bulletin ,
.B jsonl
or
.B sqlite
(see
.BR FORMATS ).
By default the format follows the extension of the
.B \-o
file, in any case:
.B .txt
text,
.B .json
json,
.B .csv
csv,
.BR .html " or " .htm
html,
.B .ans
bulletin,
.BR .jsonl " or " .ndjson
jsonl,
.BR .db ", " .sqlite " or " .sqlite3
sqlite; any other name needs
.BR \-f .
Without
.BR \-o ,
text.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // Looks among the format names alone. Extensions, with their dots and their second
          // spellings such as .htm, have a table of their own and are not accepted as an argument
          // here.
          const auto format = value_named(format_names, argument);
          if (!format) {
            // This list is written by hand, as are those of the help and the manual. A format
            // added to format_names but not here would be accepted and yet be missing from the
            // sentence that tells the user what is accepted.
            return "invalid format " + in_quotes(argument) +
                   " (text, hardcopy, json, csv, html, bulletin, jsonl or sqlite)";
          }
          read.options.format = *format;
          // Set even when the format named is the one that would have been taken anyway, so that
          // "-f text" can be told from no -f at all. The difference counts with an output file: by
          // the manual its extension decides when no format is given.
          read.format_given = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "output",
        .short_name = 'o',
        .argument = "FILE",
        .group = OptionGroup::batch,
        .values = OptionValues::file,
        .choices = {},

        .summary = "write the report to FILE",
        .help = "write the report to FILE, whole or not at all, and\n"
                "leave FILE as it was when no log could be read\n"
                "(default, or '-': standard output); never one of the\n"
                "logs read",
        .manual = R"roff(write the report to
.I FILE
instead of standard output.
It is written to a temporary file beside
.I FILE
(an unnamed one where the file system allows) and renamed into place when complete, so a
reader never sees half a report, and a run that ends on a signal or a failure of the output
leaves no temporary file behind.
A run in which no log could be read leaves
.I FILE
as it was (status 1, the reasons on standard error): the last good report stays; when some
were read, the report is written with the failed logs in it.
.I FILE
is never one of the logs: an output that is a log named (the same file, through a link or a
hard link, or standard input redirected from it) or a name that the walk of a folder given
would read (its base name matches
.BR \-\-member ,
whether it exists yet or not) is refused before anything is read, with status 2 and
"logwatchtally: FILE is one of the logs read: LOG".
The walk of a folder never reads the output nor a temporary file of it
.RI ( FILE .XXXXXX,
which a run killed by SIGKILL may leave).
.B \-o \-
is standard output; a device or a FIFO
.RB ( /dev/null )
takes the report as it comes; a name that cannot be written is named with the system's reason
("logwatchtally: FILE: Is a directory").)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // '-' is standard output, as it is standard input among the logs.
          if (argument == "-") {
            // Clears the path instead of leaving it alone, so that a later '-' undoes an earlier
            // file: "-o a.txt -o -" ends with no path, which is standard output.
            read.options.output_path.reset();
          } else {
            // Takes the name as typed into a string of its own, as the argument is just a view of
            // someone else's characters. The file is not opened and its extension not looked at
            // yet, since a -f may still follow.
            read.options.output_path = std::string(argument);
          }
          return std::nullopt;
        },
    },
    {
        .long_name = "table",
        .short_name = '\0',
        .argument = "TABLE",
        .group = OptionGroup::batch,
        .values = OptionValues::choice,
        .choices = table_choices,
        .summary = "the table of -f csv and -f jsonl",
        .help = "the table of -f csv and -f jsonl: summary (default),\n"
                "downloads, hours, weekdays, days, speeds, callers,\n"
                "cities, files, weeks, months, years; calls, transfers,\n"
                "events (a row each)",
        .manual = R"roff(the table that
.B \-f csv
and
.B \-f jsonl
write:
.B summary
(the default, one row per log),
.B downloads
(one row per log and file name),
.BR hours ,
.BR weekdays ,
.BR days ,
.BR speeds ,
.BR callers ,
.BR cities ,
.BR files ,
.BR weeks ,
.B months
or
.B years
(one row per log and bucket);
.BR calls ,
.B transfers
or
.B events
(one row per call, per download and upload line, per line of the log; see
.BR "ROW TABLES" ).
.B days
is the table of
.B \-\-by
(its months with
.BR "\-\-by month" );
.BR weeks ,
.B months
and
.B years
are their own periods whatever
.B \-\-by
says.
Only with
.B \-f csv
or
.BR "\-f jsonl" .)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // The argument is matched against the table names only; whether the format has tables at
          // all is no concern of this row, because -f may stand after it.
          const auto table = value_named(table_names, argument);
          if (!table) {
            // The string pieces are joined by the compiler, so the blank that parts two names has
            // to stand inside one of them, as before "weeks" here.
            return "invalid table " + in_quotes(argument) +
                   " (summary, downloads, hours, weekdays, days, speeds, callers, cities, files,"
                   " weeks, months, years, calls, transfers or events)";
          }
          read.options.table = *table;
          // Tells a summary that was asked for from the summary taken by default. The manual
          // allows this option with csv and jsonl only, and the value alone could not show whether
          // it was given.
          read.table_given = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "combined",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::batch,
        .values = OptionValues::none,
        .choices = {},

        .summary = "also a report of all logs together",
        .help = "also one report of all logs together, after theirs",
        .manual = R"roff(after the reports of the logs, one more of all of them together, named
.BR *combined* :
counters and connect time summed, the earliest first logon and the latest last one, the
downloads merged by name.
A log that could not be read is not in it.)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Leaves combined_only as it is, so "--combined-only --combined" still asks for the
          // combined report alone.
          read.options.combined = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "combined-only",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::batch,
        .values = OptionValues::none,
        .choices = {},

        .summary = "only the report of all logs together",
        .help = "only the report of all logs together",
        .manual = R"roff(only the combined report.
It has no rows of its own and is never stored: with
.BR "\-\-table calls" ,
.BR transfers ,
.B events
or
.B \-f sqlite
it is a usage error.)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Both flags are set, which keeps a rule: combined_only is not true without combined.
          // Code that merely asks whether a combined report is wanted can therefore look at the
          // one flag, and the order of the two options makes no difference.
          read.options.combined = true;
          read.options.combined_only = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "since",
        .short_name = '\0',
        .argument = "DATE",
        .group = OptionGroup::batch,
        .values = OptionValues::text,
        .choices = {},

        .summary = "count the sessions from DATE on",
        .help = "count the sessions with a logon on DATE (YYYY-MM-DD,\n"
                "today, yesterday or -N: N days before today) or later",
        .manual = R"roff(count only the sessions whose logon date is
.I DATE
or later.
.I DATE
is
.IR YYYY \- MM \- DD ,
a date the calendar has, or
.BR today ,
.B yesterday
or
.BI \- N
.RI ( N
days before today), by the local calendar (see
.B LOGWATCHTALLY_TODAY
under ENVIRONMENT); with
.B \-\-follow
only
.IR YYYY \- MM \- DD ,
as a day counted from the start would not move at midnight.
A session is a logon line and the activity lines after it up to the next logon line; every
line is still read as in the whole log, the dates only decide what counts.
Activity before the first logon, and logons without a readable date, are then left out, and
the report's notes say so.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // The option is passed by reference and filled in place. Given twice, the later date
          // replaces the earlier one; the two are not narrowed to the later start.
          return set_date(read, read.options.since, "--since", argument);
        },
    },
    {
        .long_name = "until",
        .short_name = '\0',
        .argument = "DATE",
        .group = OptionGroup::batch,
        .values = OptionValues::text,
        .choices = {},

        .summary = "count the sessions up to DATE",
        .help = "count the sessions with a logon on DATE or earlier",
        .manual = R"roff(count only the sessions whose logon date is
.I DATE
or earlier.
A
.B \-\-since
after the
.B \-\-until
is a usage error.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // Goes through the same steps as the start date, so today, yesterday and -N are accepted
          // here too, although the help describes them just once. The day named is itself still
          // counted.
          return set_date(read, read.options.until, "--until", argument);
        },
    },
    {
        .long_name = "top",
        .short_name = '\0',
        .argument = "N",
        .group = OptionGroup::batch,
        .values = OptionValues::text,
        .choices = {},

        .summary = "the length of the top lists (0: all)",
        .help = "the length of the lists of top callers, cities and\n"
                "files (default 10; 0 for all)",
        .manual =
            R"roff(the length of the lists of top callers, top cities and top files, in every format (default
10;
.B 0
for all of them).)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // The test asks whether a number was read, not whether it is other than zero: 0 is a
          // good value here and means the whole list. A test of the number itself would refuse it.
          const auto top = whole_number<std::size_t>(argument);
          if (!top)
            return "invalid number " + in_quotes(argument) +
                   " for --top (a whole number; 0 for all)";
          // Stored as it is, with no upper limit: a number larger than the list is no fault at
          // this point.
          read.options.top = *top;
          return std::nullopt;
        },
    },
    {
        .long_name = "by",
        .short_name = '\0',
        .argument = "PERIOD",
        .group = OptionGroup::batch,
        .values = OptionValues::choice,
        .choices = grouping_choices,
        .summary = "calls and connect time by day, week, month or year",
        .help = "calls and connect time by PERIOD: day (default),\n"
                "week, month or year",
        .manual =
            R"roff(the calls, connect time, downloads and uploads over the period by day (the default), by
ISO week (Monday first, named by the date of its Monday), by calendar month or by calendar
year: every period from the first to the last, the empty ones as zero.
A period that the first or the last logon date, or
.B \-\-since
and
.BR \-\-until ,
cut is partial: the text and HTML reports mark it
.RB \(dq (17
of 31 days)\(dq, JSON and CSV give its
.B complete
and
.BR days_covered .)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          const auto by = value_named(grouping_names, argument);
          // The argument is refused before anything is stored, so the grouping keeps its former
          // value. The names in the sentence must be kept in step with grouping_names by hand.
          if (!by) return "invalid --by " + in_quotes(argument) + " (day, week, month or year)";
          // Replaces an earlier grouping, so with "--by week --by month" the month stands. By the
          // manual the tables weeks, months and years keep their own periods whatever is stored
          // here.
          read.options.by = *by;
          return std::nullopt;
        },
    },
    {
        .long_name = "compare",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::batch,
        .values = OptionValues::none,
        .choices = {},

        .summary = "each period beside the one before",
        .help = "each period beside the one before it: the change of\n"
                "its figures, and the last period first",
        .manual = R"roff(each period of
.B \-\-by
beside the one before it: for the calls, connect time, downloads and uploads the difference
and the percentage (rounded half away from zero to one decimal; none, \(dqn/a\(dq, when the
period before has zero).
JSON gives each period a
.B change
object (null in the first), CSV
.IB figure _delta
and
.IB figure _percent
columns; the text and HTML reports begin each log's periods with the last period against the
one before it, the bulletin gives it one line where it has room; the hardcopy is unchanged.
With
.B \-\-combined
the combined report compares the periods across the logs (a board that starts a new log each
month).)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Records the wish alone. Which periods are set side by side depends on the grouping,
          // which may come later on the command line, so neither a grouping nor a format is asked
          // for here.
          read.options.compare = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "sort",
        .short_name = '\0',
        .argument = "ORDER",
        .group = OptionGroup::batch,
        .values = OptionValues::choice,
        .choices = order_choices,
        .summary = "the order of the logs in the report",
        .help = "the order of the logs: given (default), name or\n"
                "period",
        .manual = R"roff(the order of the logs in every format:
.B given
(the default: the order of the command line, and inside a folder or an archive the order found
there),
.B name
(by the name shown, in byte order) or
.B period
(by the earliest logon date of the calls, the first day of the days; logs without one and
logs that could not be read last; ties by name).
The combined report is the same in every order.
With
.B name
or
.B period
every report is held until the last log is read, with its rows when a row table or a
database is asked for, so that the memory then grows with the logs.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          const auto order = value_named(order_names, argument);
          // A missing match ends here, so the dereference below is reached with a value. As in the
          // other rows of choices, the accepted names are repeated by hand in the sentence.
          if (!order) return "invalid --sort " + in_quotes(argument) + " (given, name or period)";
          // Only the order is chosen here. For a maintainer the choice has a price, given in the
          // manual: with name or period the reports are held until the last log is read, so memory
          // grows with the logs.
          read.options.sort = *order;
          return std::nullopt;
        },
    },
    {
        .long_name = "no-names",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::batch,
        .values = OptionValues::none,
        .choices = {},

        .summary = "-f bulletin: leave the callers out",
        .help = "-f bulletin: leave the callers out",
        .manual = R"roff(.B \-f bulletin
only: leave the callers out, for boards that keep them private.)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Accepted with every format, although it has a meaning for the bulletin alone: this
          // function cannot know whether a "-f bulletin" is still to come.
          read.options.no_names = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "ascii",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::batch,
        .values = OptionValues::none,
        .choices = {},

        .summary = "-f bulletin: plain ASCII, no colour",
        .help = "-f bulletin: plain ASCII, no colour",
        .manual = R"roff(.B \-f bulletin
only: plain ASCII and no colour.)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Independent of the switch that leaves out the callers: either can be given without the
          // other, and neither resets the other.
          read.options.ascii = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "member",
        .short_name = '\0',
        .argument = "GLOB",
        .group = OptionGroup::batch,
        .values = OptionValues::text,
        .choices = {},

        .summary = "the glob of the members read in folders and archives",
        .help = "in folders and archives, read the plain members whose\n"
                "base name matches GLOB (default: names beginning with\n"
                "CALLERS, in any case)",
        .manual =
            R"roff(in directories and archives, read the plain members whose base name matches the shell
pattern
.I GLOB
(by default the names that begin with CALLERS, in any case).
Archives and compressed members are searched whatever their name.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // A pattern given takes the place of the default and is not added to it: with "LOG*" a
          // plain member named CALLERS.1 is no longer read. Nothing is refused here, and a second
          // pattern replaces the first, so two kinds of names need one pattern that fits both.
          read.options.member_glob = std::string(argument);
          return std::nullopt;
        },
    },
    {
        .long_name = "max-member-size",
        .short_name = '\0',
        .argument = "SIZE",
        .group = OptionGroup::batch,
        .values = OptionValues::text,
        .choices = {},

        .summary = "a member larger than SIZE is a failed log",
        .help = "a member that expands beyond SIZE bytes is a\n"
                "failed log; K, M, G, T: units of 1024 (default 64G);\n"
                "past 256M a member waits in $TMPDIR (else /tmp) only\n"
                "while that keeps free a tenth of its file system or\n"
                "1G, the smaller: else it is a failed log",
        .manual = R"roff(a member that expands to more than
.I SIZE
bytes is a failed log (an archive bomb).
.I SIZE
is a number of bytes, or a whole number followed by
.BR K ", " M ", " G " or " T
(either case) in units of 1024; the default is 64G.
A member is expanded in memory up to 256 MiB and past that in an unlinked file in
.B $TMPDIR
(else
.BR /tmp ),
which it may fill only while the folder keeps free the smaller of a tenth of its file system
and 1 GiB (looked at every 64 MiB written): else it is a failed log, \(dqtoo large for the
temporary folder\(dq, and the disk is not filled for the other programs.
An interrupt (SIGINT, SIGTERM) during the expansion ends the run at once.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // The units are powers of 1024, not of 1000: 256M is 256 * 1024 * 1024 = 268435456
          // bytes, and the default of 64G is 68719476736 bytes.
          const auto size = parse_size(argument);
          if (!size) {
            // One sentence covers whatever parse_size does not accept, so it names both forms,
            // plain bytes and a whole number with a unit, instead of the exact cause.
            return "invalid size " + in_quotes(argument) +
                   " for --max-member-size (bytes, or a whole number with K, M, G or T)";
          }
          // Kept in bytes with the unit already worked in, so that a reader of the option has no
          // unit to deal with.
          read.options.max_member_size = *size;
          return std::nullopt;
        },
    },
    {
        .long_name = "jobs",
        .short_name = 'j',
        .argument = "N",
        .group = OptionGroup::batch,
        .values = OptionValues::text,
        .choices = {},

        .summary = "read N logs at a time",
        .help = "read N logs at a time, a large one with N cores when\n"
                "it is alone (default: the cores this process may run\n"
                "on; at most 4 a core); the output is the same for\n"
                "any N",
        .manual = R"roff(read up to
.I N
logs at a time,
.I N
1 or more (default: the number of cores this process may run on; at most 4 times that many
are started, and fewer when the system starts no more threads).
From 8 cores on, when
.I N
is the number of cores, several logs are read
.I N
\- 1 at a time, the last core left to the writing of the reports.
A large log is read by several of them at once when no other log waits for them; the output
is the same for every
.IR N .)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // Read as an unsigned number, the type in which the job pool takes its count of jobs.
          const auto jobs = whole_number<unsigned>(argument);
          // The order of the two tests matters: the number may be looked at only once it is known
          // to be there. Zero is refused here, unlike in the length of the top lists, because a
          // run with no log at a time could not read anything.
          if (!jobs || *jobs == 0)
            return "invalid number of jobs " + in_quotes(argument) + " (1 or more)";
          // The number is stored as asked for, and a large one is no fault. The limits come later
          // and depend on the machine: most_jobs_a_core caps it, so on 2 cores at most 8 are
          // started, and job_threads turns 8 jobs on 8 cores into 7.
          read.options.jobs = *jobs;
          return std::nullopt;
        },
    },
    {
        .long_name = "state",
        .short_name = '\0',
        .argument = "FILE",
        .group = OptionGroup::batch,
        .values = OptionValues::file_or_folder,
        .choices = {},

        .summary = "keep the state of the logs read in FILE",
        .help = "keep in FILE what each plain-file log read needs to go\n"
                "on from, and read of it next time only what was\n"
                "appended (the report is the same); a log replaced,\n"
                "truncated or rotated is read whole",
        .manual = R"roff(keep in
.I FILE
what each plain-file log of the run needs to go on from where this run stopped, and read of
it next time only the records appended since (and the few before them that a new record can
pair anew): the report is the same, byte for byte, in every format.
A log is taken for the same log when its device and inode, its first 4 KiB (all it had, while
it was shorter) and the 4 KiB before the end last read are as they were, and it is not shorter;
otherwise (replaced, truncated, rotated, rewritten) it is read whole and standard error says
why.
An edit in the middle of a log that keeps all of these cannot be seen: its report goes on from
the old counts.
A log read with other
.B \-\-since
or
.B \-\-until
dates than last time is read whole.
Standard input, archives and compressed logs are read whole each time.
The entries of logs not in the run are kept.
.I FILE
is replaced whole once the report is complete, under a lock on
.IR FILE .lock,
so two runs at once keep each other's entries; a state file that is damaged, another program's
or of a newer version is said, every log is read whole, and it is written anew.
Beside it,
.IR FILE .addends
keeps the calls' connect-time addends; a run appends those of the calls it adds before
.I FILE
is replaced, and a log whose addends are damaged or gone is read whole, and said.
.I FILE
is never the output, and the run never reads it, its lock, its addends or their temporary files
as a log.
Its layout is in
.I doc/state-format.md
of the sources.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // Neither opened nor tested here, so a file that does not exist yet is accepted. A '-'
          // gets no special treatment as it does for the output: it is stored like any other name.
          read.options.state_path = std::string(argument);
          return std::nullopt;
        },
    },
    {
        .long_name = "follow",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::batch,
        .values = OptionValues::none,
        .choices = {},

        .summary = "write the report again whenever a log changes",
        .help = "write the report to -o FILE, then again whenever a\n"
                "log grows, is truncated or is replaced, reading only\n"
                "what was appended; FILE is always replaced whole",
        .manual = R"roff(write the report to
.BR \-o " \fIFILE\fR,"
then watch the logs and write it again whenever one has grown, been truncated or been
replaced, reading only what was appended (as
.B \-\-state
does, in memory; with
.B \-\-state
as well, the state file is replaced after each write).
Every write replaces
.I FILE
whole: a reader never sees half a report.
Changes are noticed by
.BR inotify (7)
where the file system gives it, and by looking at the logs every interval in any case (a log
on a network share sends no events).
Only plain files named on the command line are followed:
.B \-\-follow
without
.BR \-o ,
with
.BR "\-o \-" ,
with standard input, a folder, an archive or a compressed log is a usage error (status 2).
A log that disappears (a rotation: renamed, then made anew) is waited for one interval, then
counts as failed in the next write; when no log can be read,
.I FILE
stays as it was.
It is read again when it comes back.
SIGINT, SIGTERM and SIGHUP end it at once with status 128 plus the signal number, without
another write and without a temporary file left.
Standard error shows failures only; no progress line.
For several outputs, run several followers.)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // What following needs besides, such as an output file and plain logs, is not asked for
          // here, because those arguments may come later. run_follow itself clears this flag in
          // the copy of the options it uses for its single writes.
          read.options.follow = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "interval",
        .short_name = '\0',
        .argument = "SECONDS",
        .group = OptionGroup::batch,
        .values = OptionValues::text,
        .choices = {},

        .summary = "--follow: seconds between writes",
        .help = "--follow: at most one write so often, and the logs\n"
                "looked at so often at the latest (default 1)",
        .manual = R"roff(with
.BR \-\-follow :
at most one write every
.I SECONDS
(fractions allowed; default 1); the first write after a change comes within one interval where
inotify tells of it, within two where only the looking finds it.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // Fractions are allowed, so the whole-number reading used by the other rows would not do
          // here.
          const std::optional<double> seconds = decimal_seconds(argument);
          // Zero has to be refused, not just text that is no number: with an interval of 0 the
          // deadline in run_follow would have passed at each wait, poll would return at once, and
          // the follower would look at the logs without a pause.
          if (!seconds || *seconds <= 0) {
            return "invalid interval " + in_quotes(argument) +
                   " (seconds, more than 0; fractions allowed)";
          }
          // Kept in seconds as a double and turned into clock time by run_follow: 0.5 becomes 500
          // milliseconds there. The value serves twice, as the least time between two writes and
          // as the longest time between two looks at the logs.
          read.options.interval_seconds = *seconds;
          // Tells "--interval 1" from the default of 1, which the number alone cannot. The option
          // has a meaning with --follow only, and that one may stand on either side of it.
          read.interval_given = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "refresh",
        .short_name = '\0',
        .argument = "SECONDS",
        .group = OptionGroup::batch,
        .values = OptionValues::text,
        .choices = {},

        .summary = "-f html: the page reloads itself so often",
        .help = "-f html: the page reloads itself so often (5 or more;\n"
                "with --follow, by default the interval or 5)",
        .manual = R"roff(with
.BR "\-f html" :
a
.B <meta http\-equiv="refresh">
in the page, so that an open page reloads itself every
.I SECONDS
(5 or more); no script, the content security policy stays.
With
.B \-\-follow
the default is the larger of the interval and 5; without it, for a page a
.BR cron (8)
job rewrites, there is none unless given.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // Whole seconds are read here, so 7.5, which would be a good interval, is not meant to
          // pass as a refresh.
          const auto seconds = whole_number<unsigned>(argument);
          // The least value itself is allowed: by the texts of this row 5 passes and 4 does not.
          // The presence of the number is tested first, as the comparison reads it.
          if (!seconds || *seconds < minimum_refresh_seconds) {
            // The 5 is typed into this sentence and into the help and manual of the row, while the
            // test uses minimum_refresh_seconds; a change of the constant must be carried into all
            // three texts.
            return "invalid refresh " + in_quotes(argument) + " (whole seconds, 5 or more)";
          }
          // Stores a value that was given and works out no default, since --follow and --interval
          // may still come. By the manual the default with --follow is the larger of the interval
          // and 5: an interval of 2 gives 5, one of 30 gives 30.
          read.options.refresh_seconds = *seconds;
          return std::nullopt;
        },
    },
    {
        .long_name = "quiet",
        .short_name = 'q',
        .argument = "",
        .group = OptionGroup::batch,
        .values = OptionValues::none,
        .choices = {},

        .summary = "no progress line and no warnings",
        .help = "no progress line on standard error, and no warning\n"
                "of a log that is read (no CALLERS line, the same\n"
                "content as another log; with --state, a log read\n"
                "whole)",
        .manual =
            R"roff(no progress line on standard error, and no warning about a log that is read: neither
.RI \(dq NAME :\~no\~record\~looks\~like\~a\~CALLERS\~line\(dq
nor
.RI \(dq NAME :\~same\~content\~as\~ OTHER \(dq,
nor a note of a log of
.B \-\-state
read whole.)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Silences messages and leaves the report alone: LogContentCheck still notes a log with
          // the same content for the combined report. run_follow turns the same flag on for its
          // writes, whether it was given or not.
          read.options.quiet = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "strict",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::batch,
        .values = OptionValues::none,
        .choices = {},

        .summary = "a log without a CALLERS line is a failed log",
        .help = "a log in which no record looks like a CALLERS line\n"
                "is a failed log",
        .manual =
            R"roff(a log that is not empty in which no record looks like a CALLERS line (no logon line holds
\(dqon at\(dq and no activity line a keyword of the counts: junk, another board's log) is a
failed log, and the run ends with 1.
Without it such a log is reported, with zero counts, the note
\(dqno record looks like a CALLERS line\(dq first among its notes and its name on standard error.
An empty file is always a log of zero counts.)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Changes the result and not merely the messages: LogContentCheck puts a failed report
          // in the place of a log without a recognisable line. It tests this flag before quiet, so
          // with both given the log fails all the same.
          read.options.strict = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "no-pager",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::batch,
        .values = OptionValues::none,
        .choices = {},

        .summary = "write the text report without a pager",
        .help = "write the text report to a terminal directly, not\n"
                "through $PAGER (by default less -FRX; an empty PAGER:\n"
                "none)",
        .manual = R"roff(write the text report to a terminal directly, not through the pager
.RB ( $PAGER ,
else
.BR "less \-FRX" ).)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Named for the exception, so that false, the state without the option, keeps the pager.
          // No check for a terminal or for the text format is made here.
          read.options.no_pager = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "hardcopy",
        .short_name = '\0',
        .argument = "DEST",
        .group = OptionGroup::interactive,
        .values = OptionValues::file,
        .choices = {},

        .summary = "the hardcopy destination of the interactive report",
        .help = "the hardcopy destination, over CONFIG.LWT's: a file,\n"
                "SCRN:, LPT1: to LPT3:, COM1: or COM2:",
        .manual =
            R"roff(the hardcopy destination, over the one of CONFIG.LWT: a file name or a device name as in
CONFIG.LWT.)roff",
        .set = [](OptionsRead& read, std::string_view argument) -> Fault {
          // Stored as typed: a device such as LPT1: is not told from a file name here. This is the
          // destination for the interactive report and has nothing to do with "-f hardcopy", which
          // chooses a format of the batch report and leaves this field alone.
          read.options.hardcopy_destination = std::string(argument);
          return std::nullopt;
        },
    },
    {
        .long_name = "mono",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::interactive,
        .values = OptionValues::none,
        .choices = {},

        .summary = "the monochrome screen of the interactive report",
        .help = "the monochrome screen, over CONFIG.LWT's mode",
        .manual = R"roff(the monochrome screen, over the screen mode of CONFIG.LWT.)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Works in one direction: no row asks for a colour screen, so a monochrome mode in
          // CONFIG.LWT cannot be overridden from the command line.
          read.options.mono = true;
          return std::nullopt;
        },
    },
    {
        .long_name = "help",
        .short_name = 'h',
        .argument = "",
        .group = OptionGroup::information,
        .values = OptionValues::none,
        .choices = {},

        .summary = "display the help and exit",
        .help = "display this help and exit",
        .manual = R"roff(show the help and exit)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Nothing is printed here; the function just records which answer is wanted, and the
          // options stored before it stay as they are. Acting on the answer is left to whoever
          // holds the OptionsRead.
          read.answer = Command::help;
          return std::nullopt;
        },
    },
    {
        .long_name = "version",
        .short_name = '\0',
        .argument = "",
        .group = OptionGroup::information,
        .values = OptionValues::none,
        .choices = {},

        .summary = "output version information and exit",
        .help = "output version information and exit",
        .manual = R"roff(show the version and exit)roff",
        .set = [](OptionsRead& read, std::string_view) -> Fault {
          // Writes the same field as the help option, so there is one answer at most: when both
          // are applied, the later one stands.
          read.answer = Command::version;
          return std::nullopt;
        },
    },
};

}  // namespace

// Gives a view of the rows and copies nothing. The table is a compile-time constant with static
// storage, so the view stays valid for the whole run and can be asked for even while other static
// objects are being set up. The rows come in the order written above, which a caller that goes
// through them will see.
std::span<const OptionRow> option_table() {
  return rows;
}

// Finds the format for an output file by its last extension: out/report.CSV gives csv, and
// report.json.txt gives text. The file is not touched and need not exist.
std::optional<OutputFormat> format_of_extension(const std::string& path) {
  // Only the last part of the path counts, so site.html/today has no extension although its folder
  // has one. A name whose single dot comes first, such as .json, counts as a name without an
  // extension and gives an empty string here, which fits no entry.
  const std::string extension = std::filesystem::path(path).filename().extension().string();
  for (const auto& entry : extension_formats) {
    // The extension is compared whole and with its dot, which is why the entries carry theirs. No
    // entry can hide another by being its beginning: .json does not catch .jsonl, nor .htm a
    // .html, so the order of the entries is free.
    if (same_without_case(entry.name, extension)) return entry.value;
  }
  // No value instead of a fallback to text, so that the caller can tell an unknown extension from
  // .txt; by the manual such a name needs a format given with -f.
  return std::nullopt;
}

}  // namespace lwt
