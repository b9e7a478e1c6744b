#pragma once
// Limits a test sets on its own process: the size files may grow to, and running a case as a
// user who cannot pass over permissions.

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace lwt::test {

// Files may not grow past a limit while it is set; a write beyond it fails with EFBIG (and does
// not raise the signal that would end the test program: the program ignores it too).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
};

// Runs the case in a child process that cannot pass over permissions: as the ordinary user
// running the tests, or, when that is root, as "nobody", to whom the folder and everything in
// it is given first. What the case wrote comes back as text ("child failed" when it could not
// run).
std::string run_unprivileged(const std::filesystem::path& folder,
                             const std::function<void(std::ostream&)>& run);

}  // namespace lwt::test
