// The figures of the calls as a batch scan gathers them (SessionTally over the backward scan),
// against small logs checked by hand: the hour-12 rules, leap days and the turn of the century,
// the sessions' downloads and uploads, callers, cities and speeds as the logon lines write them,
// durations at the edges of their buckets, unreadable dates and times, a clock set back, a date
// filter; and the day table that holds the period.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/date_time.hpp"
#include "support/memory_source.hpp"
#include "tally/log_rows.hpp"
#include "tally/scan_records.hpp"
#include "tally/sessions.hpp"

namespace lwt {
namespace {

// Builds small logs as text out of 64-byte records, runs the backward scan over them in memory and
// compares the gathered figures with hand-worked ones. The line builders feed tally_of, figures_of
// turns its result into plain maps, and expect_figures compares those with the Figures of a case.
// Figures a case leaves out are expected to be zero or empty, so a stray count fails it too. The
// last two tests leave the scan aside and drive the day table and the text table directly, each
// against a std::map filled with the same additions.
std::string record(std::string text) {
  text.resize(64, ' ');
  return text;
}

// A logon line over its two records, the duration at positions 121 to 128.
std::string logon(std::string text, const std::string& duration = "00:10:00") {
  // The text is padded to 120 bytes and the duration takes 8 more, giving 128, exactly two
  // records. A longer text would be cut by the resize and lose its end, so it fails here first.
  EXPECT_LE(text.size(), 120u) << text;
  text.resize(120, ' ');
  // The second record starts at offset 64 and must not open with three blanks. A text that ends
  // before that offset is padded with blanks there and trips this check.
  EXPECT_NE(text.substr(64, 3), "   ") << "the scan would not pair " << text;
  return text + duration;
}

// The tail after N,8,1 is there for its length. With the name A the line is 26 bytes up to the
// time and 60 more from here, 86 in all, so it reaches into the second record. Without the tail it
// would end at 61 and leave that record blank at its start.
const std::string fairfax = " from FAIRFAX, VA, 1200 BAUD, N,8,1 and the rest of the line";

// Date and time go in as given, so a case can pass unreadable ones. Both must be 8 bytes wide, as
// "12:15   " and " 9:05 PM" are, to keep the columns of the line.
std::string call(const std::string& name, const std::string& date, const std::string& time,
                 const std::string& duration = "00:10:00", const std::string& rest = fairfax) {
  return logon(name + " on at " + date + ", " + time + rest, duration);
}

// The fixed text takes 38 bytes, so a name of up to 26 fits the record; a longer one would push
// the end of the line out of it.
std::string download(const std::string& name) {
  return record("     C:" + name + " Downloaded at 10:00 PM using X");
}

std::string upload() {
  return record("     C:MINE.ZIP >> uploaded << at 10:00 PM using X");
}

// With the default range no call is filtered out. The tally is built afresh for the log, so no
// figures carry over from one case to the next.
Tally tally_of(const std::string& log, const DateRange& range = {}) {
  test::StringRecords source(log);
  Tally tally;
  tally.downloads.limit = no_download_limit;
  Trace trace;
  NoProgress none;
  {
    // The session tally is handed the tally and the address of its calls, and the inner scope ends
    // it before the tally is returned.
    SessionTally sessions(range, tally, &tally.calls);
    scan_records(source, trace, none, tally, sessions);
  }
  return tally;
}

// Zero-padded fields with the year first make the text sort as the days do. The maps keyed by it
// therefore run in calendar order, which expect_figures relies on for the first and last day.
std::string iso(std::int64_t day) {
  const CivilDate date = civil_of_days(day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

// The minute counts from midnight: 1265 gives 1265 / 60 = 21 and 1265 % 60 = 5, so "T21:05". A
// caller with no readable call has no minute and gives the empty string.
std::string iso(const std::optional<CalendarMinute>& minute) {
  if (!minute) return "";
  char text[32];
  std::snprintf(text, sizeof text, "T%02d:%02d", minute->minute / 60, minute->minute % 60);
  return iso(minute->day) + text;
}

using Day = std::array<std::int64_t, 4>;  // calls, connect tenths, downloads, uploads

struct Caller {
  std::int64_t calls = 0;
  std::int64_t connect_tenths = 0;
  std::int64_t downloads = 0;
  std::int64_t uploads = 0;
  std::string first_call;  // ISO, "" for none
  std::string last_call;
  // Compares all six members; EXPECT_EQ on the map of callers needs it.
  friend bool operator==(const Caller&, const Caller&) = default;
};

// GoogleTest finds this by its name and the type of its argument, and prints the figures of a
// caller in a failure message instead of raw bytes.
void PrintTo(const Caller& c, std::ostream* os) {
  *os << "{" << c.calls << ", " << c.connect_tenths << ", " << c.downloads << ", " << c.uploads
      << ", " << c.first_call << ", " << c.last_call << "}";
}

// The figures in plain maps: what a case expects, and what the scan gathered.
struct Figures {
  // The members have defaults so that a case can name just the figures it expects, in the order of
  // declaration, which designated initializers require.
  std::int64_t user = 0;
  std::int64_t sysop = 0;
  std::map<int, std::int64_t> hours = {};     // the hours with calls
  std::map<int, std::int64_t> weekdays = {};  // 0 Monday to 6 Sunday, those with calls
  std::map<std::string, Day> days = {};       // the days with calls
  std::map<std::string, std::int64_t> speeds = {};
  std::map<std::string, Caller> callers = {};
  std::map<std::string, std::int64_t> cities = {};
  // Buckets in minutes: under 5, 5 to under 15, 15 to under 30, 30 to under 60, and 60 or more.
  std::array<std::int64_t, 5> durations{};
  std::int64_t unreadable_dates = 0;
  std::int64_t unreadable_times = 0;
  std::int64_t out_of_order = 0;
};

Figures figures_of(const CallStatistics& calls) {
  Figures f;
  f.user = calls.user_calls;
  f.sysop = calls.sysop_calls;
  for (int hour = 0; hour < 24; ++hour) {
    // Hours without calls are left out. Kept as zeros they would make the map differ from an
    // expected {{0, 1}}.
    if (calls.by_hour[static_cast<std::size_t>(hour)] != 0) {
      f.hours[hour] = calls.by_hour[static_cast<std::size_t>(hour)];
    }
  }
  for (int day = 0; day < 7; ++day) {
    if (calls.by_weekday[static_cast<std::size_t>(day)] != 0) {
      f.weekdays[day] = calls.by_weekday[static_cast<std::size_t>(day)];
    }
  }
  // No test for zero is needed here: walking the day table yields the days that were added to and
  // skips the gaps between them, which the DayTable test below checks.
  for (const auto& [day, figures] : calls.days) {
    f.days[iso(day)] = {figures.calls, figures.connect_tenths, figures.downloads, figures.uploads};
  }
  for (const auto& [speed, count] : calls.speeds) f.speeds[speed] = count;
  for (const auto& [name, c] : calls.callers) {
    f.callers[name] = {c.calls,   c.connect_tenths,  c.downloads,
                       c.uploads, iso(c.first_call), iso(c.last_call)};
  }
  for (const auto& [city, count] : calls.cities) f.cities[city] = count;
  for (std::size_t k = 0; k < f.durations.size(); ++k) f.durations[k] = calls.durations[k];
  f.unreadable_dates = calls.unreadable_dates;
  f.unreadable_times = calls.unreadable_times;
  f.out_of_order = calls.out_of_order;
  return f;
}

// Compares figure by figure instead of as one struct, so a failure names the figure that is off
// and the others are still checked.
void expect_figures(const CallStatistics& calls, const Figures& e) {
  const Figures f = figures_of(calls);
  EXPECT_EQ(f.user, e.user);
  EXPECT_EQ(f.sysop, e.sysop);
  EXPECT_EQ(f.hours, e.hours);
  EXPECT_EQ(f.weekdays, e.weekdays);
  EXPECT_EQ(f.days, e.days);
  EXPECT_EQ(f.speeds, e.speeds);
  EXPECT_EQ(f.callers, e.callers);
  EXPECT_EQ(f.cities, e.cities);
  EXPECT_EQ(f.durations, e.durations);
  EXPECT_EQ(f.unreadable_dates, e.unreadable_dates);
  EXPECT_EQ(f.unreadable_times, e.unreadable_times);
  EXPECT_EQ(f.out_of_order, e.out_of_order);
  // The day table spans the earliest to the latest day with calls.
  ASSERT_EQ(calls.days.empty(), e.days.empty());
  // The assertion above leaves the function when just one side is empty, so inside this branch the
  // table has a first and a last day to ask for.
  if (!e.days.empty()) {
    EXPECT_EQ(iso(calls.days.first_day()), e.days.begin()->first);
    EXPECT_EQ(iso(calls.days.last_day()), e.days.rbegin()->first);
  }
}

struct Case {
  const char* what;
  std::string log;
  Figures expected;
  // Left out, this is the empty range, and tally_of then counts the whole log.
  DateRange dates = {};
};

Caller caller(std::int64_t calls, std::int64_t tenths, std::int64_t downloads, std::int64_t uploads,
              std::string first, std::string last) {
  return Caller{calls, tenths, downloads, uploads, std::move(first), std::move(last)};
}

// Ten minutes: 6000 tenths, in the bucket of 5 to 15 minutes.
constexpr std::array<std::int64_t, 5> one_of_10_min = {0, 1, 0, 0, 0};

std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back(
      {"one call at 12:00 AM is in hour 0",
       call("JOHN SMITH", "01-02-86", "12:00 AM"),
       {.user = 1,
        .hours = {{0, 1}},
        .weekdays = {{3, 1}},  // a Thursday
        .days = {{"1986-01-02", {1, 6000, 0, 0}}},
        .speeds = {{"1200", 1}},
        .callers = {{"JOHN SMITH", caller(1, 6000, 0, 0, "1986-01-02T00:00", "1986-01-02T00:00")}},
        .cities = {{"FAIRFAX, VA", 1}},
        .durations = one_of_10_min}});
  // PM must not add 12 to an hour of 12, which would give 24 and fall outside the table of hours.
  all.push_back(
      {"one at 12:30 PM is in hour 12",
       call("JOHN SMITH", "01-02-86", "12:30 PM"),
       {.user = 1,
        .hours = {{12, 1}},
        .weekdays = {{3, 1}},
        .days = {{"1986-01-02", {1, 6000, 0, 0}}},
        .speeds = {{"1200", 1}},
        .callers = {{"JOHN SMITH", caller(1, 6000, 0, 0, "1986-01-02T12:30", "1986-01-02T12:30")}},
        .cities = {{"FAIRFAX, VA", 1}},
        .durations = one_of_10_min}});
  // " 9:05 PM" becomes 9 + 12 = 21. The three calls share a day, so the caller's first and last
  // call are told apart by the minute alone: 00:10 and 21:05.
  all.push_back(
      {"12 without a marker is noon, a blank before an afternoon hour, 00 AM midnight",
       call("A", "01-02-86", "00:10 AM") + call("A", "01-02-86", "12:15   ") +
           call("A", "01-02-86", " 9:05 PM"),
       {.user = 3,
        .hours = {{0, 1}, {12, 1}, {21, 1}},
        .weekdays = {{3, 3}},
        .days = {{"1986-01-02", {3, 18000, 0, 0}}},
        .speeds = {{"1200", 3}},
        .callers = {{"A", caller(3, 18000, 0, 0, "1986-01-02T00:10", "1986-01-02T21:05")}},
        .cities = {{"FAIRFAX, VA", 3}},
        .durations = {0, 3, 0, 0, 0}}});
  // The year 00 must be read as 2000, which is a leap year because 400 divides it. Taken as 1900
  // the date would not exist.
  all.push_back(
      {"a call on Feb 29 2000, a Tuesday",
       call("JOHN SMITH", "02-29-00", " 9:15 PM"),
       {.user = 1,
        .hours = {{21, 1}},
        .weekdays = {{1, 1}},
        .days = {{"2000-02-29", {1, 6000, 0, 0}}},
        .speeds = {{"1200", 1}},
        .callers = {{"JOHN SMITH", caller(1, 6000, 0, 0, "2000-02-29T21:15", "2000-02-29T21:15")}},
        .cities = {{"FAIRFAX, VA", 1}},
        .durations = one_of_10_min}});
  // By its two digits the year falls from 99 to 00, yet the day moves forward, so no call counts
  // as out of order. The durations of 12000 and 36000 tenths add up to the caller's 48000.
  all.push_back(
      {"a period from 1999-12-31 to 2000-01-01",
       call("JOHN SMITH", "12-31-99", "11:50 PM", "00:20:00") +
           call("JOHN SMITH", "01-01-00", "12:10 AM", "01:00:00"),
       {.user = 2,
        .hours = {{0, 1}, {23, 1}},
        .weekdays = {{4, 1}, {5, 1}},  // a Friday and a Saturday
        .days = {{"1999-12-31", {1, 12000, 0, 0}}, {"2000-01-01", {1, 36000, 0, 0}}},
        .speeds = {{"1200", 2}},
        .callers = {{"JOHN SMITH", caller(2, 48000, 0, 0, "1999-12-31T23:50", "2000-01-01T00:10")}},
        .cities = {{"FAIRFAX, VA", 2}},
        .durations = {0, 0, 1, 0, 1}}});

  // A session is a logon line and the lines after it up to the next logon line: the download
  // before the first logon and the one after the denied logon belong to no call.
  const std::string sysop_line =
      "SYSOP on at 03-10-86, 11:30 PM from REMOTE, 1200 BAUD, NO PARITY, 8 DATA BITS, 1 STOP BIT";
  // The denial stands where the place would be, while name, date, time and speed still look like
  // those of a call.
  const std::string denied_line =
      "PAT KING on at 03-10-86, 11:00 AM***** LOGON DENIED *****, 1200 BAUD, NO PARITY, 8 DATA";
  // The day has 2990 + 18000 + 36000 + 9000 = 65990 tenths. The sysop's hour is in it, as are that
  // call's upload, hour and duration bucket, but the sysop enters neither callers, cities nor
  // speeds. The 20 seconds of the denied logon count nowhere.
  all.push_back(
      {"a log of one day: sessions, the sysop and a denied logon",
       download("ORPHAN.ZIP") +
           call("MARY JONES", "03-10-86", "09:00 AM", "00:04:59",
                " from BOWIE, MD, 300 BAUD, E,7,1 and the rest of the line") +
           download("A.ZIP") + download("B.ZIP") + upload() + record("   Read messages 1 to 20") +
           call("JOHN SMITH", "03-10-86", "10:30 AM", "00:30:00") + download("C.ZIP") +
           logon(denied_line, "00:00:20") + download("D.ZIP") + logon(sysop_line, "01:00:00") +
           upload() + call("MARY JONES", "03-10-86", "11:45 PM", "00:15:00"),
       {.user = 3,
        .sysop = 1,
        .hours = {{9, 1}, {10, 1}, {23, 2}},
        .weekdays = {{0, 4}},  // a Monday
        .days = {{"1986-03-10", {4, 65990, 3, 2}}},
        .speeds = {{"300", 1}, {"1200", 2}},
        .callers = {{"MARY JONES", caller(2, 11990, 2, 1, "1986-03-10T09:00", "1986-03-10T23:45")},
                    {"JOHN SMITH", caller(1, 18000, 1, 0, "1986-03-10T10:30", "1986-03-10T10:30")}},
        .cities = {{"BOWIE, MD", 1}, {"FAIRFAX, VA", 2}},
        .durations = {1, 0, 1, 1, 1}}});
  // The download has no logon before it, so the figures stay empty. This is the case that takes
  // expect_figures past its look at the first and last day.
  all.push_back({"a log with no logon", download("A.ZIP") + record("   Operator paged"), {}});
  // The blanks are trimmed off, and the call still counts for a user with an empty name. The line
  // ends at N,8,1 because 60 + 25 + 35 bytes already fill the 120 allowed.
  all.push_back({"a name of 60 blanks is the empty name",
                 logon(std::string(60, ' ') + " on at 01-02-86, 10:00 AM" +
                       " from FAIRFAX, VA, 1200 BAUD, N,8,1"),
                 {.user = 1,
                  .hours = {{10, 1}},
                  .weekdays = {{3, 1}},
                  .days = {{"1986-01-02", {1, 6000, 0, 0}}},
                  .speeds = {{"1200", 1}},
                  .callers = {{"", caller(1, 6000, 0, 0, "1986-01-02T10:00", "1986-01-02T10:00")}},
                  .cities = {{"FAIRFAX, VA", 1}},
                  .durations = one_of_10_min}});
  const std::string hostile_name = "<script>alert(1)</script>\x1b[2J\x07&amp;";
  const std::string hostile_city = "\x1b[31mEVIL\x01 &<b>, XX";
  // The names are compared byte for byte, so escaping or dropping a single byte during the scan
  // would give another key and fail here.
  all.push_back(
      {"control bytes, markup and ESC text in a name and a city stay as they are",
       call(hostile_name, "01-02-86", "10:00 AM", "00:10:00",
            " from " + hostile_city + ", 1200 BAUD, N,8,1"),
       {.user = 1,
        .hours = {{10, 1}},
        .weekdays = {{3, 1}},
        .days = {{"1986-01-02", {1, 6000, 0, 0}}},
        .speeds = {{"1200", 1}},
        .callers = {{hostile_name, caller(1, 6000, 0, 0, "1986-01-02T10:00", "1986-01-02T10:00")}},
        .cities = {{hostile_city, 1}},
        .durations = one_of_10_min}});
  // A and B have a readable time, yet without a date it is not used for the hour table. C and D
  // keep their day and weekday, and their times fail on the hour 13 with PM and on the minute 75.
  // First and last call need both date and time, so the four callers have none, while their calls,
  // speeds, cities and durations still count.
  all.push_back(
      {"unreadable dates leave the hour, weekday and day tables; unreadable times the "
       "hour table",
       call("A", "99-99-99", "10:00 AM") + call("B", "        ", "10:00 AM") +
           call("C", "01-02-86", "13:00 PM") + call("D", "01-02-86", "10:75 AM"),
       {.user = 4,
        .weekdays = {{3, 2}},
        .days = {{"1986-01-02", {2, 12000, 0, 0}}},
        .speeds = {{"1200", 4}},
        .callers = {{"A", caller(1, 6000, 0, 0, "", "")},
                    {"B", caller(1, 6000, 0, 0, "", "")},
                    {"C", caller(1, 6000, 0, 0, "", "")},
                    {"D", caller(1, 6000, 0, 0, "", "")}},
        .cities = {{"FAIRFAX, VA", 4}},
        .durations = {0, 4, 0, 0, 0},
        .unreadable_dates = 2,
        .unreadable_times = 2}});
  // The log steps back once, from January 6 to January 1, hence one call out of order. The last
  // call of A is its first in the log, so first and last must come from comparing dates, not from
  // the place in the file.
  all.push_back(
      {"days running backwards: the period by the calendar, a caller's calls too",
       call("A", "01-05-86", "10:00 AM") + call("B", "01-06-86", "10:00 AM") +
           call("A", "01-01-86", "10:00 AM") + call("B", "01-02-86", "10:00 AM"),
       {.user = 4,
        .hours = {{10, 4}},
        .weekdays = {{0, 1}, {2, 1}, {3, 1}, {6, 1}},
        .days = {{"1986-01-01", {1, 6000, 0, 0}},
                 {"1986-01-02", {1, 6000, 0, 0}},
                 {"1986-01-05", {1, 6000, 0, 0}},
                 {"1986-01-06", {1, 6000, 0, 0}}},
        .speeds = {{"1200", 4}},
        .callers = {{"A", caller(2, 12000, 0, 0, "1986-01-01T10:00", "1986-01-05T10:00")},
                    {"B", caller(2, 12000, 0, 0, "1986-01-02T10:00", "1986-01-06T10:00")}},
        .cities = {{"FAIRFAX, VA", 4}},
        .durations = {0, 4, 0, 0, 0},
        .out_of_order = 1}});
  // BAUDETTE holds the letters BAUD, and neither the city may end there nor the speed be sought
  // there. C has no speed and counts as "unknown"; D has no " from " and adds no city, so the
  // cities sum to 3 for 4 user calls. The sysop's 300 is not among the speeds.
  all.push_back(
      {"speeds past the report's two; a city and a speed by the text around them",
       call("A", "01-02-86", "10:00 AM", "00:10:00",
            " from DALLAS, TX, 2400 BAUD, N,8,1 and the rest of the line") +
           call("B", "01-02-86", "10:00 AM", "00:10:00",
                " from BAUDETTE, MN, 9600 BAUD, N,8,1 and the rest of the line") +
           call("C", "01-02-86", "10:00 AM", "00:10:00",
                " from NOWHERE, ZZ, N,8,1 (a line without its speed)") +
           call("D", "01-02-86", "10:00 AM", "00:10:00",
                ", 1200 BAUD, N,8,1 and no place in the rest of the line") +
           logon("SYSOP on at 01-02-86, 11:30 PM from REMOTE, 300 BAUD, NO PARITY, 8 DATA BITS, "
                 "1 STOP BIT"),
       {.user = 4,
        .sysop = 1,
        .hours = {{10, 4}, {23, 1}},
        .weekdays = {{3, 5}},
        .days = {{"1986-01-02", {5, 30000, 0, 0}}},
        .speeds = {{"1200", 1}, {"2400", 1}, {"9600", 1}, {"unknown", 1}},
        .callers = {{"A", caller(1, 6000, 0, 0, "1986-01-02T10:00", "1986-01-02T10:00")},
                    {"B", caller(1, 6000, 0, 0, "1986-01-02T10:00", "1986-01-02T10:00")},
                    {"C", caller(1, 6000, 0, 0, "1986-01-02T10:00", "1986-01-02T10:00")},
                    {"D", caller(1, 6000, 0, 0, "1986-01-02T10:00", "1986-01-02T10:00")}},
        // Without a speed the city runs to the end of the line.
        .cities = {{"DALLAS, TX", 1},
                   {"BAUDETTE, MN", 1},
                   {"NOWHERE, ZZ, N,8,1 (a line without its speed)", 1}},
        .durations = {0, 5, 0, 0, 0}}});
  std::string edges;
  // Pairs one second apart on both sides of 5, 15, 30 and 60 minutes. The last entry is half a
  // second with no digit before the point, to show that tenths are read.
  for (const char* duration : {"00:04:59", "00:05:00", "00:14:59", "00:15:00", "00:29:59",
                               "00:30:00", "00:59:59", "01:00:00", "00:00:.5"}) {
    edges += call("A", "01-02-86", "10:00 AM", duration);
  }
  // An edge belongs to the bucket above it, so 00:05:00 is in the second. The eight whole
  // durations make 13196 seconds, or 131960 tenths, and the half second adds 5.
  all.push_back(
      {"durations at the edges of their buckets",
       edges,
       {.user = 9,
        .hours = {{10, 9}},
        .weekdays = {{3, 9}},
        .days = {{"1986-01-02", {9, 131965, 0, 0}}},
        .speeds = {{"1200", 9}},
        .callers = {{"A", caller(9, 131965, 0, 0, "1986-01-02T10:00", "1986-01-02T10:00")}},
        .cities = {{"FAIRFAX, VA", 9}},
        .durations = {2, 2, 2, 2, 1}}});
  // Both ends of the range count. A call outside it takes its downloads and uploads along, so
  // A.ZIP is in no figure. The call dated 99-99-99 cannot be placed in the range and drops out
  // with its upload, without being counted as an unreadable date.
  all.push_back(
      {"a date filter counts the calls of the sessions within its dates",
       call("A", "01-01-86", "10:00 AM") + download("A.ZIP") + call("A", "01-02-86", "10:00 AM") +
           download("B.ZIP") + download("C.ZIP") + call("B", "99-99-99", "10:00 AM") + upload() +
           call("B", "01-03-86", "10:00 AM") + upload() + call("A", "01-04-86", "10:00 AM"),
       {.user = 2,
        .hours = {{10, 2}},
        .weekdays = {{3, 1}, {4, 1}},
        .days = {{"1986-01-02", {1, 6000, 2, 0}}, {"1986-01-03", {1, 6000, 0, 1}}},
        .speeds = {{"1200", 2}},
        .callers = {{"A", caller(1, 6000, 2, 0, "1986-01-02T10:00", "1986-01-02T10:00")},
                    {"B", caller(1, 6000, 0, 1, "1986-01-03T10:00", "1986-01-03T10:00")}},
        .cities = {{"FAIRFAX, VA", 2}},
        .durations = {0, 2, 0, 0, 0}},
       DateRange{CivilDate{1986, 1, 2}, CivilDate{1986, 1, 3}}});
  return all;
}

TEST(CallStatistics, HandCheckedLogs) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    // An assertion that fails inside expect_figures leaves that function alone, so the loop goes
    // on to the remaining cases.
    expect_figures(tally_of(c.log, c.dates).calls, c.expected);
  }
}

// The calls table, added up, gives the figures of every hand-checked log: each call's date,
// time, name, city, speed, connect time, downloads and uploads read as the figures read them.
TEST(CallStatistics, TheRowsOfTheCallsAddUpToTheFigures) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    test::StringRecords source(c.log);
    Tally tally;
    tally.downloads.limit = no_download_limit;
    Trace trace;
    NoProgress none;
    LogRows rows;
    RowTally sessions(c.dates, tally, &tally.calls, RowTables{.calls = true}, rows);
    scan_records(source, trace, none, tally, sessions);
    sessions.finish();

