#include "base/number_format.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "base/error.hpp"
#include "base/whole_number.hpp"

namespace lwt {

namespace {

// "E", the exponent's sign and at least two digits: E+07, E-08, E+100.
void append_exponent(std::string& text, int exponent) {
  text += exponent < 0 ? "E-" : "E+";
  const int shown = std::abs(exponent);
  if (shown < 10) text += '0';
  text += std::to_string(shown);
}

// "00" to "99", two digits at a time for the short way of whole numbers.
constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The exact decimal value of a finite, positive single-precision number: its digits times ten to
// `exponent`. A float is a whole number of at most 24 bits times a power of two; its decimal
// expansion ends after at most 150 places behind the point and has at most 39 places in front,
// so a fixed array holds it.
class ExactDecimal {
 public:
  explicit ExactDecimal(float magnitude) {
    int binary_exponent = 0;
    const float fraction = std::frexp(magnitude, &binary_exponent);
    auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
    binary_exponent -= 24;
    while ((mantissa & 1u) == 0 && binary_exponent < 0) {
      mantissa >>= 1;
      ++binary_exponent;
    }
    while (mantissa != 0) {
      digit_[count_++] = static_cast<std::uint8_t>(mantissa % 10);
      mantissa /= 10;
    }
    // m × 2^e with e > 0 is m doubled e times; with e < 0 it is m × 5^-e, shifted -e places.
    if (binary_exponent > 0) {
      for (int k = 0; k < binary_exponent; ++k) multiply(2);
    } else {
      for (int k = 0; k < -binary_exponent; ++k) multiply(5);
      exponent_ = binary_exponent;
    }
  }

  // The decimal exponent of the first digit.
  int leading_exponent() const { return exponent_ + count_ - 1; }

  // The digit `index` places after the first one (0 is the first digit); 0 past the last.
  int digit(int index) const {
    const int position = count_ - 1 - index;
    return position >= 0 ? digit_[position] : 0;
  }

 private:
  void multiply(int factor) {
    int carry = 0;
    for (int i = 0; i < count_; ++i) {
      const int product = digit_[i] * factor + carry;
      digit_[i] = static_cast<std::uint8_t>(product % 10);
      carry = product / 10;
    }
    if (carry != 0) digit_[count_++] = static_cast<std::uint8_t>(carry);
  }

