// The files a run writes are passed over by the folder walk, and an output that the run would
// read as a log is found before anything is read.

#include "io/written_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/log_inputs.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using test::TempDir;

std::vector<std::string> names_read(const std::vector<std::string>& arguments,
                                    const WrittenFiles* written) {
  InputSettings settings;
  settings.written = written;
  LogInputs inputs(arguments, settings);
  std::vector<std::string> names;
  while (std::optional<LogItem> item = inputs.next()) names.push_back(item->name);
  return names;
}

TEST(WrittenFiles, TheWalkPassesOverTheOutputAndItsTemporaryFiles) {
  TempDir folder;
  std::filesystem::create_directories("logs/deeper");
  for (const char* name :
       {"logs/CALLERS", "logs/CALLERS.out", "logs/CALLERS.out.AB12c3", "logs/CALLERS.out.AB12",
        "logs/CALLERS.held", "logs/deeper/CALLERS.out"}) {
    folder.write(name, std::string(64, 'x'));
  }
  // The file held open for writing, found in the walk under another name too.
  const UniqueFd held(::open("logs/CALLERS.held", O_RDWR | O_CLOEXEC));
  ASSERT_GE(held.get(), 0);
  ASSERT_EQ(::link("logs/CALLERS.held", "logs/CALLERS.link"), 0);

  WrittenFiles written;
  written.add_name("logs/CALLERS.out");
  written.add_name("missing/CALLERS");  // a folder that is not there holds nothing
  written.add_descriptor(held.get());
  EXPECT_EQ(names_read({"logs"}, &written),
            (std::vector<std::string>{"logs/CALLERS", "logs/CALLERS.out.AB12",
                                      "logs/deeper/CALLERS.out"}));
  EXPECT_EQ(names_read({"logs"}, nullptr).size(), 7u);
}

TEST(WrittenFiles, AnOutputThatTheRunWouldReadIsFound) {
  TempDir folder;
  std::filesystem::create_directories("logs/deeper");
  std::filesystem::create_directories("elsewhere");
  folder.write("logs/CALLERS", "x");
  folder.write("CALLERS", "x");
  std::filesystem::create_symlink("CALLERS", "link");
  std::filesystem::create_symlink("logs/deeper/CALLERS.new", "pointing-in");
  std::filesystem::create_symlink("../logs", "elsewhere/logs-link");
  const struct {
    const char* output;
    std::vector<std::string> logs;
    const char* glob;
    std::optional<std::string> found;
  } cases[] = {
      {"CALLERS", {"other", "CALLERS"}, "CALLERS*", "CALLERS"},
      {"link", {"CALLERS"}, "CALLERS*", "CALLERS"},
      {"CALLERS", {"link"}, "CALLERS*", "link"},
      {"logs/CALLERS.json", {"logs"}, "CALLERS*", "logs"},  // not there yet
      {"logs/deeper/callers.txt", {"logs"}, "CALLERS*", "logs"},
      {"logs/report.json", {"logs"}, "CALLERS*", std::nullopt},
      {"logs/report.json", {"logs"}, "*", "logs"},
      {"pointing-in", {"logs"}, "CALLERS*", "logs"},  // the link's target lies in the folder
      {"elsewhere/CALLERS.json", {"logs"}, "CALLERS*", std::nullopt},
      {"elsewhere/logs-link/CALLERS.json", {"logs"}, "CALLERS*", "logs"},
      {"logs/CALLERS.json", {"elsewhere"}, "CALLERS*", std::nullopt},  // links are not walked
      {"CALLERS.json", {"."}, "CALLERS*", "."},
      {"missing/CALLERS.json", {"logs"}, "CALLERS*", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(log_naming_output(c.output, c.logs, c.glob), c.found) << c.output;
  }
}

}  // namespace
}  // namespace lwt