    Figures f;
    std::int64_t earlier_record = 0;
    for (const CallRow& row : rows.calls) {
      EXPECT_LT(earlier_record, row.record);  // in file order
      earlier_record = row.record;
      ++(row.sysop ? f.sysop : f.user);
      const std::int64_t tenths = row.connect_tenths;
      ++f.durations[tenths < 3000    ? 0
                    : tenths < 9000  ? 1
                    : tenths < 18000 ? 2
                    : tenths < 36000 ? 3
                                     : 4];
      std::string when;
      if (!row.date) {
        ++f.unreadable_dates;
      } else {
        const std::int64_t day = days_since_epoch(*row.date);
        Day& d = f.days[iso(day)];
        d[0] += 1;
        d[1] += tenths;
        d[2] += row.downloads;
        d[3] += row.uploads;
        ++f.weekdays[static_cast<int>((day + 3) % 7)];
        if (!row.minute) {
          ++f.unreadable_times;
        } else {
          ++f.hours[*row.minute / 60];
          when = iso(CalendarMinute{day, *row.minute});
        }
      }
      if (row.sysop) continue;
      ++f.speeds[row.speed ? std::to_string(*row.speed) : "unknown"];
      Caller& caller = f.callers[std::string(rows.text(row.name))];
      caller.calls += 1;
      caller.connect_tenths += tenths;
      caller.downloads += row.downloads;
      caller.uploads += row.uploads;
      if (!when.empty()) {
        if (caller.first_call.empty() || when < caller.first_call) caller.first_call = when;
        if (caller.last_call.empty() || caller.last_call < when) caller.last_call = when;
      }
      if (row.city) ++f.cities[std::string(rows.text(*row.city))];
    }
    Figures expected = c.expected;
    f.out_of_order = expected.out_of_order;  // no figure of one call
    EXPECT_EQ(f.user, expected.user);
    EXPECT_EQ(f.sysop, expected.sysop);
    EXPECT_EQ(f.hours, expected.hours);
    EXPECT_EQ(f.weekdays, expected.weekdays);
    EXPECT_EQ(f.days, expected.days);
    EXPECT_EQ(f.speeds, expected.speeds);
    EXPECT_EQ(f.callers, expected.callers);
    EXPECT_EQ(f.cities, expected.cities);
    EXPECT_EQ(f.durations, expected.durations);
    EXPECT_EQ(f.unreadable_dates, expected.unreadable_dates);
    EXPECT_EQ(f.unreadable_times, expected.unreadable_times);
    // And the scan that kept them counted as the ordinary scan does.
    expect_figures(tally.calls, c.expected);
  }
}

