#pragma once
// Texts and numbers as the HTML page writes them: log texts and names escaped, counts with their
// thousands, decimals without trailing zeros, connect times, minutes of the calendar.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tally/call_statistics.hpp"

namespace lwt::html {

std::string log_html(std::string_view cp437_bytes);
std::string name_html(std::string_view name);
void append_number(std::string& out, std::int64_t value);
// 1,234,567
void append_count(std::string& out, std::int64_t value);
// A coordinate or a figure with at most the given decimals, no trailing zeros.
void append_decimal(std::string& out, double value, int decimals);
void append_two_digits(std::string& out, std::int64_t value);
// A connect time: H:MM:SS, and its tenth where it has one.
void append_connect_time(std::string& out, std::int64_t tenths);
// A minute of the calendar, 1986-06-29 18:56; a dash for none.
void append_calendar_minute(std::string& out, const std::optional<CalendarMinute>& minute);

}  // namespace lwt::html
