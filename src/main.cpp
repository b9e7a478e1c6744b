// LOGWATCHTALLY: statistics of an RBBS-PC CALLERS log, in a terminal or as batch reports.
// main picks the front end from the arguments: none, the interactive program; one log with the
// terminal on both sides, the interactive report on that log; otherwise a batch run.

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.hpp"
#include "batch/batch.hpp"
#include "batch/options.hpp"
#include "interactive/program.hpp"
#include "io/log_inputs.hpp"
#include "io/signal_watch.hpp"
#include "terminal/curses_terminal.hpp"

namespace {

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

int run_interactive(const lwt::LogOnCommandLine* log) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("logwatchtally: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  // A printer spooler that goes away must show as a failed write, not end the program.
  std::signal(SIGPIPE, SIG_IGN);

  lwt::ProgramResult result;
  int signal_number = 0;
  try {
    // The watch outlives the terminal, so that a signal is held back until the terminal has been
    // given back.
    lwt::SignalWatch signals;
    lwt::CursesTerminal terminal(signals);
    result = lwt::run_program(terminal, &signals, log);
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

// A batch run ends with 128 + n after an ending signal, its output file never left half written.
// A signal it was started with ignored stays ignored.
int run_batch(const lwt::BatchOptions& options) {
  try {
    lwt::SignalWatch signals(lwt::SignalWatch::InheritedIgnores::left_ignored);
    return lwt::run_batch(options, signals);
  } catch (const lwt::EndingSignal& ending) {
    return 128 + ending.signal_number();
  } catch (const std::bad_alloc&) {
    std::fputs("logwatchtally: not enough memory\n", stderr);
    return 1;
  } catch (const std::exception& failure) {
    // A failure of the system before the run has begun (the signal descriptor, say).
    const std::string text = "logwatchtally: " + lwt::escape_controls(failure.what()) + "\n";
    std::fputs(text.c_str(), stderr);
    return 1;
  }
}

// The log of the interactive report must open before the screen is touched.
bool log_opens(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      error = errno;
    } else if (!S_ISREG(status.st_mode)) {
      error = EINVAL;
    }
    ::close(fd);
  }
  if (error == 0) return true;
  const std::string reason = error == EINVAL ? "not a regular file" : std::strerror(error);
  const std::string message =
      "logwatchtally: " + lwt::escape_controls(lwt::decode_name(name)) + ": " + reason + "\n";
  std::fputs(message.c_str(), stderr);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file size limit (ulimit -f) fails as on a full disk and takes the error
  // path, instead of ending the program with the terminal raw and a temporary file left.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc <= 1) return run_interactive(nullptr);

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  lwt::CommandLine command_line = lwt::parse_command_line(arguments, lwt::usable_cores());
  if (auto status = lwt::answer_without_report(command_line, stdout, stderr)) return *status;
  const lwt::StreamFacts facts = lwt::observe_stream_facts(command_line.options);
  command_line = lwt::settle_front_end(std::move(command_line), facts);
  if (auto status = lwt::answer_without_report(command_line, stdout, stderr)) return *status;

  const lwt::BatchOptions& options = command_line.options;
  if (command_line.command == lwt::Command::interactive_report) {
    lwt::LogOnCommandLine log;
    log.callers_file_name = options.logs.front();
    log.hardcopy_spec = options.hardcopy_destination;
    log.monochrome = options.mono;
    if (!log_opens(log.callers_file_name)) return 1;
    return run_interactive(&log);
  }
  return run_batch(options);
}
