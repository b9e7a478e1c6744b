/*
 * Pins the exact text of numbers, set in a # field or standing alone, through tables of values and
 * expected strings that a loop runs over. apply_template takes a float or a 64-bit count, and the
 * two forms are compared with each other as far as a float holds whole numbers without gaps. Its
 * result then goes, together with its template, to within_template_width, which wins back the
 * width that an overflow added. number_text has no field and chooses between plain digits and an
 * exponent itself. Infinities and NaN must raise the overflow error from both formatters.
 */
#include "base/number_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace lwt {
namespace {

// Blanks that stand before the # signs count as part of field, so expected holds them too: 12 in "
// ###,###" gives ten blanks and then 12.
struct TemplateCase {
  const char* field;  // the template from the field on
  float value;
  const char* expected;  // the field and the suffix
};

// Every template of the report, at its edges: fitting, widening by one to four positions, the
// exponent form, rounding of halves and the sign of small negative values.
constexpr TemplateCase template_cases[] = {
    {"##,###", 0, "     0"},
    {"##,###", 999, "   999"},
    {"##,###", 1234, " 1,234"},
    {"##,###", 32767, "32,767"},
    {"##,###", 99999.4f, "99,999"},
    {"##,###", 99999.5f, "%100,000"},
    {"##,###", 10000000, "%10,000,000"},
    {"##,###", 100000000, "% 10000E+04"},
    {"##,###", -100000000, "%-10000E+04"},
    {"##,###", 123456789.0f, "% 12346E+04"},
    {"##,###", -99999, "%-99,999"},
    {"##,###", -1234, "-1,234"},
    {"##,### ", 7, "     7 "},
    {"###,###", 0, "      0"},
    {"###,###", 32767, " 32,767"},
    {"###,###", 999999, "999,999"},
    {"###,###", 1000000, "%1,000,000"},
    {"##%", 0, " 0%"},
    {"##%", 0.4f, " 0%"},
    {"##%", 0.5f, " 1%"},
    {"##%", 2.5f, " 3%"},
    {"##%", 9.5f, "10%"},
    {"##%", 45.49f, "45%"},
    {"##%", 45.5f, "46%"},
    {"##%", 99.4f, "99%"},
    {"##%", 99.5f, "%100%"},
    {"##%", 123.456f, "%123%"},
    {"##%", 999999, "%999999%"},
    {"##%", 999999.4f, "%999999%"},
    {"##%", 999999.5f, "% 1E+06%"},
    {"##%", 1000000, "% 1E+06%"},
    {"##%", 1500000, "% 2E+06%"},
    {"##%", 9600000, "% 1E+07%"},
    {"##%", -0.4f, "-0%"},
    {"##%", -0.5f, "-1%"},
    {"##%", -9.4f, "-9%"},
    {"##%", -9.5f, "%-10%"},
    {"##%", -99999, "%-99999%"},
    {"##%", -999999, "%-1E+06%"},
    {"     ###,###", 12, "          12"},
    {"     ###,###", 32767, "      32,767"},
};

// A figure may grow to four positions more than its field before the exponent form takes over.
// ##,### has six positions, so 10,000,000 with its ten characters is still written out, while
// 100,000,000 would need eleven and becomes 10000E+04. One position of the field is kept for the
// sign, which leaves five digits there and a single one in ##%.
TEST(ApplyTemplate, FieldsOfTheReport) {
  for (const TemplateCase& c : template_cases) {
    EXPECT_EQ(apply_template(c.field, c.value), c.expected) << c.field << " of " << c.value;
    // The prefix stands unchanged in front, also when the field overflows.
    EXPECT_EQ(apply_template(std::string("Total logons denied  ") + c.field, c.value),
              std::string("Total logons denied  ") + c.expected)
        << c.field << " of " << c.value;
  }
}

// A count held exactly prints as the single-precision form of the same whole number does, as long
// as single precision holds it exactly; past 16,777,216 every digit is its own.
TEST(ApplyTemplate, CountsAsTheSinglePrecisionFormAndExactPastIt) {
  // A lone # is the narrowest field and overflows from 10 on, so nearly all the values below take
  // its overflow paths.
  const char* fields[] = {"##,###", "##,### ", "###,###", "##%", "     ###,###", "#"};
  std::vector<std::int64_t> values;
  for (std::int64_t v = -2000; v <= 2000; ++v) values.push_back(v);
  // Runs 1, 4, 13, 40 and so on up to 7174453; the next step would pass 2^24. That keeps v + 1
  // within the range where the cast to float below is exact.
  for (std::int64_t v = 1; v <= (std::int64_t{1} << 24); v = v * 3 + 1) {
    for (std::int64_t near : {v - 1, v, v + 1, -v}) values.push_back(near);
  }
  // Both sides of the points where a figure gains a digit, and the end of the range: 16777216 is
  // 2^24, after which a float skips odd numbers.
  for (std::int64_t v : {99999, 100000, 999999, 1000000, 9999999, 10000000, 16777215, 16777216})
    values.push_back(v);
  for (const char* field : fields) {
    for (const std::int64_t v : values) {
      ASSERT_EQ(apply_template(field, v), apply_template(field, static_cast<float>(v)))
          << field << " of " << v;
    }
  }
  struct Exact {
    const char* field;
    std::int64_t value;
    const char* expected;
  };
  // Here the float form would differ or lose digits: 16777217 turns into 16777216 as a float.
  // 9999995000 shows a carry in the exponent form: cut to six digits it is 999999.5, which rounds
  // to seven digits, so it becomes 100000 with the exponent one higher. The last value is the
  // smallest 64-bit number, written as a subtraction because its digits alone do not fit the type
  // before the minus sign is applied.
  const Exact exact[] = {
      {"##,###", 16777217, "%16,777,217"},
      {"###,###", 123456789, "%123,456,789"},
      {"###,###", 1234567890, "% 123457E+04"},
      {"###,###", 9999995000, "% 100000E+05"},
      {"##,###", 9999949999, "% 99999E+05"},
      {"     ###,###", 20000001, "     %20,000,001"},
      {"##,###", -9223372036854775807 - 1, "%-92234E+14"},
  };
  for (const Exact& c : exact) EXPECT_EQ(apply_template(c.field, c.value), c.expected) << c.value;
}

// The label is 25 letters and 24 blanks, so the % sign of 45% ends at column 52. 99.5 rounds to
// 100, which adds the overflow mark and a third digit and moves the end to 54.
TEST(ApplyTemplate, OverflowPushesTheSuffixRight) {
  const std::string label = "Percentage of utilization" + std::string(24, ' ');
  const std::string fits = apply_template(label + "##%", 45);
  const std::string wide = apply_template(label + "##%", 99.5f);
  EXPECT_EQ(fits, label + "45%");
  EXPECT_EQ(fits.size(), 52u);
  EXPECT_EQ(wide, label + "%100%");
  EXPECT_EQ(wide.size(), 54u);
}

// The comma may stand at any place in the field, and it counts as a position: ######, is seven
// wide, so 1,234 gets two blanks. The digits are still grouped in threes from the right. Without a
// comma seven digits fit seven positions.
TEST(ApplyTemplate, CommaAnywhereInTheFieldGroups) {
  EXPECT_EQ(apply_template("#,#####", 1234567), "%1,234,567");
  EXPECT_EQ(apply_template("######,", 1234), "  1,234");
  EXPECT_EQ(apply_template("#######", 1234567), "1234567");
}

TEST(WithinTemplateWidth, AFigureTooWideForItsFieldTakesBlanksOfThePaddingInFrontOfIt) {
  struct Case {
    std::string numeric_template;
    float value;
    std::string expected;
  };
  const std::string calls = "Total user calls at 1200 baud                 ##,###";
  const std::string files = "Total number of files downloaded             ###,###";
  const std::string pages = "Total number of system operator pages         ##,### ";
  const std::string limits = "Total number of security/time limit changes   ##,###";
  const Case cases[] = {
      // Figures that fit stay as they are.
      {calls, 99999, "Total user calls at 1200 baud                 99,999"},
      {files, 999999, "Total number of files downloaded             999,999"},
      {calls, 603176, "Total user calls at 1200 baud               %603,176"},
      {files, 1234567, "Total number of files downloaded          %1,234,567"},
      {calls, 16777216, "Total user calls at 1200 baud            %16,777,216"},
      // The trailing blank of the operator pages line stays behind the figure.
      {pages, 603176, "Total number of system operator pages       %603,176 "},
      // Three blanks of padding: all of them go, and then the line is longer.
      {limits, 603176, "Total number of security/time limit changes %603,176"},
      {limits, 9999999, "Total number of security/time limit changes%9,999,999"},
      {limits, 16777216, "Total number of security/time limit changes%16,777,216"},
  };
  for (const Case& c : cases) {
    // For 603176 the figure is %603,176, eight characters in a field of six, so the line is two
    // longer than its template until two blanks are taken out.
    const std::string wide = apply_template(c.numeric_template, c.value);
    const std::string narrowed = within_template_width(c.numeric_template, wide);
    EXPECT_EQ(narrowed, c.expected) << wide;
    // Only the security/time limit rows with 9999999 and 16777216 fail this condition: they need
    // four and five more characters and have three blanks to give.
    if (c.expected.size() <= c.numeric_template.size()) {
      EXPECT_EQ(narrowed.size(), c.numeric_template.size()) << c.expected;
    }
  }
  // A field at the very start has no padding to give.
  EXPECT_EQ(within_template_width("##,###", apply_template("##,###", 603176)), "%603,176");
}

// Without a # there is no place for the number, and the call must raise an error instead of
// returning the text unchanged.
TEST(ApplyTemplate, TemplateWithoutFieldIsAWrongArgument) {
  try {
    apply_template("no field here", 1);
    FAIL() << "no error raised";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), error_code::argument_out_of_range);
  }
}

