/*
 * Changes limits of the running process for the life of an object, and runs a case in a forked
 * child whose text returns through a pipe. The child gives the folder away while it is still root,
 * drops its rights, runs the case and writes the collected text in one go. The parent reads to the
 * end, then asks for the exit status.
 */
#include "support/process_limits.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <sstream>

namespace lwt::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &previous_);
  rlimit limit = previous_;
  // The hard limit stays as it was, so the destructor may raise the soft one again without
  // privileges.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previous_);
  std::signal(SIGXFSZ, previous_handler_);
}

std::string run_unprivileged(const std::filesystem::path& folder,
                             const std::function<void(std::ostream&)>& run) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no child";
  if (pid == 0) {
    ::close(pipe_ends[0]);
    constexpr uid_t nobody = 65534;
    if (::geteuid() == 0) {
      if (::chown(folder.c_str(), nobody, nobody) != 0) ::_exit(2);
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (::lchown(entry.path().c_str(), nobody, nobody) != 0) ::_exit(2);
      }
      // The groups go first: after setuid the child would have no right to change them.
      if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
        ::_exit(2);
      }
    }
    std::ostringstream seen;
    try {
      run(seen);
    } catch (const std::exception& error) {
      seen << "unexpected exception: " << error.what();
    }
    const std::string text = seen.str();
    if (::write(pipe_ends[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string text;
  char buffer[4096];
  // Reading comes before waitpid, because a child with more text than the pipe holds blocks until
  // someone reads.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

}  // namespace lwt::test
