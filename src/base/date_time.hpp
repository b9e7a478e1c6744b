#pragma once
// Day numbers and minutes of the day from the logged date and time texts, and the
// hours:minutes:seconds text of a duration. Whole numbers held in single precision.

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace lwt {

// Days counted from 1 January 84 (day 1). Date text MM-DD-YY; years 00 to 83 are 2000 to 2083.
// A month field above 13 raises error 4.
float day_number(std::string_view date);

// Minutes since midnight of a time text HH:MM with "PM" in characters 7-8 for the afternoon.
float minute_of_day(std::string_view time);

struct ElapsedTime {
  float minutes = 0;
  float hours = 0;        // rounded down, also for negative values
  float minute_part = 0;  // 0 to 59
};

ElapsedTime compute_elapsed(std::string_view first_logon_date, std::string_view last_logon_date,
                            std::string_view first_logon_time, std::string_view last_logon_time);

// A day of the calendar, as the command line's --since and --until name it and as a log's date
// reads by the program's rules (years 00 to 83 are 2000 to 2083).
struct CivilDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

// The day a logged date stands for by the program's rules: month 01 to 12, a day of that month
// (February 29 in every year divisible by 4), years 00 to 83 in 2000 to 2083 and 84 to 99 in
// 1984 to 1999. Absent for a text that is no such day ("99-99-99", blanks).
std::optional<CivilDate> calendar_date(std::string_view date);
// The minute of the day of a logged time by the hour-12 rules; absent past 23:59 (a "13:00 PM")
// or for minutes past 59.
std::optional<int> calendar_minute(std::string_view time);

// calendar_minute of a time field of eight bytes (as a logon line holds it, "hh:mm AM"): read
// inline with a few word operations where it is as the board writes it (two digits, the first
// may be a blank, for the hour and for the minutes, the marker in its last two bytes), by
// calendar_minute otherwise. The same minute for every eight bytes.
inline std::optional<int> calendar_minute_of_field(const char* field) {
  if constexpr (std::endian::native != std::endian::little) {
    return calendar_minute(std::string_view(field, 8));
  } else {
    std::uint64_t bytes;
    std::memcpy(&bytes, field, sizeof bytes);
    // Digits read as 0 to 9, a blank as 0x10; a byte that is no digit has its top bit set in
    // x or in x + 0x76 (a carry out of a byte below only makes a digit look as none, which the
    // general reader reads as well).
    const std::uint64_t x = bytes ^ 0x3030303030303030u;
    constexpr std::uint64_t digit_bytes = 0x000000FFFF00FF00u;  // bytes 1, 3 and 4
    const bool digits = ((x | (x + 0x7676767676767676u)) & 0x8080808080808080u & digit_bytes) == 0;
    unsigned tens = static_cast<unsigned>(x & 0xFF);
    if (tens == 0x10) tens = 0;
    if (!digits || tens > 9) return calendar_minute(std::string_view(field, 8));
    int hour = static_cast<int>(tens * 10 + (x >> 8 & 0xFF));
    const int minute_part = static_cast<int>((x >> 24 & 0xFF) * 10 + (x >> 32 & 0xFF));
    const auto marker = static_cast<std::uint16_t>(bytes >> 48);
    constexpr std::uint16_t am = 'A' | 'M' << 8;
    constexpr std::uint16_t pm = 'P' | 'M' << 8;
    if (hour == 12) {
      if (marker == am) hour = 0;
    } else if (marker == pm) {
      hour += 12;
    }
    const int minute = hour * 60 + minute_part;
    if (minute >= 24 * 60 || minute_part > 59) return std::nullopt;
    return minute;
  }
}

// Days since 1970-01-01 of a calendar day, and back.
std::int64_t days_since_epoch(const CivilDate& date);
CivilDate civil_of_days(std::int64_t days);

// "YYYY-MM-DD", and "YYYY-MM" of its month.
std::string iso_date(const CivilDate& date);
std::string iso_month(const CivilDate& date);
void append_iso_date(std::string& out, const CivilDate& date);

// "H:MM:SS" of a duration in tenths of a second, hours as many digits as they take, and ".T"
// after it where the tenth is not 0 and with_tenth asks for it.
void append_hours_minutes_seconds(std::string& out, std::int64_t tenths, bool with_tenth);

// "  2:03:04": hours at least three characters wide, minutes and seconds two digits.
std::string duration_text(float hours, float minutes, float seconds);

}  // namespace lwt
