// The download table's order after the scan: names ascending byte by byte, counts with them.

#include "tally/download_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace lwt {
namespace {

// A table holding the names in slots 1 to n, in this order, each with its own count.
DownloadTable table_of(const std::vector<std::string>& names) {
  DownloadTable table;
  for (std::size_t k = 0; k < names.size(); ++k) {
    table.download_names[k + 1] = names[k];
    table.download_counts[k + 1] = static_cast<float>(k + 1) * 3.0f;
  }
  table.distinct_files = static_cast<int>(names.size());
  return table;
}

std::vector<std::string> names_in(const DownloadTable& table) {
  return {table.download_names.begin() + 1,
          table.download_names.begin() + 1 + table.distinct_files};
}

bool unsigned_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// Sorts a table of these names and checks the order and that every count stayed with its name.
void expect_sorts(const std::vector<std::string>& names) {
  DownloadTable table = table_of(names);
  std::map<std::string, float> count_of;
  for (int k = 1; k <= table.distinct_files; ++k) {
    count_of[table.download_names[k]] = table.download_counts[k];
  }
  sort_download_table(table);

  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end(), unsigned_less);
  ASSERT_EQ(names_in(table), expected);
  for (int k = 1; k <= table.distinct_files; ++k) {
    EXPECT_EQ(table.download_counts[k], count_of[table.download_names[k]])
        << "count moved away from " << table.download_names[k];
  }
  EXPECT_EQ(table.download_names[0], "") << "slot 0 is never used";
  EXPECT_EQ(table.download_counts[0], 0.0f);
}

