// Files on a disk that is full or write-protected. Each case runs in a child process with a
// mount namespace of its own (made in a user namespace of its own where the user may not make
// one alone), in which a small tmpfs stands for the disk. Where the system allows neither, the
// case is skipped; under CI (CI=true) it fails instead, as CI must run it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "io/output.hpp"
#include "support/error_raised.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using test::error_raised_by;
using test::TempDir;

// Exit status of a child that was refused the namespace or the mount. It differs from 0, a result
// written, and 1, a result that could not be written, so the parent can tell a skip from a
// failure.
constexpr int unsupported = 77;

// Sorted, because a directory iterator promises no order. A blank follows each name, the last one
// too, which is why the expected texts have a blank before the line feed.
std::string entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

bool write_whole(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && written;
}

// A mount namespace of the calling process's own: directly where it has the privilege, else
// inside a new user namespace in which its user and group are root (what `unshare -rm` does).
bool own_mount_namespace() {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  const std::string uid = std::to_string(::getuid());
  const std::string gid = std::to_string(::getgid());
  return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
         write_whole("/proc/self/setgroups", "deny") &&
         write_whole("/proc/self/uid_map", "0 " + uid + " 1") &&
         write_whole("/proc/self/gid_map", "0 " + gid + " 1");
}

// Mounts a tmpfs with the options on "disk" in a private mount namespace of a child process
// and runs the case there. The case writes what it saw into the returned text; the mount
// goes with the child.
std::string run_on_tmpfs(const char* options, const std::function<void(std::ostream&)>& run) {
  std::filesystem::create_directory("disk");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!own_mount_namespace() ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("lwt-test", "disk", "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) {
      ::_exit(unsupported);
    }
    std::ostringstream seen;
    try {
      run(seen);
    } catch (const std::exception& error) {
      seen << "unexpected exception: " << error.what();
    }
    const std::string text = seen.str();
    const int fd = ::open("seen", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == unsupported) return "unsupported";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return test::read_file("seen");
}

// True where the case could not run: skipped, or under CI a failure.
bool no_namespace(const std::string& seen) {
  if (seen != "unsupported") return false;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string_view(ci) == "true") {
    ADD_FAILURE() << "no private mount namespace here, neither directly nor in a user namespace: "
                     "CI must run this case (as root, or with unprivileged user namespaces)";
  } else {
    [] { GTEST_SKIP() << "no private mount namespace here"; }();
  }
  return true;
}

void fill_disk() {
  const int fd = ::open("disk/FILLER", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string chunk(4096, 'f');
  // A write may be cut short when little room is left, so the loop goes on until a write takes
  // nothing at all.
  while (::write(fd, chunk.data(), chunk.size()) > 0) {
  }
  ::close(fd);
}

TEST(DiskFailure, AFullDiskKeepsTheOldConfigurationAndNoTemporaryFile) {
  TempDir folder;
  const std::string seen = run_on_tmpfs("size=64k", [](std::ostream& out) {
    write_file_in_place("disk/CONFIG.LWT", "old");
    fill_disk();
    out << "error " << error_raised_by([] {
      write_file_in_place("disk/CONFIG.LWT", std::string(100'000, 'n'));
    }) << "\n";
    out << "files " << entries("disk") << "\n";
    out << "config " << test::read_file("disk/CONFIG.LWT") << "\n";
  });
  if (no_namespace(seen)) return;
  EXPECT_EQ(seen, "error 61\nfiles CONFIG.LWT FILLER \nconfig old\x1A\n");
}

TEST(DiskFailure, AHardcopyFileOnAFullDiskKeepsWhatWasWritten) {
  TempDir folder;
  const std::string seen = run_on_tmpfs("size=64k", [](std::ostream& out) {
    auto destination = open_output("disk/HARDCOPY");
    std::string written;
    int error = 0;
    for (int line = 0; error == 0 && line < 1000; ++line) {
      std::string text = "line " + std::to_string(line) + std::string(300, '.') + "\r\n";
      error = error_raised_by([&] { destination->write(text); });
      if (error == 0) written += text;
    }
    const std::string kept = test::read_file("disk/HARDCOPY");
    out << "error " << error << "\n";
    out << "kept what was written "
        << (kept.size() >= written.size() && kept.compare(0, written.size(), written) == 0 &&
            written.size() > 30'000)
        << "\n";
    out << "close " << error_raised_by([&] { destination->close(); }) << "\n";
  });
  if (no_namespace(seen)) return;
  EXPECT_EQ(seen, "error 61\nkept what was written 1\nclose 61\n");
}

TEST(DiskFailure, AHardcopyReplacedWhenCompleteKeepsTheOldOneOnAFullDisk) {
  TempDir folder;
  const std::string seen = run_on_tmpfs("size=64k", [](std::ostream& out) {
    write_file_in_place("disk/HARDCOPY", "the old report");
    fill_disk();
    auto destination =
        open_output("disk/HARDCOPY", OutputOptions{{}, FileWriting::replaced_when_complete});
    int error = 0;
    for (int line = 0; error == 0 && line < 1000; ++line) {
      error = error_raised_by([&] { destination->write(std::string(300, '.') + "\r\n"); });
    }
    out << "error " << error << "\n";
    destination->abandon();
    out << "files " << entries("disk") << "\n";
    out << "hardcopy " << test::read_file("disk/HARDCOPY") << "\n";
  });
  if (no_namespace(seen)) return;
  EXPECT_EQ(seen, "error 61\nfiles FILLER HARDCOPY \nhardcopy the old report\x1A\n");
}

TEST(DiskFailure, AWriteProtectedDiskRefusesEveryWriteAndKeepsItsFiles) {
  TempDir folder;
  const std::string seen = run_on_tmpfs("size=64k", [](std::ostream& out) {
    write_file_in_place("disk/CONFIG.LWT", "old");
    if (::mount(nullptr, "disk", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      out << "remount failed";
      return;
    }
    out << "config " << error_raised_by([] { write_file_in_place("disk/CONFIG.LWT", "new"); })
        << "\n";
    out << "hardcopy over it " << error_raised_by([] { open_output("disk/CONFIG.LWT"); }) << "\n";
    out << "new hardcopy " << error_raised_by([] { open_output("disk/HARDCOPY"); }) << "\n";
    out << "files " << entries("disk") << "\n";
    out << "config " << test::read_file("disk/CONFIG.LWT") << "\n";
  });
  if (no_namespace(seen)) return;
  EXPECT_EQ(seen,
            "config 70\nhardcopy over it 70\nnew hardcopy 70\nfiles CONFIG.LWT \n"
            "config old\x1A\n");
}

}  // namespace
}  // namespace lwt