// Two logs added together give the sums of their figures; a caller, a city, a speed and a day in
// both add up, and the first and last calls are the earliest and latest of both.
TEST(CallStatistics, TalliesAddUp) {
  const Tally older = tally_of(call("A", "01-01-86", "10:00 AM") + download("X.ZIP") +
                               call("B", "01-03-86", " 1:00 PM", "01:00:00"));
  const Tally newer = tally_of(call("A", "01-03-86", "11:00 PM", "00:20:00") + upload() +
                               call("C", "99-99-99", "10:00 AM"));
  Tally sum;
  // The newer log goes in first, so adding the older one must move A's first call back to January
  // 1 and leave the last call on January 3. Going back in time this way is not counted as out of
  // order.
  sum += newer;
  sum += older;
  expect_figures(sum.calls,
                 {.user = 4,
                  .hours = {{10, 1}, {13, 1}, {23, 1}},
                  .weekdays = {{2, 1}, {4, 2}},
                  .days = {{"1986-01-01", {1, 6000, 1, 0}}, {"1986-01-03", {2, 48000, 0, 1}}},
                  .speeds = {{"1200", 4}},
                  .callers = {{"A", caller(2, 18000, 1, 1, "1986-01-01T10:00", "1986-01-03T23:00")},
                              {"B", caller(1, 36000, 0, 0, "1986-01-03T13:00", "1986-01-03T13:00")},
                              {"C", caller(1, 6000, 0, 0, "", "")}},
                  .cities = {{"FAIRFAX, VA", 4}},
                  .durations = {0, 2, 1, 0, 1},
                  .unreadable_dates = 1});
  // A fresh tally adds nothing.
  Tally same = older;
  // A fresh tally has an empty day table and no callers; adding it must not widen the period or
  // touch a first or last call.
  same += Tally{};
  EXPECT_EQ(figures_of(same.calls).days, figures_of(older.calls).days);
  EXPECT_EQ(figures_of(same.calls).callers, figures_of(older.calls).callers);
}

