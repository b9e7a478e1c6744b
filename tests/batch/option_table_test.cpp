#include "batch/option_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace lwt {
namespace {

// The rows agree with themselves: names unique, an argument exactly where something is to be
// completed, and every value a shell offers is one the option takes.
TEST(OptionTable, RowsAgreeWithWhatTheyOffer) {
  std::set<std::string_view> long_names;
  std::set<char> short_names;
  for (const OptionRow& row : option_table()) {
    SCOPED_TRACE(row.long_name);
    EXPECT_TRUE(long_names.insert(row.long_name).second);
    if (row.short_name != '\0') {
      EXPECT_TRUE(short_names.insert(row.short_name).second);
    }
    EXPECT_EQ(row.argument.empty(), row.values == OptionValues::none);
    EXPECT_EQ(row.values == OptionValues::choice, !row.choices.empty());
    EXPECT_FALSE(row.summary.empty());
    EXPECT_FALSE(row.help.empty());
    EXPECT_FALSE(row.manual.empty());
    ASSERT_NE(row.set, nullptr);
    for (const std::string_view choice : row.choices) {
      OptionsRead read;
      EXPECT_EQ(row.set(read, choice), std::nullopt) << choice;
    }
    if (row.values == OptionValues::choice) {
      OptionsRead read;
      EXPECT_NE(row.set(read, "no-such-value"), std::nullopt);
    }
  }
  EXPECT_EQ(long_names.size(), long_option_names().size());
}

// Only the interactive settings stand in the interactive group: they alone leave a run with
// one log the interactive report.
TEST(OptionTable, TheInteractiveSettingsStandApart) {
  std::vector<std::string_view> interactive;
  for (const OptionRow& row : option_table()) {
    if (row.group == OptionGroup::interactive) interactive.push_back(row.long_name);
  }
  EXPECT_EQ(interactive, (std::vector<std::string_view>{"hardcopy", "mono"}));
}

}  // namespace
}  // namespace lwt
