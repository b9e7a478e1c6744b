#include "base/date_time.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace lwt {
namespace {

using namespace std::chrono;

// The logged text MM-DD-YY of a calendar date.
std::string logged_date(year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%02d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()) % 100);
  return text;
}

TEST(ComputeElapsed, WorkedExample) {
  EXPECT_EQ(day_number("12-30-84"), 365);
  EXPECT_EQ(day_number("01-02-85"), 368);
  EXPECT_EQ(minute_of_day("11:15 PM"), 1395);
  EXPECT_EQ(minute_of_day("02:05 PM"), 845);
  const ElapsedTime elapsed = compute_elapsed("12-30-84", "01-02-85", "11:15 PM", "02:05 PM");
  EXPECT_EQ(elapsed.minutes, 3770);
  EXPECT_EQ(elapsed.hours, 62);
  EXPECT_EQ(elapsed.minute_part, 50);
  EXPECT_EQ(duration_text(elapsed.hours, elapsed.minute_part, 0), " 62:50:00");
}

struct DayCase {
  const char* date;
  float expected;
};

constexpr DayCase day_cases[] = {
    {"01-01-84", 1},
    {"12-31-84", 366},
    {"01-01-85", 367},
    {"02-28-85", 425},
    {"03-01-85", 426},
    {"02-28-88", 1520},
    {"03-01-88", 1522},
    {"13-01-84", 367},  // a thirteenth month adds the twelve lengths and the
                        // leap day
    {"13-01-85", 732},
    {"00-05-85", 371},  // months 0 and 1 add nothing
    {"01-05-85", 371},
    {"-5-05-85", 371},
    {"AB-05-85", 371},  // no digits read as 0
    {" 3-01-84", 61},   // leading blank skipped
    {"3X-01-84", 61},   // reading stops at the X
    {"03-1 -84", 61},
    {"03-01-8 ", 8827},  // the year 2008
    {"03-01-08", 8827},
    {"12-31-99", 5844},
    {"01-01-00", 5845},
    {"00-00-00", 5844},
    {"", 5844},  // no logon line: every field is 0
    {" ", 5844},
};

TEST(DayNumber, FieldsAsRead) {
  for (const DayCase& c : day_cases) EXPECT_EQ(day_number(c.date), c.expected) << c.date;
}

TEST(DayNumber, MonthAboveThirteenRunsPastTheList) {
  for (const char* date : {"14-01-85", "99-31-99"}) {
    try {
      day_number(date);
      ADD_FAILURE() << "no error raised for " << date;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.number(), error_code::list_past_end) << date;
    }
  }
  EXPECT_THROW(compute_elapsed("01-01-85", "14-01-85", "", ""), ProgramError);
}

// Every day from 1 January 1984 to 31 December 2083 against the calendar of the standard
// library: one more than the day before, and as many days after 01-01-84 as the calendar says.
TEST(DayNumber, AgreesWithTheCalendarForTheWholeCentury) {
  const sys_days first = 1984y / January / 1;
  const sys_days last = 2083y / December / 31;
  float previous = day_number(logged_date(first)) - 1;
  for (sys_days day = first; day <= last; day += days{1}) {
    const std::string text = logged_date(year_month_day{day});
    const float number = day_number(text);
    ASSERT_EQ(number, previous + 1) << text;
    ASSERT_EQ(number - day_number("01-01-84"), static_cast<float>((day - first).count())) << text;
    previous = number;
  }
}

TEST(ComputeElapsed, AcrossTheCentury) {
  EXPECT_EQ(compute_elapsed("12-31-99", "01-01-00", "11:00 PM", "01:00 AM").minutes, 120);
  EXPECT_EQ(day_number("03-01-00") - day_number("02-28-00"), 2);  // 2000 is a leap year
  EXPECT_EQ(day_number("03-01-99") - day_number("02-28-99"), 1);
}

struct MinuteCase {
  const char* time;
  float expected;
};

