/*
 * Turns the text of option arguments into numbers, dates and byte-shifted sizes. The parsers keep
 * no state between calls and answer bad input with an empty optional, leaving the wording of an
 * error to the caller. Finding the current day differs: it reports failure as a message beside the
 * missing date, and it reads a fixed day with the same strict parser as any other calendar date.
 */
#include "batch/option_values.hpp"

#include <cstdint>
#include <ctime>
#include <limits>

#include "batch/options.hpp"

namespace lwt {

std::optional<double> decimal_seconds(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  // Without a point the fraction is empty; a second point would land in it and fail the digit
  // check.
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // One side of the point may be empty, so "5." and ".5" pass but "." does not. Signs and
  // exponents are refused as non-digits.
  if (whole.size() + fraction.size() == 0 || whole.size() > 9 || fraction.size() > 9 ||
      !digits(whole) || !digits(fraction)) {
    return std::nullopt;
  }
  double seconds = 0;
  for (const char c : whole) seconds = seconds * 10 + (c - '0');
  double scale = 0.1;
  for (const char c : fraction) {
    seconds += (c - '0') * scale;
    scale /= 10;
  }
  return seconds;
}

std::optional<std::chrono::year_month_day> parse_calendar_date(std::string_view text) {
  // The length is tested first, so the fixed positions read here and below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = whole_number<int>(text.substr(0, 4));
  const auto month = whole_number<unsigned>(text.substr(5, 2));
  const auto day = whole_number<unsigned>(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{*month},
                                         std::chrono::day{*day}};
  // Refuses days the month lacks, such as 2023-02-29.
  if (!date.ok()) return std::nullopt;
  return date;
}

// Counts days back from today: "-7" gives 7, while a bare "-" is refused.
std::optional<int> days_before_today(std::string_view text) {
  if (text == "today") return 0;
  if (text == "yesterday") return 1;
  if (text.size() < 2 || text.front() != '-') return std::nullopt;
  // Far enough back for any log; further is no date of the calendar's.
  const std::optional<int> days = whole_number<int>(text.substr(1));
  if (!days || *days > 1000000) return std::nullopt;
  return days;
}

TodayOfRun today_of_run(const char* fixed_today) {
  TodayOfRun today;
  // A given day that cannot be parsed ends in a fault, never in a fall back to the clock.
  if (fixed_today != nullptr) {
    today.date = parse_calendar_date(fixed_today);
    if (!today.date) {
      today.fault = "LOGWATCHTALLY_TODAY is not a date (YYYY-MM-DD, a calendar date)";
    }
    return today;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    today.fault = "today's date is not known (the system clock cannot be read)";
    return today;
  }
  // tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
  today.date = std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                           std::chrono::month{unsigned(local.tm_mon + 1)},
                                           std::chrono::day{unsigned(local.tm_mday)}};
  return today;
}

std::optional<std::uint64_t> parse_size(std::string_view text) {
  int shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      case 'T':
      case 't':
        shift = 40;
        break;
      default:
        break;
    }
  }
  if (shift != 0) text.remove_suffix(1);
  const std::optional<std::uint64_t> number = whole_number<std::uint64_t>(text);
  // Checked before shifting, since high bits would be lost silently: "4K" gives 4 << 10 = 4096,
  // but 2^54 with K is refused.
  if (!number || *number > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
    return std::nullopt;
  }
  return *number << shift;
}

}  // namespace lwt