// The day table, filled in the orders a scan and a combined report fill it: the days newest
// first (as the backward scan meets them), oldest first, and at random, over spans of one day to
// a hundred years; every day holds what was added to it and no other day holds anything.
TEST(DayTable, HoldsEveryDayWhateverTheOrderOfAdding) {
  struct Order {
    const char* what;
    std::vector<std::int64_t> days;
  };
  const std::int64_t start = days_since_epoch(CivilDate{1984, 1, 1});
  const std::int64_t end = days_since_epoch(CivilDate{2083, 12, 31});
  std::vector<std::int64_t> newest_first;
  for (std::int64_t day = end; day >= start; day -= 3) newest_first.push_back(day);
  std::vector<std::int64_t> oldest_first(newest_first.rbegin(), newest_first.rend());
  std::vector<std::int64_t> scattered;
  std::uint64_t state = 12345;
  for (int k = 0; k < 5000; ++k) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    scattered.push_back(start + static_cast<std::int64_t>((state >> 33) % 36525));
  }
  const Order orders[] = {{"one day", {start + 10}},
                          {"newest first", newest_first},
                          {"oldest first", oldest_first},
                          {"scattered", scattered},
                          {"the two ends first", {end, start, end - 1, start + 1}}};
  for (const Order& order : orders) {
    SCOPED_TRACE(order.what);
    DayTable table;
    std::map<std::int64_t, Day> expected;
    for (const std::int64_t day : order.days) {
      table.add(day, CallCounts{1, day % 7, 2, 3});
      Day& e = expected[day];
      e = {e[0] + 1, e[1] + day % 7, e[2] + 2, e[3] + 3};
    }
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.first_day(), expected.begin()->first);
    EXPECT_EQ(table.last_day(), expected.rbegin()->first);
    std::map<std::int64_t, Day> held;
    for (const auto& [day, f] : table)
      held[day] = {f.calls, f.connect_tenths, f.downloads, f.uploads};
    EXPECT_EQ(held, expected);
    for (std::int64_t day = table.first_day() - 2; day <= table.last_day() + 2; ++day) {
      const CallCounts& f = table.on(day);
      const auto found = expected.find(day);
      const Day e = found == expected.end() ? Day{} : found->second;
      ASSERT_EQ((Day{f.calls, f.connect_tenths, f.downloads, f.uploads}), e) << day;
    }
  }
  DayTable none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.begin(), none.end());
  EXPECT_EQ(none.on(start).calls, 0);
}

