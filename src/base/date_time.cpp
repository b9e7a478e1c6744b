#include "base/date_time.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <optional>

#include "base/error.hpp"
#include "base/number_format.hpp"

namespace lwt {

namespace {

// February is always 28 here; the leap day is added by itself.
constexpr std::array<float, 12> month_lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The two-character field of a logged date or time that starts at `position` (counted from 1),
// read as a whole decimal number: leading blanks are skipped, a sign may stand in front, the
// first character that cannot continue the number ends it, and no digits at all read as 0. A
// field past the end of a short text is empty. No range is checked.
float field_value(std::string_view text, std::size_t position) {
  const std::string_view field =
      position <= text.size() ? text.substr(position - 1, 2) : std::string_view{};
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  float value = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9')
    value = value * 10 + static_cast<float>(field[i++] - '0');
  return negative ? -value : value;
}

// The two digits at text[at] and text[at + 1] as a number, the first may be a blank (" 9");
// -1 for anything else. Where they are such, field_value reads the same number from them.
int two_digits_at(std::string_view text, std::size_t at) {
  const unsigned tens = static_cast<unsigned char>(text[at]) - unsigned{'0'};
  const unsigned ones = static_cast<unsigned char>(text[at + 1]) - unsigned{'0'};
  if (ones > 9) return -1;
  if (tens <= 9) return static_cast<int>(tens * 10 + ones);
  return text[at] == ' ' ? static_cast<int>(ones) : -1;
}

}  // namespace

float day_number(std::string_view date) {
  const float month = field_value(date, 1);
  const float day = field_value(date, 4);
  float year = field_value(date, 7);
  if (month > 13) raise_error(error_code::list_past_end);
  // The log's years are two digits; the board kept running past 1999, so 00 to 83 follow 99.
  if (year >= 0 && year <= 83) year += 100;

  float days = 365 * (year - 84);
  days += std::floor((year - 81) / 4);  // the leap days of the years from 84 up to this one
  for (int entry = 0; static_cast<float>(entry) < month - 1; ++entry) days += month_lengths[entry];
  if (std::fmod(year, 4.0f) == 0 && month > 2) days += 1;
  days += day;
  return days;
}

float minute_of_day(std::string_view time) {
  float hour = field_value(time, 1);
  const float minute = field_value(time, 4);
  // The marker is the text's last two characters (7-8 of a whole time; a time cut at the end of
  // its logon line is shorter).
  const std::string_view marker = time.size() >= 2 ? time.substr(time.size() - 2) : time;
  if (hour == 12) {
    // 12 AM is the hour after midnight; 12 PM, and 12 without a marker, is noon.
    if (marker == "AM") hour = 0;
  } else if (marker == "PM") {
    hour += 12;
  }
  return hour * 60 + minute;
}

std::optional<CivilDate> calendar_date(std::string_view date) {
  float month = 0;
  float day = 0;
  float year = 0;
  int digits[3] = {-1, -1, -1};
  if (date.size() >= 8) {
    // A date as the board writes it, MM-DD-YY, is read without the general reader.
    digits[0] = two_digits_at(date, 0);
    digits[1] = two_digits_at(date, 3);
    digits[2] = two_digits_at(date, 6);
  }
  if (digits[0] >= 0 && digits[1] >= 0 && digits[2] >= 0) {
    // The same checks in whole numbers.
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (digits[0] < 1 || digits[0] > 12 || digits[1] < 1) return std::nullopt;
    CivilDate civil{digits[2] + (digits[2] <= 83 ? 2000 : 1900), digits[0], digits[1]};
    const int length = lengths[civil.month - 1] + (civil.month == 2 && civil.year % 4 == 0 ? 1 : 0);
    if (civil.day > length) return std::nullopt;
    return civil;
  } else {
    month = field_value(date, 1);
    day = field_value(date, 4);
    year = field_value(date, 7);
  }
  if (month < 1 || month > 12 || year < 0 || year > 99 || day < 1) return std::nullopt;
  CivilDate civil;
  civil.month = static_cast<int>(month);
  civil.day = static_cast<int>(day);
  civil.year = static_cast<int>(year) + (year <= 83 ? 2000 : 1900);
  int length = static_cast<int>(month_lengths[static_cast<std::size_t>(civil.month - 1)]);
  // Every year divisible by 4 is a leap year, as the day numbers count it (2000 was one).
  if (civil.month == 2 && civil.year % 4 == 0) length = 29;
  if (civil.day > length) return std::nullopt;
  return civil;
}

std::optional<int> calendar_minute(std::string_view time) {
  if (time.size() >= 5) {
    // HH:MM as the board writes it, read without the general reader; the same rules.
    int hour = two_digits_at(time, 0);
    const int minute_part = two_digits_at(time, 3);
    if (hour >= 0 && minute_part >= 0) {
      const char m0 = time[time.size() - 2];
      const bool morning = m0 == 'A' && time.back() == 'M';
      const bool afternoon = m0 == 'P' && time.back() == 'M';
      if (hour == 12) {
        if (morning) hour = 0;
      } else if (afternoon) {
        hour += 12;
      }
      const int minute = hour * 60 + minute_part;
      if (minute >= 24 * 60 || minute_part > 59) return std::nullopt;
      return minute;
    }
  }
  const float minute = minute_of_day(time);
  const float minute_part = field_value(time, 4);
  if (minute < 0 || minute >= 24 * 60 || minute_part < 0 || minute_part > 59) return std::nullopt;
  return static_cast<int>(minute);
}

std::int64_t days_since_epoch(const CivilDate& date) {
  const std::chrono::year_month_day day{std::chrono::year{date.year},
                                        std::chrono::month{static_cast<unsigned>(date.month)},
                                        std::chrono::day{static_cast<unsigned>(date.day)}};
  return std::chrono::sys_days{day}.time_since_epoch().count();
}

CivilDate civil_of_days(std::int64_t days) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  return CivilDate{static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
                   static_cast<int>(unsigned(date.day()))};
}