// Distinct names of 1 to 12 bytes from letters of both cases, digits, '.', and bytes above 0x7F.
std::vector<std::string> random_names(std::size_t count, unsigned seed) {
  const std::string alphabet = "ABCabcXYZxyz019._\x80\xE9\xFF";
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> length(1, 12);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::vector<std::string> names;
  while (names.size() < count) {
    std::string name;
    for (std::size_t n = length(random); n > 0; --n) name += alphabet[letter(random)];
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

TEST(PartitionDownloadRange, WorkedExampleSplitsAroundTheMiddleEntry) {
  DownloadTable table = table_of({"K", "B", "S", "A", "Q", "F", "X", "C", "M", "H", "T"});
  const int m = partition_download_range(table, 1, 11);
  EXPECT_EQ(m, 4);
  EXPECT_EQ(names_in(table),
            (std::vector<std::string>{"A", "B", "C", "F", "Q", "K", "X", "S", "M", "H", "T"}));
  // Counts were 3 x the starting position: A came from 4, F from 6, K from 1, C from 8, S from 3.
  const std::vector<float> counts(table.download_counts.begin() + 1,
                                  table.download_counts.begin() + 12);
  EXPECT_EQ(counts, (std::vector<float>{12, 6, 24, 18, 15, 3, 21, 9, 27, 30, 33}));
}

TEST(PartitionDownloadRange, PivotAtEitherEndOfTheRange) {
  // Middle entry the smallest: nothing lies left of it. Middle entry the largest: all lie left.
  struct Case {
    std::vector<std::string> names;
    int pivot_position;
  };
  const std::vector<Case> cases = {
      {{"K", "B", "S", "D", "Q", "A", "X", "C", "M", "H", "T"}, 1},
      {{"K", "B", "S", "D", "Q", "Z", "X", "C", "M", "H", "T"}, 11},
      {{"B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"}, 7},
  };
  for (const Case& c : cases) {
    DownloadTable table = table_of(c.names);
    const std::string pivot = table.download_names[1 + c.names.size() / 2];
    const int m = partition_download_range(table, 1, static_cast<int>(c.names.size()));
    EXPECT_EQ(m, c.pivot_position);
    EXPECT_EQ(table.download_names[m], pivot);
    for (int k = 1; k < m; ++k) EXPECT_TRUE(unsigned_less(table.download_names[k], pivot));
    for (int k = m + 1; k <= static_cast<int>(c.names.size()); ++k)
      EXPECT_TRUE(unsigned_less(pivot, table.download_names[k]));
  }
}

TEST(SortDownloadTable, EmptyAndOneEntryTablesStayAsTheyAre) {
  DownloadTable empty;
  sort_download_table(empty);
  EXPECT_EQ(empty.distinct_files, 0);
  EXPECT_EQ(empty.download_names[1], "");

  DownloadTable one = table_of({"ZIP.ZIP"});
  one.download_names[2] = "AAA";  // a leftover beyond the entries in use must not be touched
  sort_download_table(one);
  EXPECT_EQ(one.download_names[1], "ZIP.ZIP");
  EXPECT_EQ(one.download_counts[1], 3.0f);
  EXPECT_EQ(one.download_names[2], "AAA");
}

TEST(SortDownloadTable, ShortTablesOfTwoToTenEntries) {
  for (std::size_t n = 2; n <= 10; ++n) {
    SCOPED_TRACE("entries: " + std::to_string(n));
    std::vector<std::string> names = random_names(n, static_cast<unsigned>(n));
    expect_sorts(names);
    std::sort(names.begin(), names.end(), unsigned_less);
    std::reverse(names.begin(), names.end());
    expect_sorts(names);
  }
}

TEST(SortDownloadTable, CaseAndPrefixesAndBytesAboveSeventyF) {
  DownloadTable table = table_of({"abc.zip", "ABC.ZIP", "\xE9T\xE9.TXT", "ABC", "", "zz", "AB",
                                  "ABC.ZI", "abc", "Z", "\x80", "a", "ABC.ZIP "});
  sort_download_table(table);
  // Upper case before lower case; a name that begins another is the smaller; the empty name is
  // the smallest of all; bytes above 0x7F count as unsigned, after every ASCII letter.
  EXPECT_EQ(names_in(table),
            (std::vector<std::string>{"", "AB", "ABC", "ABC.ZI", "ABC.ZIP", "ABC.ZIP ", "Z", "a",
                                      "abc", "abc.zip", "zz", "\x80", "\xE9T\xE9.TXT"}));
  EXPECT_EQ(table.download_counts[5], 6.0f);   // ABC.ZIP came from slot 2
  EXPECT_EQ(table.download_counts[13], 9.0f);  // the name with 0xE9 came from slot 3
}

TEST(SortDownloadTable, FiveHundredNamesInAnyStartingOrder) {
  std::vector<std::string> sorted = random_names(500, 1984);
  std::sort(sorted.begin(), sorted.end(), unsigned_less);

  struct Case {
    const char* what;
    std::vector<std::string> names;
  };
  std::vector<Case> cases = {{"in order", sorted}, {"reverse", {sorted.rbegin(), sorted.rend()}}};
  for (unsigned seed : {1u, 2u, 3u}) {
    std::vector<std::string> shuffled = sorted;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
    cases.push_back({"shuffled", shuffled});
  }
  // Rising to the middle and falling again, and each half in order.
  std::vector<std::string> organ;
  for (std::size_t k = 0; k < 500; k += 2) organ.push_back(sorted[k]);
  for (std::size_t k = 499; k < 500; k -= 2) organ.push_back(sorted[k]);
  cases.push_back({"organ pipe", organ});
  std::vector<std::string> halves;
  for (std::size_t k = 1; k < 500; k += 2) halves.push_back(sorted[k]);
  for (std::size_t k = 0; k < 500; k += 2) halves.push_back(sorted[k]);
  cases.push_back({"interleaved halves", halves});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_sorts(c.names);
  }
}

// An order of 500 names in which every partition leaves exactly two entries left of the pivot.
// Were the left part always the one to wait, some 160 ranges would wait at once, far beyond the
// 18 places; the order is built by letting the partition itself run and naming each pivot and
// two others just as they are reached, all names not yet given standing above them.
std::vector<std::string> names_defeating_the_left_part_waiting() {
  const auto name = [](int rank) {
    char text[16];
    std::snprintf(text, sizeof text, "F%03d", rank);
    return std::string(text);
  };
  const std::string not_yet = "~";
  const int n = 500;
  DownloadTable table;
  for (int k = 1; k <= n; ++k) {
    table.download_names[k] = not_yet;
    table.download_counts[k] = static_cast<float>(k);  // where the entry started
  }
  table.distinct_files = n;
  int rank = 0;
  int left = 1;
  int waiting = 0;
  while (n - left > 9) {
    const int middle = left + (n - left + 1) / 2;
    int named = 0;
    for (int k = left; named < 2; ++k) {
      if (k != middle) {
        table.download_names[k] = name(rank++);
        ++named;
      }
    }
    table.download_names[middle] = name(rank++);
    const int m = partition_download_range(table, left, n);
    EXPECT_EQ(m, left + 2);
    ++waiting;
    left = m + 1;
  }
  for (int k = left; k <= n; ++k) table.download_names[k] = name(rank++);
  EXPECT_GT(waiting, 18);

  std::vector<std::string> names(n);
  for (int k = 1; k <= n; ++k) {
    names[static_cast<std::size_t>(table.download_counts[k]) - 1] = table.download_names[k];
  }
  return names;
}

TEST(SortDownloadTable, AnOrderThatWouldOverrunTheWaitingRangesSortsWithinThem) {
  expect_sorts(names_defeating_the_left_part_waiting());
}

}  // namespace
}  // namespace lwt