constexpr MinuteCase minute_cases[] = {
    {"00:00 AM", 0},
    {"02:05 AM", 125},
    {"02:05 PM", 845},
    {"11:59 PM", 1439},
    {"11:59 pm", 719},  // the marker is exactly "PM"
    {" 9:07 PM", 1267},
    {"09:07", 547},
    {"12:00 AM", 0},  // midnight
    {"12:30 AM", 30},
    {"12:30 PM", 750},  // noon
    {"12:30", 750},
    {"12:30   ", 750},
    {"", 0},
    // A time cut at the end of its logon pair: the marker is still its last two characters.
    {"02:05PM", 845},
    {"02:05 P", 125},
    {"PM", 720},
    {"12:05AM", 5},
};

TEST(MinuteOfDay, HoursAndMarkers) {
  for (const MinuteCase& c : minute_cases) EXPECT_EQ(minute_of_day(c.time), c.expected) << c.time;
}

struct ElapsedCase {
  const char* first_date;
  const char* last_date;
  const char* first_time;
  const char* last_time;
  float minutes, hours, minute_part;
};

constexpr ElapsedCase elapsed_cases[] = {
    // the same day: the difference of the times of day
    {"05-06-86", "05-06-86", "09:15 AM", "03:20 PM", 365, 6, 5},
    {"05-06-86", "05-06-86", "12:10 AM", "12:10 PM", 720, 12, 0},
    // no logon line at all, and a single one
    {"", " ", "", "", 0, 0, 0},
    {"05-06-86", "05-06-86", "09:15 AM", "09:15 AM", 0, 0, 0},
    // running backwards: hours rounded down, minutes 0 to 59
    {"01-02-85", "01-01-85", "10:00 AM", "09:59 AM", -1441, -25, 59},
    {"01-01-85", "01-01-85", "10:00 AM", "09:00 AM", -60, -1, 0},
};

TEST(ComputeElapsed, Periods) {
  for (const ElapsedCase& c : elapsed_cases) {
    const ElapsedTime elapsed =
        compute_elapsed(c.first_date, c.last_date, c.first_time, c.last_time);
    EXPECT_EQ(elapsed.minutes, c.minutes) << c.first_date << ' ' << c.first_time;
    EXPECT_EQ(elapsed.hours, c.hours) << c.first_date << ' ' << c.first_time;
    EXPECT_EQ(elapsed.minute_part, c.minute_part) << c.first_date << ' ' << c.first_time;
  }
}

struct DurationCase {
  float hours, minutes, seconds;
  const char* expected;
};

constexpr DurationCase duration_cases[] = {
    {2, 3, 4, "  2:03:04"},     {0, 0, 0, "  0:00:00"},     {62, 50, 0, " 62:50:00"},
    {999, 59, 59, "999:59:59"}, {1000, 5, 7, "1000:05:07"}, {1234, 56, 0, "1234:56:00"},
    {-25, 59, 0, " 25:59:00"},  // a negative time loses its minus sign
};

TEST(DurationText, Layout) {
  for (const DurationCase& c : duration_cases)
    EXPECT_EQ(duration_text(c.hours, c.minutes, c.seconds), c.expected) << c.hours;
}

// The number the program's reader takes from a two-character field, written out here apart from
// it: blanks skipped, a sign, then digits up to the first other character; none reads as 0.
int field_number(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  bool negative = false;
  if (at < field.size() && (field[at] == '-' || field[at] == '+')) negative = field[at++] == '-';
  int value = 0;
  while (at < field.size() && field[at] >= '0' && field[at] <= '9')
    value = value * 10 + (field[at++] - '0');
  return negative ? -value : value;
}

const std::vector<std::string> fields = {"01", "02", "09", "10", "12", "13", "00", " 1", " 9",
                                         "1 ", "-1", "+2", "x1", "1x", "  ", "99", "28", "29",
                                         "30", "31", "32", "59", "60", "83", "84", "23", "24"};

