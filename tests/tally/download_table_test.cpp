// The download table: every name once, in the order first met, with its count; a 501st
// different name overflows it.

#include "tally/download_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "tally/statistics.hpp"

namespace lwt {
namespace {

// The table is large; keep it off the test's stack.
std::unique_ptr<DownloadTable> empty_table() {
  return std::make_unique<DownloadTable>();
}

// Returns slots 1 to distinct_files as pairs in slot order, so one EXPECT_EQ compares names,
// counts, order and number of entries together. The loop starts at 1 because slot 0 holds no
// entry.
std::vector<std::pair<std::string, float>> entries(const DownloadTable& table) {
  std::vector<std::pair<std::string, float>> in_use;
  for (int slot = 1; slot <= table.distinct_files; ++slot) {
    in_use.emplace_back(table.download_names[static_cast<std::size_t>(slot)],
                        table.download_counts[static_cast<std::size_t>(slot)]);
  }
  return in_use;
}

struct TableCase {
  const char* what;
  std::vector<std::string> names;  // handed over in this order
  // The expected entries from slot 1 on. A missing or an extra entry fails the case too, because
  // the vectors must be equal in length.
  std::vector<std::pair<std::string, float>> table;
};

class RecordDownload : public testing::TestWithParam<TableCase> {};

TEST_P(RecordDownload, CountsEachNameInTheOrderFirstMet) {
  const TableCase& c = GetParam();
  auto table = empty_table();
  // All names of a case go into the same table, so each call sees the entries that the calls
  // before it left.
  for (const std::string& name : c.names) record_download(name, *table);
  EXPECT_EQ(entries(*table), c.table) << c.what;
  EXPECT_EQ(table->download_names[0], "") << c.what << ": slot 0 is never used";
  EXPECT_EQ(table->download_counts[0], 0) << c.what;
  EXPECT_FALSE(table->download_overflow) << c.what;
}

// In the case C, B, A, B, C, C the first three names take slots 1 to 3, and the repeats only raise
// counts, giving C 3, B 2, A 1. The names with a NUL are built with an explicit length: from a
// plain literal the string would end at the NUL and become "A", the same as the next name.
const TableCase table_cases[] = {
    {"the first download goes to slot 1", {"GAME.ZIP"}, {{"GAME.ZIP", 1}}},
    {"the same name three times", {"GAME.ZIP", "GAME.ZIP", "GAME.ZIP"}, {{"GAME.ZIP", 3}}},
    {"upper and lower case differ",
     {"GAME.ZIP", "game.zip", "GAME.ZIP"},
     {{"GAME.ZIP", 2}, {"game.zip", 1}}},
    {"a trailing blank is a character", {"AB", "AB ", "AB"}, {{"AB", 2}, {"AB ", 1}}},
    {"the empty name is a name", {"", "X", ""}, {{"", 2}, {"X", 1}}},
    {"a name that begins another",
     {"GAME", "GAME.ZIP", "GAM"},
     {{"GAME", 1}, {"GAME.ZIP", 1}, {"GAM", 1}}},
    {"first met stays first", {"C", "B", "A", "B", "C", "C"}, {{"C", 3}, {"B", 2}, {"A", 1}}},
    {"NUL and high bytes",
     {std::string("A\0B", 3), "A", "\xff"},
     {{std::string("A\0B", 3), 1}, {"A", 1}, {"\xff", 1}}},
};

INSTANTIATE_TEST_SUITE_P(Names, RecordDownload, testing::ValuesIn(table_cases));

// Gives a different name for each number, without padding: 1 makes FILE1.ZIP and 500 makes
// FILE500.ZIP.
std::string numbered(int i) {
  return "FILE" + std::to_string(i) + ".ZIP";
}

TEST(DownloadTableLimit, FiveHundredNamesFitAndKeepCounting) {
  auto table = empty_table();
  for (int i = 1; i <= download_table_limit; ++i) record_download(numbered(i), *table);
  // The table is full by now, and known names must still be counted. The step of 7 visits 1, 8, 15
  // and so on up to 498, so slot 1 ends at 2 while slot 2 stays at 1.
  for (int i = 1; i <= download_table_limit; i += 7) record_download(numbered(i), *table);
  EXPECT_EQ(table->distinct_files, download_table_limit);
  EXPECT_FALSE(table->download_overflow);
  EXPECT_EQ(table->download_names[500], numbered(500));
  EXPECT_EQ(table->download_counts[1], 2);
  EXPECT_EQ(table->download_counts[2], 1);
}

TEST(DownloadTableLimit, TheFiveHundredAndFirstNameOverflows) {
  auto table = empty_table();
  for (int i = 1; i <= download_table_limit; ++i) record_download(numbered(i), *table);
  // The exception comes after the table has changed: the flag is set, distinct_files is 501 and
  // the name stands in slot 501. The arrays therefore need room for one entry beyond the limit.
  EXPECT_THROW(record_download("ONE.MORE", *table), DownloadTableOverflow);
  EXPECT_TRUE(table->download_overflow);
  EXPECT_EQ(table->distinct_files, download_table_limit + 1);
  EXPECT_EQ(table->download_names[501], "ONE.MORE");
}

// The look-up must give what a comparison with every entry in slot order gives, whatever the
// names: many repeats, names that differ in one byte, the empty name, long names.
TEST(DownloadTableLookUp, FindsWhatTheLinearLookUpFinds) {
  // A fixed start value makes the same names on each run, so a failure can be repeated. The shift
  // drops the low bits, which repeat with short periods in a generator of this kind.
  std::uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  auto table = empty_table();
  std::vector<std::pair<std::string, float>> reference;
  // The loop ends once the reference holds 500 names, so no 501st name is handed over and
  // record_download does not throw. The bound of 20000 only keeps the loop finite; the size check
  // after it shows that the limit was reached.
  for (int i = 0; i < 20000 && reference.size() < static_cast<std::size_t>(download_table_limit);
       ++i) {
    // Lengths run from 0 to 13 over an alphabet of six bytes, so short names repeat often and the
    // empty name turns up.
    std::string name(next() % 14, 'A');
    for (char& c : name) c = "AB.\0\xe1 "[next() % 6];
    record_download(name, *table);
    const auto found = std::find_if(reference.begin(), reference.end(),
                                    [&name](const auto& entry) { return entry.first == name; });
    if (found != reference.end()) {
      found->second += 1;
    } else {
      reference.emplace_back(name, 1);
    }
  }
  EXPECT_EQ(reference.size(), 500u);
  EXPECT_EQ(entries(*table), reference);
}

// A name handed over as its words (as a line's reading cuts it) or as text counts at the same
// slot, in any mix of the two, and notes that slot in the journal: names of every length up to
// 16 bytes, with NUL bytes (which the words' zeros past the end must not confuse), many repeats.
TEST(DownloadTableLookUp, NamesAsWordsOrTextCountAtTheSameSlot) {
  std::uint64_t state = 777;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  auto table = empty_table();
  std::vector<std::uint32_t> journal;
  table->journal = &journal;
  std::vector<std::pair<std::string, float>> reference;
  std::vector<std::uint32_t> reference_journal;
  for (int i = 0; i < 20000 && reference.size() < static_cast<std::size_t>(download_table_limit);
       ++i) {
    std::string name(next() % 3 == 0 ? next() % 17 : next() % 4, 'A');
    for (char& c : name) c = "AB\0\xe1"[next() % 4];
    if (next() % 2 == 0) {
      const ShortName words = short_name(name);
      ASSERT_EQ(words.text, name);
      record_download(words, *table);
    } else {
      record_download(name, *table);
    }
    const auto found = std::find_if(reference.begin(), reference.end(),
                                    [&name](const auto& entry) { return entry.first == name; });
    if (found != reference.end()) {
      found->second += 1;
    } else {
      reference.emplace_back(name, 1);
    }
    const auto slot = static_cast<std::size_t>(
        std::find_if(reference.begin(), reference.end(),
                     [&name](const auto& entry) { return entry.first == name; }) -
        reference.begin() + 1);
    reference_journal.push_back(static_cast<std::uint32_t>(slot));
  }
  EXPECT_EQ(reference.size(), 500u);
  EXPECT_EQ(entries(*table), reference);
  EXPECT_EQ(journal, reference_journal);
}

// After the scan other code reorders the table (the sort) or fills it by hand (tests); a name
// handed over afterwards is still found where it now stands.
TEST(DownloadTableLookUp, FollowsEntriesMovedOrFilledElsewhere) {
  auto table = empty_table();
  for (int i = 1; i <= 40; ++i) record_download(numbered(i), *table);
  // The range covers slots 1 to 40 and leaves slot 0 alone. Names and counts are reversed alike so
  // that each count stays with its name; FILE1.ZIP moves from slot 1 to slot 40.
  std::reverse(table->download_names.begin() + 1, table->download_names.begin() + 41);
  std::reverse(table->download_counts.begin() + 1, table->download_counts.begin() + 41);
  record_download(numbered(1), *table);
  EXPECT_EQ(table->distinct_files, 40);
  EXPECT_EQ(table->download_names[40], numbered(1));
  EXPECT_EQ(table->download_counts[40], 2);

  auto by_hand = empty_table();
  by_hand->download_names[1] = "HAND.ZIP";
  by_hand->download_counts[1] = 4;
  // Only distinct_files marks slot 1 as in use. The entry did not pass through record_download, so
  // a look-up that trusted just its own earlier insertions would add the name a second time in
  // slot 2.
  by_hand->distinct_files = 1;
  record_download("HAND.ZIP", *by_hand);
  EXPECT_EQ(by_hand->distinct_files, 1);
  EXPECT_EQ(by_hand->download_counts[1], 5);
}

}  // namespace
}  // namespace lwt
