#include "batch/follow.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/batch.hpp"
#include "batch/state_run.hpp"
#include "io/archive_records.hpp"
#include "io/log_inputs.hpp"
#include "io/posix_file.hpp"
#include "io/signal_watch.hpp"

namespace lwt {
namespace {

using Clock = std::chrono::steady_clock;

// What tells that a log changed: its file, its length and its last change.
struct LogLook {
  bool present = false;
  FileIdentity identity;
  off_t length = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const LogLook&, const LogLook&) = default;
};

LogLook look_at(const std::string& log) {
  LogLook look;
  struct stat status {};
  if (::stat(log.c_str(), &status) != 0) return look;
  look.present = true;
  look.identity = identity_of(status);
  look.length = status.st_size;
  look.modified_ns = std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
  look.changed_ns = std::int64_t{status.st_ctim.tv_sec} * 1000000000 + status.st_ctim.tv_nsec;
  return look;
}

std::vector<LogLook> look_at_all(const std::vector<std::string>& logs) {
  std::vector<LogLook> looks;
  looks.reserve(logs.size());
  for (const std::string& log : logs) looks.push_back(look_at(log));
  return looks;
}

// Why a log cannot be followed: a folder, an archive or a compressed log. A log not there (yet)
// is followed: it counts as failed until it comes.
std::optional<std::string> refusal(const std::string& log) {
  struct stat status {};
  if (::stat(log.c_str(), &status) != 0) return std::nullopt;
  if (S_ISDIR(status.st_mode)) return "is a folder: --follow follows plain files";
  if (!S_ISREG(status.st_mode)) return "is not a regular file: --follow follows plain files";
  const UniqueFd fd(::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;  // a failed log, said in the report's place
  char head[512];
  const ssize_t got = ::pread(fd.get(), head, sizeof head, 0);
  if (got > 0 && is_compressed_or_archive(std::string_view(head, static_cast<std::size_t>(got)))) {
    return "is an archive or a compressed log: --follow follows plain files";
  }
  return std::nullopt;
}

// The folders of the logs watched with inotify, where the system gives it: a log written,
// made, renamed or removed wakes the wait. Without it the polling alone finds the changes.
class FolderWatch {
 public:
  explicit FolderWatch(const std::vector<std::string>& logs)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_.get() < 0) return;
    std::set<std::string> folders;
    for (const std::string& log : logs) {
      const std::filesystem::path parent = std::filesystem::path(log).parent_path();
      folders.insert(parent.empty() ? std::string(".") : parent.string());
    }
    for (const std::string& folder : folders) {
      ::inotify_add_watch(fd_.get(), folder.c_str(),
                          IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR);
    }
  }
  int fd() const { return fd_.get(); }
  // Takes the events that came (what changed is looked at by the logs' stat).
  void drain() const {
    if (fd_.get() < 0) return;
    alignas(inotify_event) char buffer[4096];
    while (::read(fd_.get(), buffer, sizeof buffer) > 0) {
    }
  }

 private:
  UniqueFd fd_;
};

// Waits until the deadline, an inotify event or a signal (an ending one raises EndingSignal).
void wait_until(SignalWatch& signals, const FolderWatch& watch, Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  pollfd waiting[2] = {{signals.fd(), POLLIN, 0}, {watch.fd(), POLLIN, 0}};
  const int timeout = static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
  if (::poll(waiting, watch.fd() >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR) {
    raise_last_errno();
  }
  signals.check();
  watch.drain();
}

}  // namespace

int run_follow(const BatchOptions& options, SignalWatch& signals, std::FILE* err) {
  for (const std::string& log : options.logs) {
    if (const std::optional<std::string> why = refusal(log)) {
      const std::string line =
          "logwatchtally: " + escape_controls(decode_name(log)) + " " + *why + "\n";
      std::fputs(line.c_str(), err);
      return 2;
    }
  }
  BatchOptions each = options;
  each.follow = false;
  each.quiet = true;  // no progress line, no note of a log read whole
  DateRange dates;
  if (options.since) {
    dates.since = CivilDate{static_cast<int>(options.since->year()),
                            static_cast<int>(unsigned(options.since->month())),
                            static_cast<int>(unsigned(options.since->day()))};
  }
  if (options.until) {
    dates.until = CivilDate{static_cast<int>(options.until->year()),
                            static_cast<int>(unsigned(options.until->month())),
                            static_cast<int>(unsigned(options.until->day()))};
  }
  std::optional<StateRun> state;
  try {
    state.emplace(options.state_path.value_or(""), dates, true, err);
  } catch (const ProgramError& failure) {
    const std::string line =
        "logwatchtally: " + escape_controls(decode_name(*options.state_path)) + ": " +
        (failure.system_error() != 0 ? std::strerror(failure.system_error()) : "cannot be read") +
        "\n";
    std::fputs(line.c_str(), err);
    return 1;
  }
  const FolderWatch watch(options.logs);
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(options.interval_seconds));

  for (;;) {
    // Looked at before the run: a change made while it reads is a change for the next write.
    const std::vector<LogLook> written = look_at_all(options.logs);
    const int status = run_batch_with(each, signals, err, &*state);
    if (status == 2) return 2;  // a refusal that no later write can mend
    const Clock::time_point write_time = Clock::now();

    // Until a log has changed, and a log gone has been waited for one interval.
    bool waiting_for_gone = false;
    Clock::time_point gone_since{};
    for (Clock::time_point next_look = write_time + interval;;) {
      wait_until(signals, watch, next_look);
      const Clock::time_point now = Clock::now();
      if (now >= next_look) next_look = now + interval;
      const std::vector<LogLook> looks = look_at_all(options.logs);
      if (looks == written) {
        waiting_for_gone = false;
        continue;
      }
      bool gone = false;
      for (std::size_t k = 0; k < looks.size(); ++k) {
        if (written[k].present && !looks[k].present) gone = true;
      }
      if (gone) {
        if (!waiting_for_gone) {
          waiting_for_gone = true;
          gone_since = now;
        }
        if (now < gone_since + interval) {
          next_look = std::min(next_look, gone_since + interval);
          continue;
        }
      }
      // At most one write an interval.
      if (now < write_time + interval) {
        next_look = write_time + interval;
        while (Clock::now() < next_look) wait_until(signals, watch, next_look);
      }
      break;
    }
  }
}

}  // namespace lwt
