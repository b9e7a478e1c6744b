// --help's lines and the man page's paragraphs, made from the rows of the table of options.
#include <optional>
#include <string>

#include "batch/option_table.hpp"

namespace lwt {
namespace {

// A name in roff: every '-' is "\-", so that it is a hyphen-minus in every output.
std::string roff_name(std::string_view name) {
  std::string roff;
  for (const char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

}  // namespace

std::string_view help_heading(OptionGroup group) {
  switch (group) {
    case OptionGroup::batch:
      return "Batch reports:";
    case OptionGroup::interactive:
      return "Interactive report on one LOG (no effect in a batch run):";
    case OptionGroup::information:
      break;
  }
  return "";
}

std::string_view manual_heading(OptionGroup group) {
  switch (group) {
    case OptionGroup::batch:
      return ".SS Batch reports";
    case OptionGroup::interactive:
      return ".SS The interactive report on one log\nThese two have no effect in a batch run.";
    case OptionGroup::information:
      break;
  }
  return ".SS Information";
}

std::string help_lines(const OptionRow& row) {
  std::string names =
      row.short_name != '\0' ? std::string("  -") + row.short_name + ", " : "      ";
  names += "--" + std::string(row.long_name);
  if (!row.argument.empty()) names += "=" + std::string(row.argument);
  // The descriptions start in column 25; a longer name keeps two blanks before its own.
  names += names.size() < 24 ? std::string(24 - names.size(), ' ') : std::string(2, ' ');
  std::string text;
  std::string_view rest = row.help;
  for (bool first = true;; first = false) {
    const std::size_t end = rest.find('\n');
    text += (first ? names : std::string(24, ' ')) + std::string(rest.substr(0, end)) + "\n";
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return text;
}

std::string manual_paragraph(const OptionRow& row) {
  std::string names = "\\-\\-" + roff_name(row.long_name);
  if (row.short_name != '\0') names = "\\-" + std::string(1, row.short_name) + " \", \" " + names;
  std::string tag;
  if (row.argument.empty()) {
    tag = (row.short_name != '\0' ? ".BR " : ".B ") + names;
  } else if (row.values == OptionValues::choice &&
             row.argument.find('|') != std::string_view::npos) {
    // Values spelled out (day|month) are set in bold, as they are typed.
    std::string values;
    for (const std::string_view choice : row.choices) {
      values += (values.empty() ? "" : "|") + std::string("\\fB") + roff_name(choice) + "\\fR";
    }
    tag = ".BR " + names + " =" + values;
  } else {
    tag = ".BR " + names + " =\\fI" + std::string(row.argument) + "\\fR";
  }
  return ".TP\n" + tag + "\n" + std::string(row.manual) + "\n";
}

std::string manual_options() {
  std::string text;
  std::optional<OptionGroup> group;
  for (const OptionRow& row : option_table()) {
    if (row.group != group) {
      group = row.group;
      text += std::string(manual_heading(row.group)) + "\n";
    }
    text += manual_paragraph(row);
  }
  return text;
}

}  // namespace lwt
