/*
 * Checks pager_command against a table of options, terminal flag and PAGER value, comparing the
 * argument list it returns, or nullopt for no pager.
 */
#include "batch/pager.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lwt {
namespace {

using Words = std::vector<std::string>;

TEST(PagerCommand, OnlyTheTextReportOnATerminalAndNoneForAnEmptyPager) {
  BatchOptions text;
  BatchOptions json;
  json.format = OutputFormat::json;
  BatchOptions to_file;
  to_file.output_path = "report.txt";
  BatchOptions no_pager;
  no_pager.no_pager = true;
  const Words less{"less", "-FRX"};
  const struct {
    const char* what;
    // Bound to the locals above, so they must outlive the table.
    const BatchOptions& options;
    bool terminal;
    // Null means PAGER is unset and yields the default command; an empty string yields no pager.
    const char* pager;
    std::optional<Words> expected;
  } cases[] = {
      {"PAGER not set", text, true, nullptr, less},
      {"PAGER set", text, true, "most -s", Words{"/bin/sh", "-c", "most -s"}},
      {"PAGER empty", text, true, "", std::nullopt},
      {"not a terminal", text, false, nullptr, std::nullopt},
      {"--no-pager", no_pager, true, "most", std::nullopt},
      {"-o FILE", to_file, true, nullptr, std::nullopt},
      {"-f json", json, true, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    // EXPECT, not ASSERT, so a failing row does not stop the rows after it.
    EXPECT_EQ(pager_command(c.options, c.terminal, c.pager), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace lwt
