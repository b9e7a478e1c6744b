#pragma once
// The options of the command line, one row each: its names, its argument and the values a shell
// may offer for it, its lines of --help, its paragraph of the man page and what it sets. The
// getopt table, --help, the man page's OPTIONS section and the shell completions are all made
// from these rows, so an option is added in one place.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch/options.hpp"

namespace lwt {

// The groups in the order --help and the man page show them. The interactive settings stand
// apart: they alone leave a run with one log the interactive report.
enum class OptionGroup { batch, interactive, information };

// What a shell completes the argument with.
enum class OptionValues {
  none,            // the option takes no argument
  choice,          // one of the row's choices
  file,            // a file name
  file_or_folder,  // a file or a folder
  text,            // anything (a glob, a number, a date): nothing to offer
};

// What the options read so far have given; the checks that need the whole command line run
// on it after the last option.
struct OptionsRead {
  BatchOptions options;
  // The day that today, yesterday and -N count from; without one, the fault they are refused
  // with.
  TodayOfRun today;
  std::optional<Command> answer;  // --help or --version: the parse ends there
  bool format_given = false;
  bool table_given = false;
  bool interval_given = false;
  bool relative_date_given = false;  // today, yesterday or -N: the day the run starts counts
};

// Takes the option's argument (empty for an option without one) into what is read; the
// message of a usage error when the argument is not one the option takes.
using OptionSetter = std::optional<std::string> (*)(OptionsRead& read, std::string_view argument);

struct OptionRow {
  std::string_view long_name;  // without its dashes
  char short_name = '\0';      // '\0': none
  std::string_view argument;   // its name in --help (FORMAT); empty: the option takes none
  OptionGroup group = OptionGroup::batch;
  OptionValues values = OptionValues::none;
  std::span<const std::string_view> choices;  // OptionValues::choice: every value taken
  std::string_view summary;                   // one line for the shells' completion menus
  std::string_view help;                      // the description in --help, its lines joined by '\n'
  std::string_view manual;  // the man page's paragraph under the option's tag, in roff
  OptionSetter set = nullptr;
};

// Every option, in the order of --help and the man page.
std::span<const OptionRow> option_table();

// The heading of a group in --help (empty: none, only the blank line before it) and in the
// man page (its .SS line and the text under it, in roff).
std::string_view help_heading(OptionGroup group);
std::string_view manual_heading(OptionGroup group);

// The option's part of --help: its names and argument in a column of 24, then its description,
// each line ended by '\n'.
std::string help_lines(const OptionRow& row);

// The option's tagged paragraph in the man page: ".TP", the tag, the paragraph.
std::string manual_paragraph(const OptionRow& row);

// The OPTIONS section's part made from the rows: each group's heading and its paragraphs.
std::string manual_options();

// The format an output file's extension stands for, in any case; none for any other.
std::optional<OutputFormat> format_of_extension(const std::string& path);

}  // namespace lwt
