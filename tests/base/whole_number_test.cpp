/*
 * Checks rounding of floats to whole numbers with halves going away from zero, and the overflow
 * error past the 16-bit range.
 */
#include "base/whole_number.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/error.hpp"

namespace lwt {
namespace {

TEST(RoundHalfAway, HalvesGoAwayFromZero) {
  struct Case {
    float value, expected;
  };
  // 0.49999997 and 8388609 catch rounding by adding 0.5: in single precision the sums become 1 and
  // 8388610.
  for (const Case c :
       {Case{0.5f, 1}, Case{1.5f, 2}, Case{2.5f, 3}, Case{-0.5f, -1}, Case{-2.5f, -3},
        Case{0.49999997f, 0}, Case{2.4f, 2}, Case{-2.4f, -2}, Case{8388609, 8388609}})
    EXPECT_EQ(round_half_away(c.value), c.expected) << c.value;
}

TEST(ToWhole16, SixteenBitRange) {
  EXPECT_EQ(to_whole16(32767.4f), 32767);
  EXPECT_EQ(to_whole16(-32768.4f), -32768);
  EXPECT_EQ(to_whole16(-2.5f), -3);
  for (float value : {32767.5f, -32768.5f, 40000.0f, std::numeric_limits<float>::quiet_NaN()}) {
    try {
      to_whole16(value);
      ADD_FAILURE() << "no error raised for " << value;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number(), error_code::overflow) << value;
    }
  }
}

}  // namespace
}  // namespace lwt