// Every date of fields as the logs might hold them: the day the calendar rules give (month 1 to
// 12, a day of that month, Feb 29 in years divisible by 4, 00 to 83 in 2000 to 2083), none for
// any other text; and the day number of the interactive report's arithmetic agrees.
TEST(CalendarDate, EveryCombinationOfFields) {
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::int64_t day_1 = days_since_epoch(CivilDate{1984, 1, 1});
  for (const std::string& mm : fields) {
    for (const std::string& dd : fields) {
      for (const std::string& yy : fields) {
        const std::string text = mm + "-" + dd + "-" + yy;
        const int month = field_number(mm);
        const int day = field_number(dd);
        const int year = field_number(yy);
        std::optional<CivilDate> expected;
        if (month >= 1 && month <= 12 && day >= 1 && year >= 0 && year <= 99) {
          const int full_year = year + (year <= 83 ? 2000 : 1900);
          const int length = lengths[month - 1] + (month == 2 && full_year % 4 == 0 ? 1 : 0);
          if (day <= length) expected = CivilDate{full_year, month, day};
        }
        const std::optional<CivilDate> date = calendar_date(text);
        ASSERT_EQ(date, expected) << text;
        if (date) {
          EXPECT_EQ(days_since_epoch(*date) - day_1 + 1, day_number(text)) << text;
          EXPECT_EQ(civil_of_days(days_since_epoch(*date)), *date) << text;
        }
      }
    }
  }
  // A text cut short reads as its fields do.
  EXPECT_EQ(calendar_date("01-02-8"), (CivilDate{2008, 1, 2}));
  EXPECT_EQ(calendar_date("01-02"), (CivilDate{2000, 1, 2}));  // no year field: year 0
}

// Every time of fields and markers: the minute of the day by the interactive report's rules
// (minute_of_day: 12 AM the hour after midnight, PM adding 12 to the others), none past 23:59,
// for a negative one, or for minutes past 59.
TEST(CalendarMinute, EveryCombinationOfFields) {
  for (const std::string& hh : fields) {
    for (const std::string& mm : fields) {
      for (const char* marker : {" AM", " PM", "   ", " pm", "PM"}) {
        const std::string text = hh + ":" + mm + marker;
        const float minute = minute_of_day(text);
        const int minute_part = field_number(mm);
        std::optional<int> expected;
        if (minute >= 0 && minute < 24 * 60 && minute_part >= 0 && minute_part <= 59) {
          expected = static_cast<int>(minute);
        }
        ASSERT_EQ(calendar_minute(text), expected) << "'" << text << "'";
        if (text.size() == 8) {
          ASSERT_EQ(calendar_minute_of_field(text.data()), expected) << text;
        }
      }
    }
  }
  EXPECT_EQ(calendar_minute("12:00 AM"), 0);
  EXPECT_EQ(calendar_minute("12:30 PM"), 12 * 60 + 30);
  EXPECT_EQ(calendar_minute("12:30   "), 12 * 60 + 30);
  EXPECT_EQ(calendar_minute(" 9:05 PM"), 21 * 60 + 5);
  EXPECT_EQ(calendar_minute("11:59 PM"), 23 * 60 + 59);
  EXPECT_EQ(calendar_minute("13:00 PM"), std::nullopt);
  EXPECT_EQ(calendar_minute("10:75 AM"), std::nullopt);
  EXPECT_EQ(calendar_minute("1:3"), 60);  // "1:" is hour 1; the minutes begin past the end
}

// The word reader of an eight-byte field reads what calendar_minute reads, for fields of bytes
// that are near the board's ("09:41 PM", " 9:41 AM") and bytes that are not: signs, NULs, high
// bytes (the carries of its digit test), markers cut or in lower case.
TEST(CalendarMinute, TheFieldsWordReaderReadsAsTheGeneralOne) {
  const std::string bytes = std::string("0123456789 :-+APMapm/\x80\x89\x8a\xf9\xff") + '\0';
  std::uint64_t state = 23;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  const std::string board = " 1:23 PM";
  for (int k = 0; k < 400000; ++k) {
    std::string field = board;
    // Each byte kept as the board's or any of the others, most of them kept.
    for (char& c : field) {
      if (next() % 4 == 0) c = bytes[next() % bytes.size()];
    }
    if (k % 2 == 0) field[0] = static_cast<char>('0' + next() % 3);
    ASSERT_EQ(calendar_minute_of_field(field.data()), calendar_minute(field)) << field;
  }
}

}  // namespace
}  // namespace lwt