// The text table against std::map under a random mix of look-ups and additions: keys of every
// length to 40 bytes, NUL and high bytes, the empty key, many that share their first 16 bytes;
// every key found with its value, none that was not added, entries in the order of adding, and a
// copy that finds what the original does. The speeds' look-up (recent) finds what the others do.
TEST(TextTable, FindsWhatAMapFinds) {
  TextTable<std::int64_t> table;
  std::map<std::string, std::int64_t> map;
  std::vector<std::string> order;
  std::uint64_t state = 99;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  const auto key_of = [&](std::uint64_t n) {
    std::string key;
    switch (n % 4) {
      case 0:
        key = std::string(n % 41, static_cast<char>(n % 256));
        break;
      case 1:
        key = "SIXTEEN BYTES ..." + std::to_string(n % 997);
        break;
      case 2:
        key = std::string("\0\x80\xff", 3) + std::to_string(n % 89);
        break;
      default:
        key = std::to_string(n % 5003);
        break;
    }
    return key;
  };
  for (int k = 0; k < 60000; ++k) {
    const std::string key = key_of(next() % 20000);
    if (next() % 3 == 0) {
      const auto found = table.find(key);
      const auto expected = map.find(key);
      ASSERT_EQ(found == table.end(), expected == map.end()) << k;
      if (found != table.end()) {
        ASSERT_EQ(found->first, key);
        ASSERT_EQ(found->second, expected->second);
      }
      continue;
    }
    if (map.find(key) == map.end()) order.push_back(key);
    const std::int64_t add = static_cast<std::int64_t>(next() % 5) + 1;
    // Half through the look-up that compares the entry found last for a key of that place first
    // (keys of the same length and first byte share it).
    (next() % 2 == 0 ? table[key] : table.recent(key)) += add;
    map[key] += add;
  }
  ASSERT_EQ(table.size(), map.size());
  std::size_t at = 0;
  for (const auto& [key, value] : table) {
    ASSERT_EQ(key, order[at++]);
    EXPECT_EQ(value, map[key]);
  }
  const auto [entry, added] = table.emplace(order.front(), 0);
  EXPECT_FALSE(added);
  EXPECT_EQ(entry->second, map[order.front()]);
  const TextTable<std::int64_t> copy = table;
  for (const auto& [key, value] : map) {
    const auto found = copy.find(key);
    ASSERT_NE(found, copy.end()) << key;
    EXPECT_EQ(found->second, value);
  }
  EXPECT_EQ(copy.find("never added"), copy.end());

  // Texts whose first eight bytes make a factor of the hash's product 0 still hash apart by
  // the rest of their bytes.
  std::string zero_factor = "\xDB\x28\xB4\xA0\xD1\x7E\x03\xE7 SMITH";
  std::map<std::size_t, std::string> hashes;
  for (char c = 'A'; c <= 'Z'; ++c) {
    zero_factor.back() = c;
    EXPECT_TRUE(hashes.emplace(TextHash{}(zero_factor), zero_factor).second) << zero_factor;
  }

  // A few keys looked up again and again, some of them of one place ("1200" and "1300"), the
  // empty key among them: each finds its own entry.
  const std::vector<std::string> speeds = {"300", "1200", "2400", "1300", "unknown", "", "30"};
  TextTable<std::int64_t> few;
  std::map<std::string, std::int64_t> few_map;
  for (int k = 0; k < 5000; ++k) {
    const std::string& key = speeds[next() % (k < 2500 ? 3 : speeds.size())];
    const std::int64_t add = static_cast<std::int64_t>(next() % 5) + 1;
    few.recent(key) += add;
    few_map[key] += add;
  }
  ASSERT_EQ(few.size(), few_map.size());
  for (const auto& [key, value] : few) EXPECT_EQ(value, few_map[key]) << key;

  // A table moved from is empty and takes keys again, none of the entries it had found.
  TextTable<std::int64_t> moved = std::move(few);
  EXPECT_EQ(moved.recent("1200"), few_map["1200"]);
  EXPECT_TRUE(few.empty());  // NOLINT(bugprone-use-after-move): what is left is specified
  few.recent("1200") += 7;
  EXPECT_EQ(few.size(), 1u);
  EXPECT_EQ(few.find("1200")->second, 7);
  few = std::move(moved);
  EXPECT_EQ(few.recent("1200"), few_map["1200"]);
  EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
  moved.recent("300") += 1;
  EXPECT_EQ(moved.find("300")->second, 1);
}

}  // namespace
}  // namespace lwt
