/*
 * Turns values into the pieces of text that the page is built from. The two functions for log text
 * and names return a fresh string for callers that need a value, while the number and time
 * functions append to the caller's string, so a cell is built in place. Nothing is kept between
 * calls.
 */
#include "render/html_numbers.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.hpp"
#include "render/call_tables.hpp"
#include "render/escape.hpp"

namespace lwt::html {

std::string log_html(std::string_view cp437_bytes) {
  std::string out;
  append_html_log_text(out, cp437_bytes);
  return out;
}

std::string name_html(std::string_view name) {
  std::string out;
  append_html_name(out, name);
  return out;
}

// Twenty characters hold the longest 64-bit value with its sign, so the buffer of 24 has room.
void append_number(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// 1,234,567
void append_count(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  const std::size_t sign = text.front() == '-' ? 1 : 0;
  const std::size_t length = text.size() - sign;
  out.append(text.substr(0, sign));
  for (std::size_t k = 0; k < length; ++k) {
    // A comma goes in where a multiple of three digits is still to come: with 1234567, before k =
    // 1 (six left) and k = 4 (three left). The sign is left out of the count, so -123 gets no
    // comma.
    if (k != 0 && (length - k) % 3 == 0) out.push_back(',');
    out.push_back(text[sign + k]);
  }
}

// A coordinate or a figure with at most the given decimals, no trailing zeros.
void append_decimal(std::string& out, double value, int decimals) {
  char digits[48];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr;
  std::string_view text(digits, static_cast<std::size_t>(end - digits));
  // Only digits after a point may be trimmed; without this test 100 at no decimals would shrink to
  // 1. 12.50 becomes 12.5, and 3.00 loses its point too.
  if (text.find('.') != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  // A small negative value can round to zero and keep its sign: -0.04 at one decimal is "-0.0",
  // trimmed to "-0".
  if (text == "-0") text = "0";
  out.append(text);
}

// The value must lie from 0 to 99, as each digit is made by adding to the character '0'; 7 gives
// "07".
void append_two_digits(std::string& out, std::int64_t value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// A connect time: H:MM:SS, and its tenth where it has one.
void append_connect_time(std::string& out, std::int64_t tenths) {
  append_hours_minutes_seconds(out, tenths, true);
}

// A minute of the calendar, 1986-06-29 18:56; a dash for none.
void append_calendar_minute(std::string& out, const std::optional<CalendarMinute>& minute) {
  if (!minute) {
    out += "&#8212;";
    return;
  }
  std::string iso = call_tables::iso_minute(*minute);
  // Index 10 is the character just after the ten of the date, so a space takes the place of the
  // separator there.
  iso[10] = ' ';
  out += iso;
}

}  // namespace lwt::html
