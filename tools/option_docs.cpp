// Writes what is made from the table of options (src/batch/option_table.cpp):
//
//   option_docs man PAGE              PAGE's options section made anew, PAGE rewritten if it
//   differs option_docs check-man PAGE        status 1 and a message when PAGE's options section is
//   stale option_docs bash|zsh|fish [FILE]  the completion file of that shell, in FILE or on
//   standard
//                                     output
//
// The man page's options section lies between the lines ".\" BEGIN OPTIONS..." and
// ".\" END OPTIONS"; the rest of the page is written by hand.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "batch/option_table.hpp"

namespace {

using lwt::OptionGroup;
using lwt::OptionRow;
using lwt::OptionValues;

// In the page these read as .\" followed by the words: comment lines of the man page source, which
// are not printed. Both are matched as prefixes, so more text may follow on the same line.
constexpr std::string_view begin_marker = ".\\\" BEGIN OPTIONS";
constexpr std::string_view end_marker = ".\\\" END OPTIONS";

// The page with the lines between the markers made from the table; empty when a marker is
// missing.
std::string page_made_anew(const std::string& page) {
  // The first BEGIN in the page counts, and END is sought from there on, so an END standing
  // earlier is ignored.
  const std::size_t begin = page.find(begin_marker);
  if (begin == std::string::npos) return {};
  // The BEGIN comment may run over several comment lines: the section starts after them.
  std::size_t start = page.find('\n', begin);
  // Comment lines right after BEGIN are kept as part of the handwritten page. The END marker is a
  // comment line too, so without the second test an empty section would be run through and its end
  // passed. For the same reason the table's text must not open with a comment line: the next run
  // would keep it and put the new text after it. When the newline is the page's last character,
  // start + 1 equals the size, which compare allows.
  while (start != std::string::npos && page.compare(start + 1, 3, ".\\\"") == 0 &&
         page.compare(start + 1, end_marker.size(), end_marker) != 0) {
    start = page.find('\n', start + 1);
  }
  const std::size_t end = page.find(end_marker, begin);
  // With an empty section end is start + 1 and passes; end < start means that END stands within
  // the BEGIN line itself.
  if (start == std::string::npos || end == std::string::npos || end < start) return {};
  // The newline at start and the END marker are both kept, so a second run finds the same borders
  // and gives the same page, which the comparison in main relies on.
  return page.substr(0, start + 1) + lwt::manual_options() + page.substr(end);
}

// The choices are parted by single spaces, and the shells split them there again, so a choice must
// not hold a space. bash_completion also puts the result between single quotes unescaped, so it
// must not hold a quote either.
std::string words(const OptionRow& row) {
  std::string text;
  for (const std::string_view choice : row.choices) {
    text += (text.empty() ? "" : " ") + std::string(choice);
  }
  return text;
}

std::string short_form(const OptionRow& row) {
  return row.short_name != '\0' ? std::string("-") + row.short_name : std::string();
}

// In single quotes of a shell: a quote ends them, is escaped and opens them again.
std::string single_quoted(std::string_view text) {
  // For example, it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string bash_completion() {
  std::string names;
  std::string cases;
  for (const OptionRow& row : lwt::option_table()) {
    names += (names.empty() ? "" : " ") + std::string("--") + std::string(row.long_name);
    if (row.short_name != '\0') names += " " + short_form(row);
    // An option without a value gets no case: the word after it is completed like any other, as an
    // option or a file name.
    if (row.values == OptionValues::none) continue;
    std::string pattern = "--" + std::string(row.long_name);
    // Gives a pattern such as -x|--long, so that one case serves both spellings.
    if (row.short_name != '\0') pattern = short_form(row) + "|" + pattern;
    std::string reply;
    switch (row.values) {
      case OptionValues::choice:
        reply = "COMPREPLY=($(compgen -W '" + words(row) + "' -- \"$cur\"))";
        break;
      case OptionValues::file:
      case OptionValues::file_or_folder:
        reply = "COMPREPLY=($(compgen -f -- \"$cur\"))";
        break;
      case OptionValues::text:
      // Rows with none were skipped above; the label only keeps the switch complete.
      case OptionValues::none:
        reply = "COMPREPLY=()";
        break;
    }
    // The return keeps the general completion after esac from replacing COMPREPLY.
    cases += "    " + pattern + ")\n      " + reply + "\n      return\n      ;;\n";
  }
  // If '=' breaks words, --name=val arrives as three words: with the cursor on '=' prev is already
  // --name, and on val it is taken from two words back. If not, the single word is cut at its
  // first '='; prev is set before cur, since it is read from the old cur.
  return "# bash completion for logwatchtally\n"
         "_logwatchtally() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
         "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  # --option=value is split at the '=' where '=' breaks words.\n"
         "  if [[ $cur == = ]]; then\n"
         "    cur=\n"
         "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
         "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
         "  elif [[ $cur == --*=* ]]; then\n"
         "    prev=${cur%%=*} cur=${cur#*=}\n"
         "  fi\n"
         "  case $prev in\n" +
         cases +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W '" +
         names +
         "' -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _logwatchtally logwatchtally\n";
}

// The description in _arguments' brackets, where a ']' would end it.
std::string zsh_description(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == ']') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string zsh_completion() {
  std::string zsh_arguments;
  for (const OptionRow& row : lwt::option_table()) {
    const std::string long_form = "--" + std::string(row.long_name);
    const bool takes = row.values != OptionValues::none;
    std::string action;
    // The action is :ARGUMENT:ACTION as _arguments reads it. A lone space as the action asks for a
    // value but offers no matches.
    switch (row.values) {
      case OptionValues::choice:
        action = ":" + std::string(row.argument) + ":(" + words(row) + ")";
        break;
      case OptionValues::file:
        action = ":" + std::string(row.argument) + ":_files";
        break;
      case OptionValues::file_or_folder:
        action = ":" + std::string(row.argument) + ":_files";
        break;
      case OptionValues::text:
        action = ":" + std::string(row.argument) + ": ";
        break;
      case OptionValues::none:
        break;
    }
    const std::string description = "[" + zsh_description(row.summary) + "]" + action;
    // (- *) makes zsh offer no other option and no log file once such an option is given.
    const std::string exclusive = row.group == OptionGroup::information ? "(- *)" : "";
    if (row.short_name != '\0') {
      // The braces stay outside the quotes so that zsh expands them into two specs with the same
      // description: '(-x --long)'{-x+,--long=}'[...]'. The list in front keeps one spelling from
      // being offered after the other. The + lets the value follow -x directly or as the next
      // word, the = lets it follow --long after '=' or as the next word.
      const std::string both = "(" + short_form(row) + " " + long_form + ")";
      zsh_arguments += "  " + single_quoted(exclusive.empty() ? both : exclusive) + "{" +
                       short_form(row) + (takes ? "+" : "") + "," + long_form + (takes ? "=" : "") +
                       "}" + single_quoted(description) + " \\\n";
    } else {
      zsh_arguments +=
          "  " + single_quoted(exclusive + long_form + (takes ? "=" : "") + description) + " \\\n";
    }
  }
  // Each option line ends in a backslash, so the line for the log files must come last to end the
  // command.
  return "#compdef logwatchtally\n"
         "# zsh completion for logwatchtally\n"
         "_arguments -s -S \\\n" +
         zsh_arguments + "  '*:LOG:_files'\n";
}

std::string fish_completion() {
  std::string lines = "# fish completion for logwatchtally\n";
  for (const OptionRow& row : lwt::option_table()) {
    std::string line = "complete -c logwatchtally";
    if (row.short_name != '\0') line += " -s " + std::string(1, row.short_name);
    line += " -l " + std::string(row.long_name);
    // In fish, -x asks for a value and offers no files, while -r -F asks for one and offers files
    // even where they are otherwise turned off.
    switch (row.values) {
      case OptionValues::choice:
        line += " -x -a " + single_quoted(words(row));
        break;
      case OptionValues::file:
      case OptionValues::file_or_folder:
        line += " -r -F";
        break;
      case OptionValues::text:
        line += " -x";
        break;
      case OptionValues::none:
        break;
    }
    lines += line + " -d " + single_quoted(row.summary) + "\n";
  }
  return lines;
}

std::string read_whole(const char* path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  // Inserting the buffer does not change the state of in, so ok is false when the file could not
  // be opened. An empty file is ok and gives an empty string, which main turns down for want of
  // markers.
  ok = static_cast<bool>(in) || in.eof();
  return content.str();
}

bool write_whole(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing writes out what is still buffered, so a failure there shows in the test that follows.
  out.close();
  if (out) return true;
  std::fprintf(stderr, "option_docs: %s: cannot be written\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc >= 2 ? argv[1] : "";
  if ((what == "man" || what == "check-man") && argc == 3) {
    bool ok = false;
    const std::string page = read_whole(argv[2], ok);
    const std::string made = page_made_anew(page);
    if (!ok || made.empty()) {
      std::fprintf(stderr, "option_docs: %s: cannot be read, or lacks the options markers\n",
                   argv[2]);
      return 1;
    }
    // A page that is up to date is not written again, so its modification time stays as it was.
    if (made == page) return 0;
    if (what == "man") return write_whole(argv[2], made) ? 0 : 1;
    std::fprintf(stderr,
                 "option_docs: the options section of %s is not the table's: run"
                 " cmake --build build --target man_page\n",
                 argv[2]);
    return 1;
  }
  std::string text;
  if (what == "bash" && (argc == 2 || argc == 3)) {
    text = bash_completion();
  } else if (what == "zsh" && (argc == 2 || argc == 3)) {
    text = zsh_completion();
  } else if (what == "fish" && (argc == 2 || argc == 3)) {
    text = fish_completion();
  } else {
    std::fprintf(stderr,
                 "Usage: option_docs man|check-man PAGE, or option_docs bash|zsh|fish [FILE]\n");
    return 2;
  }
  if (argc == 3) return write_whole(argv[2], text) ? 0 : 1;
  std::cout << text;
  // Flushing before the status is chosen lets a failed write to standard output end in status 1.
  return std::cout.flush() ? 0 : 1;
}
