#include "batch/pager.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/error.hpp"
#include "io/interruptible_io.hpp"
#include "io/posix_file.hpp"
#include "io/signal_watch.hpp"

extern char** environ;

namespace lwt {

namespace {

constexpr const char* shell = "/bin/sh";

class SpawnSetUp {
 public:
  SpawnSetUp() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetUp() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetUp(const SpawnSetUp&) = delete;
  SpawnSetUp& operator=(const SpawnSetUp&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

std::optional<std::vector<std::string>> pager_command(const BatchOptions& options,
                                                      bool output_is_terminal,
                                                      const char* pager_variable) {
  if (options.format != OutputFormat::text || options.output_path || options.no_pager ||
      !output_is_terminal) {
    return std::nullopt;
  }
  if (pager_variable == nullptr) return std::vector<std::string>{"less", "-FRX"};
  if (*pager_variable == '\0') return std::nullopt;
  return std::vector<std::string>{shell, "-c", pager_variable};
}

bool show_in_pager(const std::vector<std::string>& command, std::string_view report,
                   SignalWatch& signals) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  UniqueFd read_end(ends[0]);
  UniqueFd write_end(ends[1]);

  SpawnSetUp set_up;
  // The pager reads the report on its standard input and keeps the terminal on the others; it
  // starts with none of the signals this program blocks or ignores.
  sigset_t no_signals;
  sigset_t all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  if (posix_spawn_file_actions_adddup2(&set_up.actions, read_end.get(), STDIN_FILENO) != 0 ||
      posix_spawnattr_setsigmask(&set_up.attributes, &no_signals) != 0 ||
      posix_spawnattr_setsigdefault(&set_up.attributes, &all_signals) != 0 ||
      posix_spawnattr_setflags(&set_up.attributes,
                               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) != 0) {
    return false;
  }
  std::vector<char*> arguments;
  std::vector<std::string> words = command;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, arguments.front(), &set_up.actions, &set_up.attributes, arguments.data(),
                   environ) != 0) {
    return false;
  }
  read_end.reset();
  ChildProcess pager(pid);
  const SignalWatch::KeyboardLent keyboard(signals);
  set_non_blocking(write_end.get());
  try {
    write_all_waiting(write_end.get(), report, &signals);
  } catch (const ProgramError& error) {
    // The pager quit before the end of the report: what the reader wanted.
    if (error.system_error() != EPIPE) throw;
  }
  write_end.reset();
  const int status = pager.wait(&signals);
  // What the pager's keys and its closed pipe sent this process goes with the lent keyboard.
  signals.check();
  // The shell of $PAGER ends with 127 when it found no such command and 126 when it could not
  // run it (it has said so): no pager showed the report, which is then written directly.
  return !(command.front() == shell && WIFEXITED(status) &&
           (WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 126));
}

}  // namespace lwt