struct TextCase {
  float value;
  const char* expected;
};

// The first position is the sign's, blank or minus, and at most seven significant digits follow,
// with no zero before the point. A fraction stays fixed while seven decimals hold it: 1e-7 does,
// 1.5e-7 would need eight and takes the exponent form. 9999999.5f is already 10000000 as a float,
// since its neighbours are 1 apart there and the tie goes to the even one.
constexpr TextCase text_cases[] = {
    {0, " 0"},
    {-0.0f, " 0"},
    {200, " 200"},
    {32767, " 32767"},
    {-1, "-1"},
    {1234567, " 1234567"},
    {9999999, " 9999999"},
    {-9999999, "-9999999"},
    {10000000, " 1E+07"},
    {-10000000, "-1E+07"},
    {12345678, " 1.234568E+07"},
    {12345675, " 1.234568E+07"},  // an exact half rounds up, whichever the last digit
    {12345665, " 1.234567E+07"},
    {16777216, " 1.677722E+07"},
    {99999992.0f, " 9.999999E+07"},
    {1234567.5f, " 1234568"},
    {9999999.5f, " 1E+07"},
    {0.5f, " .5"},
    {-0.25f, "-.25"},
    {0.1f, " .1"},
    {0.05f, " .05"},
    {123.456f, " 123.456"},
    {1.0f / 3.0f, " .3333333"},
    {2.0f / 3.0f, " .6666667"},
    {1e-7f, " .0000001"},
    {1.5e-7f, " 1.5E-07"},
    {1e-8f, " 1E-08"},
    {std::numeric_limits<float>::max(), " 3.402823E+38"},
    {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
};

TEST(NumberText, FixedAndExponentForms) {
  for (const TextCase& c : text_cases)
    EXPECT_EQ(number_text(c.value), c.expected) << "value " << c.value;
}

// Record numbers of the scan run into the millions: every whole number up to seven digits is
// its plain digits behind the sign position.
TEST(NumberText, WholeNumbersUpToSevenDigits) {
  // Each n lies below 2^24, so the cast to float is exact and a difference can only come from the
  // formatting.
  for (int n = 0; n <= 9999999; ++n) {
    const std::string text = number_text(static_cast<float>(n));
    // A plain comparison keeps ten million rounds cheap, and FAIL leaves the test at the first
    // wrong number.
    if (text != " " + std::to_string(n)) {
      FAIL() << n << " gives \"" << text << '"';
    }
    // Negative numbers are sampled, about ten thousand of them. At n = 0 there is no minus sign,
    // hence the blank.
    if (n % 997 == 0) {
      ASSERT_EQ(number_text(static_cast<float>(-n)), (n ? "-" : " ") + std::to_string(n));
    }
  }
}

TEST(NumberText, ValueThatIsNoNumberIsAnOverflow) {
  for (float value :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    try {
      number_text(value);
      ADD_FAILURE() << "no error raised for " << value;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number(), error_code::overflow);
    }
    // A block of its own, because the exception from number_text has already ended the first one.
    try {
      apply_template("##,###", value);
      ADD_FAILURE() << "no error raised for " << value;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number(), error_code::overflow);
    }
  }
}

}  // namespace
}  // namespace lwt
