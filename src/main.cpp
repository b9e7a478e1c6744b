// LOGWATCHTALLY: statistics of an RBBS-PC CALLERS log, in a terminal.

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/cp437.hpp"
#include "interactive/program.hpp"
#include "io/signal_watch.hpp"
#include "terminal/curses_terminal.hpp"

namespace {

constexpr std::string_view usage_line = "Usage: logwatchtally [--help] [--version]\n";

void print_help() {
  std::fputs(
      "Usage: logwatchtally [OPTION]\n"
      "Show the statistics of an RBBS-PC bulletin board's CALLERS log.\n"
      "\n"
      "Run it in the folder that holds CONFIG.LWT; when there is none, it asks for the screen\n"
      "mode, the CALLERS file and the hardcopy destination, and writes one. The CALLERS file\n"
      "is only read. Keys: F1 or ';' switches the statistics pages, Home, End, PgUp and PgDn\n"
      "page the download summary, Esc ends (and offers the hardcopy).\n"
      "\n"
      "      --help     display this help and exit\n"
      "      --version  output version information and exit\n"
      "\n"
      "Exit status: 0 after a normal end, 1 after an error end, 2 for a wrong argument.\n"
      "NO_COLOR set in the environment gives the monochrome screen.\n",
      stdout);
}

// Error lines hold bytes of the log, and messages the value of TERM: shown as their glyphs,
// never raw.
std::string printable(std::string_view bytes, bool utf8) {
  if (utf8) return lwt::cp437_to_utf8(bytes);
  std::string text;
  for (unsigned char byte : bytes) text.push_back(lwt::cp437_ascii(byte));
  return text;
}

// Whether the environment's locale has UTF-8 characters; the character type is taken from it.
bool utf8_locale() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The status of --help and --version: what they wrote must have reached standard output.
int standard_output_status() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  const int failure = errno;
  std::fprintf(stderr, "logwatchtally: cannot write to standard output: %s\n",
               std::strerror(failure));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      print_help();
      return standard_output_status();
    }
    if (argc == 2 && argument == "--version") {
      std::fputs("logwatchtally " LWT_VERSION "\n", stdout);
      return standard_output_status();
    }
    std::fputs(usage_line.data(), stderr);
    return 2;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("logwatchtally: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  // A printer spooler that goes away must show as a failed write, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file size limit (ulimit -f) fails as on a full disk and takes the error
  // path, instead of ending the program with the terminal raw and a temporary file left.
  std::signal(SIGXFSZ, SIG_IGN);

  lwt::ProgramResult result;
  int signal_number = 0;
  try {
    // The watch outlives the terminal, so that a signal is held back until the terminal has been
    // given back.
    lwt::SignalWatch signals;
    lwt::CursesTerminal terminal(signals);
    result = lwt::run_program(terminal, &signals);
  } catch (const lwt::EndingSignal& ending) {
    signal_number = ending.signal_number();
  } catch (const std::exception& failure) {
    const std::string text = "logwatchtally: " + printable(failure.what(), utf8_locale()) + "\n";
    std::fputs(text.c_str(), stderr);
    return 1;
  }

  const bool utf8 = utf8_locale();
  for (const std::string& line : result.error_lines) {
    const std::string text = printable(line, utf8) + "\n";
    std::fputs(text.c_str(), stderr);
  }
  if (signal_number != 0) return 128 + signal_number;
  return result.exit_status;
}