ElapsedTime compute_elapsed(std::string_view first_logon_date, std::string_view last_logon_date,
                            std::string_view first_logon_time, std::string_view last_logon_time) {
  const float first_day = day_number(first_logon_date);
  const float last_day = day_number(last_logon_date);
  ElapsedTime elapsed;
  elapsed.minutes = (last_day - first_day) * 1440 - minute_of_day(first_logon_time) +
                    minute_of_day(last_logon_time);
  elapsed.hours = std::floor(elapsed.minutes / 60);
  elapsed.minute_part = elapsed.minutes - elapsed.hours * 60;
  return elapsed;
}

std::string duration_text(float hours, float minutes, float seconds) {
  // Plain digits: the sign position is dropped, a minus sign with it.
  const auto plain = [](float value) { return number_text(value).substr(1); };
  std::string hours_text = plain(hours);
  if (hours_text.size() < 3) hours_text.insert(0, 3 - hours_text.size(), ' ');
  std::string minutes_text = plain(minutes);
  if (minutes_text.size() < 2) minutes_text.insert(0, 1, '0');
  std::string seconds_text = plain(seconds);
  if (seconds_text.size() < 2) seconds_text.insert(0, 1, '0');
  return hours_text + ":" + minutes_text + ":" + seconds_text;
}

namespace {

// At least width digits, zeros in front.
void append_digits(std::string& out, std::int64_t value, int width) {
  char digits[24];
  int length = 0;
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) out.push_back('-');
  for (int k = length; k < width; ++k) out.push_back('0');
  while (length > 0) out.push_back(digits[--length]);
}

void append_year_and_month(std::string& out, const CivilDate& date) {
  append_digits(out, date.year, 4);
  out.push_back('-');
  append_digits(out, date.month, 2);
}

}  // namespace

void append_iso_date(std::string& out, const CivilDate& date) {
  append_year_and_month(out, date);
  out.push_back('-');
  append_digits(out, date.day, 2);
}

std::string iso_date(const CivilDate& date) {
  std::string text;
  append_iso_date(text, date);
  return text;
}

std::string iso_month(const CivilDate& date) {
  std::string text;
  append_year_and_month(text, date);
  return text;
}

void append_hours_minutes_seconds(std::string& out, std::int64_t tenths, bool with_tenth) {
  const bool negative = tenths < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
  const std::uint64_t seconds = magnitude / 10;
  if (negative) out.push_back('-');
  out += std::to_string(seconds / 3600);
  out.push_back(':');
  append_digits(out, static_cast<std::int64_t>(seconds / 60 % 60), 2);
  out.push_back(':');
  append_digits(out, static_cast<std::int64_t>(seconds % 60), 2);
  if (with_tenth && magnitude % 10 != 0) {
    out.push_back('.');
    out.push_back(static_cast<char>('0' + magnitude % 10));
  }
}

}  // namespace lwt