  std::array<std::uint8_t, 160> digit_{};  // least significant first
  int count_ = 0;
  int exponent_ = 0;
};

// A value cut to a number of significant digits, the first of them at decimal exponent
// `leading_exponent`.
struct SignificantDigits {
  std::string digits;
  int leading_exponent = 0;
};

// Rounds a positive magnitude to `significant` digits; a discarded part of one half or more
// rounds the magnitude up (the first discarded digit decides, as the value is exact).
SignificantDigits round_to_significant(float magnitude, int significant) {
  const ExactDecimal exact(magnitude);
  SignificantDigits result;
  result.leading_exponent = exact.leading_exponent();
  for (int i = 0; i < significant; ++i) result.digits += static_cast<char>('0' + exact.digit(i));
  if (exact.digit(significant) >= 5) {
    std::size_t i = result.digits.size();
    while (i > 0 && result.digits[i - 1] == '9') result.digits[--i] = '0';
    if (i > 0) {
      ++result.digits[i - 1];
    } else {
      // 9.99.. carried into a new first digit: one place more to the left.
      result.digits[0] = '1';
      ++result.leading_exponent;
    }
  }
  return result;
}

// Values whose texts the program never meets still need a defined outcome: a value that is not
// a finite number is an overflow, as the arithmetic producing it would have been.
void require_finite(float value) {
  if (!std::isfinite(value)) raise_error(error_code::overflow);
}

// number_text of a whole number below 10,000,000: the sign position and at most seven digits,
// written straight into the string's own small buffer, so nothing is allocated.
std::string whole_number_text(std::uint32_t whole, bool negative) {
  // The sign position, the first digit and one more for each power of ten reached.
  const std::size_t length = 2 + (whole >= 10) + (whole >= 100) + (whole >= 1000) +
                             (whole >= 10000) + (whole >= 100000) + (whole >= 1000000);
  std::string text(length, negative ? '-' : ' ');
  char* position = text.data() + length;
  std::uint32_t rest = whole;
  while (rest >= 100) {
    const std::uint32_t pair = rest % 100;
    rest /= 100;
    *--position = digit_pairs[2 * pair + 1];
    *--position = digit_pairs[2 * pair];
  }
  if (rest >= 10) {
    *--position = digit_pairs[2 * rest + 1];
    *--position = digit_pairs[2 * rest];
  } else {
    *--position = static_cast<char>('0' + rest);
  }
  return text;
}

// number_text for every value that is not a whole number below 10,000,000; kept out of line so
// that the short way stays short.
[[gnu::noinline]] std::string general_number_text(float value) {
  require_finite(value);
  std::string text(1, value < 0 ? '-' : ' ');
  const float magnitude = std::fabs(value);
  if (magnitude == 0) return text + '0';

  SignificantDigits rounded = round_to_significant(magnitude, 7);
  while (rounded.digits.size() > 1 && rounded.digits.back() == '0') rounded.digits.pop_back();
  const int count = static_cast<int>(rounded.digits.size());
  const int leading = rounded.leading_exponent;
  const int last = leading - (count - 1);  // decimal exponent of the last digit
  const auto digit_at = [&](int exponent) {
    const int index = leading - exponent;
    return index >= 0 && index < count ? rounded.digits[static_cast<std::size_t>(index)] : '0';
  };

  if (leading <= 6 && last >= -7) {
    for (int exponent = leading; exponent >= 0; --exponent) text += digit_at(exponent);
    if (last < 0) {
      text += '.';
      for (int exponent = -1; exponent >= last; --exponent) text += digit_at(exponent);
    }
    return text;
  }

  text += rounded.digits[0];
  if (count > 1) {
    text += '.';
    text.append(rounded.digits, 1);
  }
  append_exponent(text, leading);
  return text;
}

// The digits of a whole, non-negative magnitude; empty for zero.
std::string whole_digits(float magnitude) {
  if (magnitude == 0) return {};
  const ExactDecimal exact(magnitude);
  std::string digits;
  for (int i = 0; i <= exact.leading_exponent(); ++i)
    digits += static_cast<char>('0' + exact.digit(i));
  return digits;
}

// Digits with a comma between every group of three, counted from the right.
std::string grouped(const std::string& digits) {
  std::string text;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// The exponent form of a field too narrow by five or more: a sign position, the value rounded
// to `significant` digits as a whole number, and the exponent that scales it back.
std::string exponent_field(float rounded_value, bool negative, int significant) {
  std::string text(1, negative ? '-' : ' ');
  const SignificantDigits cut = round_to_significant(std::fabs(rounded_value), significant);
  text += cut.digits;
  const int exponent = cut.leading_exponent - (significant - 1);
  append_exponent(text, exponent);
  return text;
}

}  // namespace

std::string number_text(float value) {
  // The scan shows every record number through here: whole numbers take the short way.
  const float magnitude = std::fabs(value);
  if (magnitude < 1e7f) {
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (static_cast<float>(whole) == magnitude) return whole_number_text(whole, value < 0);
  }
  return general_number_text(value);
}

namespace {

struct TemplateField {
  std::size_t start;  // position of the first "#"
  std::size_t end;    // position after the field
  int width;
  bool grouping;
};

TemplateField field_of(std::string_view numeric_template) {
  const std::size_t field_start = numeric_template.find('#');
  // Every template of the program holds a field; one without is a wrong argument.
  if (field_start == std::string_view::npos) raise_error(error_code::argument_out_of_range);
  std::size_t field_end = field_start;
  bool grouping = false;
  while (field_end < numeric_template.size() &&
         (numeric_template[field_end] == '#' || numeric_template[field_end] == ',')) {
    grouping = grouping || numeric_template[field_end] == ',';
    ++field_end;
  }
  return {field_start, field_end, static_cast<int>(field_end - field_start), grouping};
}

// The digits of a rounded magnitude (empty for zero) laid into the template's field; the
// exponent form, for a field too narrow by five or more, comes from make_exponent_field.
template <class ExponentField>
std::string fill_template(std::string_view numeric_template, const TemplateField& field,
                          const std::string& digits, bool negative,
                          ExponentField make_exponent_field) {
  const int width = field.width;
  const int n = static_cast<int>(digits.size());
  const int needed = n + (field.grouping && n > 3 ? (n - 1) / 3 : 0) + (negative ? 1 : 0);

  std::string text(numeric_template.substr(0, field.start));
  const std::string shown = field.grouping ? grouped(digits) : digits;
  if (needed <= width) {
    const bool zero_digit = n == 0 && needed < width;
    text.append(static_cast<std::size_t>(width - needed - (zero_digit ? 1 : 0)), ' ');
    if (negative) text += '-';
    text += zero_digit ? std::string("0") : shown;
  } else if (needed - width <= 4) {
    text += '%';
    if (negative) text += '-';
    text += shown;
  } else {
    text += '%';
    // A one-position field would leave no digit at all; it keeps one.
    text += make_exponent_field(width > 1 ? width - 1 : 1);
  }
  text += numeric_template.substr(field.end);
  return text;
}

// The exponent form from the digits of a whole number: rounded to `significant` digits, halves
// away from zero.
std::string exponent_field_of_digits(const std::string& digits, bool negative, int significant) {
  std::string text(1, negative ? '-' : ' ');
  const auto keep = static_cast<std::size_t>(significant);
  std::string cut = digits.substr(0, keep);
  int exponent = static_cast<int>(digits.size()) - significant;
  if (digits.size() > keep && digits[keep] >= '5') {
    std::size_t i = cut.size();
    while (i > 0 && cut[i - 1] == '9') cut[--i] = '0';
    if (i == 0) {
      cut.insert(cut.begin(), '1');
      cut.pop_back();
      ++exponent;
    } else {
      ++cut[i - 1];
    }
  }
  text += cut;
  append_exponent(text, exponent);
  return text;
}

}  // namespace

std::string apply_template(std::string_view numeric_template, float value) {
  const TemplateField field = field_of(numeric_template);
  require_finite(value);
  const float rounded = round_half_away(value);
  const bool negative = value < 0;  // also when it rounds to zero
  return fill_template(
      numeric_template, field, whole_digits(std::fabs(rounded)), negative,
      [&](int significant) { return exponent_field(rounded, negative, significant); });
}

std::string apply_template_to_count(std::string_view numeric_template, std::int64_t value) {
  const TemplateField field = field_of(numeric_template);
  const bool negative = value < 0;
  // The magnitude of the lowest value does not fit the type: it is taken apart unsigned.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::string digits = magnitude == 0 ? std::string() : std::to_string(magnitude);
  return fill_template(numeric_template, field, digits, negative, [&](int significant) {
    return exponent_field_of_digits(digits, negative, significant);
  });
}

std::string within_template_width(std::string_view numeric_template, std::string text) {
  if (text.size() <= numeric_template.size()) return text;
  const std::size_t field_start = numeric_template.find('#');
  if (field_start == std::string_view::npos || field_start == 0) return text;
  const std::size_t label_end = numeric_template.find_last_not_of(' ', field_start - 1);
  const std::size_t padding =
      field_start - (label_end == std::string_view::npos ? 0 : label_end + 1);
  const std::size_t taken = std::min(text.size() - numeric_template.size(), padding);
  text.erase(field_start - taken, taken);
  return text;
}

}  // namespace lwt
