// The text of the scan's record number: counted down in its own digits, it must be the text of
// the number printed by itself every time, and printing only what follows its unchanged front
// must leave the same row as printing it whole.

#include "interactive/progress_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace lwt {
namespace {

// A blank in place of a sign, the digits, a blank.
std::string printed_by_itself(std::int64_t number) {
  return " " + std::to_string(number) + " ";
}

// Writes text into row at column, as print_text writes a text that fits.
void write_at(std::string& row, std::size_t column, std::string_view text) {
  row.replace(column, text.size(), text);
}

TEST(ProgressText, CountingDownGivesEveryNumberAsPrintedByItself) {
  struct Case {
    std::int64_t from;
    std::int64_t to;
  };
  // Across every change of length, and the counts of a whole log.
  const Case cases[] = {{32767, 1}, {100001, 99990}, {10000000000LL, 9999999990LL}};
  for (const Case& c : cases) {
    ProgressText progress;
    std::string whole_row(40, '#');
    std::string changed_row(40, '#');
    for (std::int64_t number = c.from; number >= c.to; --number) {
      const std::string expected = printed_by_itself(number);
      const std::string_view text = progress.text_of(number);
      ASSERT_EQ(text, expected) << number;
      const std::size_t unchanged = progress.unchanged_front();
      ASSERT_LT(unchanged, text.size()) << number;
      write_at(whole_row, 2, text);
      write_at(changed_row, 2 + unchanged, text.substr(unchanged));
      ASSERT_EQ(changed_row, whole_row) << number;
    }
  }
}

TEST(ProgressText, OtherNumbersAreConvertedWholeAndShareNothing) {
  struct Case {
    std::int64_t before;
    std::int64_t number;
  };
  const Case cases[] = {
      {5, 5},    // the same number again
      {5, 7},    // a larger one
      {10, 8},   // two less
      {1, 0},    // 0 is never counted down to
      {2, -1},   // nor a negative number
      {-1, -2},  // nor from one
      {0, -1},
  };
  for (const Case& c : cases) {
    ProgressText progress;
    ASSERT_EQ(progress.text_of(c.before), printed_by_itself(c.before));
    EXPECT_EQ(progress.text_of(c.number), printed_by_itself(c.number)) << c.before;
    EXPECT_EQ(progress.unchanged_front(), 0u) << c.before << " then " << c.number;
  }
  ProgressText first;
  EXPECT_EQ(first.text_of(4), " 4 ");
  EXPECT_EQ(first.unchanged_front(), 0u);
  // The largest record numbers fit.
  EXPECT_EQ(first.text_of(INT64_MAX), printed_by_itself(INT64_MAX));
  EXPECT_EQ(first.text_of(INT64_MAX - 1), printed_by_itself(INT64_MAX - 1));
  EXPECT_EQ(first.unchanged_front(), 19u);
}

TEST(ProgressText, MostlyOnlyTheLastDigitChanges) {
  ProgressText progress;
  progress.text_of(12345);
  progress.text_of(12344);
  EXPECT_EQ(progress.unchanged_front(), 5u);  // " 1234" stays
  progress.text_of(12343);
  EXPECT_EQ(progress.unchanged_front(), 5u);
  progress.text_of(12300);
  progress.text_of(12299);
  EXPECT_EQ(progress.unchanged_front(), 3u);  // " 12" stays
  progress.text_of(1000);
  progress.text_of(999);
  EXPECT_EQ(progress.unchanged_front(), 0u);  // one digit fewer
}

}  // namespace
}  // namespace lwt
