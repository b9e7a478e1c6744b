// The figures of the calls in the JSON report, read back with nlohmann/json and validated against
// doc/report.schema.json: small logs checked by hand (the hour-12 rules, Feb 29 2000, a period
// from 1999 into 2000, one day, no logon, bad dates and times, a clock set back, ranked lists
// cut by --top with their ties, hostile names), and generated logs against the generator's own
// account of the calls it wrote, whole, under date filters and combined.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "render/json.hpp"
#include "tests/render/render_fixture.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::Json;
using tools::WrittenCall;

// Renders the report to text, holds that text to the schema and parses it back. The schema check
// is an EXPECT, so a complaint is reported and the caller still gets its Json to compare. Passing
// false for validated skips the check, for documents too long to validate.
Json json_report(const BatchReport& report, bool validated = true) {
  const std::string text = test::rendered([&](ByteSink& sink) { write_json(report, sink); });
  if (validated) {
    EXPECT_EQ(test::schema_complaint(text), "");
  }
  return Json::parse(text);
}

// Wraps a single log in a report, so its figures are found at logs[0]. The log is taken by value
// and moved in, so a caller can pass the same one twice, as the test of many callers does. With
// default settings the report has days, not months, and lists of ten.
BatchReport one_log(LogReport log, call_tables::Settings tables = {}) {
  BatchReport report;
  report.logs.push_back(std::move(log));
  report.tables = tables;
  return report;
}

// Gives a text of exactly the asked length: blanks fill a short one, and a longer one would be
// cut.
std::string padded_line(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// The line names no caller and no date, so the upload counts for the call before it. In the log of
// one day, one follows MARY JONES and one the sysop, which makes 2 for the day but 1 in her entry.
std::string upload() {
  return padded_line("     C:MINE.ZIP >> uploaded << at 10:00 PM using X", 64);
}

// A caller's call from a place, the line long enough for the scan to pair its records.
std::string call_of(const std::string& name, const std::string& date, const std::string& time,
                    const std::string& place = "FAIRFAX, VA", const std::string& speed = "1200",
                    const std::string& duration = "00:10:00") {
  // The parts are joined as "NAME on at 01-02-86, 10:00 AM from FAIRFAX, VA, 1200 BAUD". The place
  // may hold a comma itself, and the expected city is then the whole of "FAIRFAX, VA".
  return test::logon(name + " on at " + date + ", " + time + " from " + place + ", " + speed +
                         " BAUD, N,8,1 and the rest of the line",
                     duration);
}

// The list holds both days and months although a report has only one of them; the loop over it
// picks the one to expect from by_month.
const std::vector<std::string> call_keys = {
    "calls",  "calls_by_hour", "calls_by_weekday", "days",      "months",
    "speeds", "top_callers",   "top_cities",       "top_files", "durations"};

// A case can name just the keys it is about, as the one by month names only months; the other
// call_keys are then checked for presence, not value.
struct HandCase {
  const char* what;
  std::string log;
  call_tables::Settings tables;
  Json expected;  // the keys of call_keys it names, and "notes"
};

std::vector<HandCase> hand_cases() {
  // The sysop's call counts in the hours, weekdays, days and durations, here at hour 23 with 3600
  // seconds, but it adds nothing to the speeds, cities and callers. That is why the speeds of the
  // day sum to 3 while its calls are 4.
  const std::string sysop =
      "SYSOP on at 03-10-86, 11:30 PM from REMOTE, 1200 BAUD, NO PARITY, 8 DATA BITS, 1 STOP BIT";
  // A denied logon is no call: its 20 seconds appear neither in connect_seconds nor in
  // under_5_min. It still ends the call before it, so D.ZIP, logged after it, is not credited to
  // JOHN SMITH.
  const std::string denied =
      "PAT KING on at 03-10-86, 11:00 AM***** LOGON DENIED *****, 1200 BAUD, NO PARITY, 8 DATA";
  // The four calls last 299, 1800, 3600 and 900 seconds, 6599 in all. Three of them sit exactly on
  // the lower bound of a duration band, and 299 is the last second of the first band. ORPHAN.ZIP
  // comes before any logon and D.ZIP after a denied one, so the day has 3 downloads while
  // top_files lists 5 files.
  const std::string one_day =
      test::download("ORPHAN.ZIP") +
      call_of("MARY JONES", "03-10-86", "09:00 AM", "BOWIE, MD", "300", "00:04:59") +
      test::download("A.ZIP") + test::download("B.ZIP") + upload() +
      test::call("03-10-86", "10:30 AM", "00:30:00") + test::download("C.ZIP") +
      test::logon(denied, "00:00:20") + test::download("D.ZIP") + test::logon(sysop, "01:00:00") +
      upload() + call_of("MARY JONES", "03-10-86", "11:45 PM", "BOWIE, MD", "300", "00:15:00");
  // Year 99 is read as 1999 and 00 as 2000. The period starts on December 31, so that month covers
  // 1 day and is incomplete, while January with 31 days and February with 29 are whole. The dates
  // fall on a Friday, a Saturday and a Tuesday, at indexes 4, 5 and 1 of a week that starts on
  // Monday.
  const std::string turn_of_century = test::call("12-31-99", "12:00 AM") +
                                      test::call("01-01-00", "12:30 PM") +
                                      test::call("02-29-00", "10:00 AM");
  // Z is logged twice and leads with 2, and the others tie at 1. In byte order capitals come
  // before small letters, so the tie runs B, a, b, and a top of 2 cuts inside it, after B.
  std::string ties;
  for (const char* name : {"b", "B", "a", "Z", "Z"}) {
    ties += call_of(name, "01-02-86", "10:00 AM", std::string("TOWN ") + name + ", ST");
    ties += test::download(std::string(name) + ".ZIP");
  }
  // In the case with bad dates and times, the call at 13:00 PM is missing from the hours but stays
  // in its day and weekday. The call of 99-99-99 is missing from all three, even though its 10:00
  // AM is readable, so hour 10 has 2 calls and not 3. Both still count in the total of 4 and in
  // the caller's 2400 seconds. The call set back to January 2 is in every table and opens the
  // period.
  return {
      {"a log of one day: sessions, the sysop, a denied logon, speeds, cities and files",
       one_day,
       {},
       Json::parse(R"({
         "calls": {"user": 3, "sysop": 1},
         "calls_by_hour": [0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2],
         "calls_by_weekday": [4, 0, 0, 0, 0, 0, 0],
         "days": [{"date": "1986-03-10", "calls": 4, "connect_seconds": 6599, "downloads": 3,
                   "uploads": 2, "complete": true, "days_covered": 1}],
         "speeds": {"300": 2, "1200": 1},
         "top_callers": [
           {"name": "MARY JONES", "calls": 2, "connect_seconds": 1199, "downloads": 2,
            "uploads": 1, "first_call": "1986-03-10T09:00", "last_call": "1986-03-10T23:45"},
           {"name": "JOHN SMITH", "calls": 1, "connect_seconds": 1800, "downloads": 1,
            "uploads": 0, "first_call": "1986-03-10T10:30", "last_call": "1986-03-10T10:30"}],
         "top_cities": [{"name": "BOWIE, MD", "calls": 2}, {"name": "FAIRFAX, VA", "calls": 1}],
         "top_files": [{"name": "A.ZIP", "count": 1}, {"name": "B.ZIP", "count": 1},
                       {"name": "C.ZIP", "count": 1}, {"name": "D.ZIP", "count": 1},
                       {"name": "ORPHAN.ZIP", "count": 1}],
         "durations": {"under_5_min": 1, "5_to_15_min": 0, "15_to_30_min": 1, "30_to_60_min": 1,
                       "over_60_min": 1},
         "notes": []})")},
      {"the same by month",
       one_day,
       {.top = 10, .by_month = true},
       Json::parse(R"({"months": [{"month": "1986-03", "calls": 4, "connect_seconds": 6599,
                                    "downloads": 3, "uploads": 2, "complete": false,
                                    "days_covered": 1}]})")},
      {"12:00 AM is hour 0, 12:30 PM hour 12; Feb 29 2000 a Tuesday; months from 1999 into 2000",
       turn_of_century,
       {.top = 10, .by_month = true},
       Json::parse(R"({
         "calls": {"user": 3, "sysop": 0},
         "calls_by_hour": [1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
         "calls_by_weekday": [0, 1, 0, 0, 1, 1, 0],
         "months": [
           {"month": "1999-12", "calls": 1, "connect_seconds": 600, "downloads": 0, "uploads": 0,
            "complete": false, "days_covered": 1},
           {"month": "2000-01", "calls": 1, "connect_seconds": 600, "downloads": 0, "uploads": 0,
            "complete": true, "days_covered": 31},
           {"month": "2000-02", "calls": 1, "connect_seconds": 600, "downloads": 0, "uploads": 0,
            "complete": true, "days_covered": 29}],
         "top_callers": [{"name": "JOHN SMITH", "calls": 3, "connect_seconds": 1800,
                          "downloads": 0, "uploads": 0, "first_call": "1999-12-31T00:00",
                          "last_call": "2000-02-29T10:00"}],
         "durations": {"under_5_min": 0, "5_to_15_min": 3, "15_to_30_min": 0, "30_to_60_min": 0,
                       "over_60_min": 0}})")},
      {"a log with no logon: no calls, and its downloads still ranked",
       test::download("A.ZIP") + test::download("A.ZIP"),
       {},
       Json::parse(R"({
         "calls": {"user": 0, "sysop": 0},
         "calls_by_hour": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
         "calls_by_weekday": [0, 0, 0, 0, 0, 0, 0],
         "days": [], "speeds": {}, "top_callers": [], "top_cities": [],
         "top_files": [{"name": "A.ZIP", "count": 2}],
         "durations": {"under_5_min": 0, "5_to_15_min": 0, "15_to_30_min": 0, "30_to_60_min": 0,
                       "over_60_min": 0},
         "notes": []})")},
      {"99-99-99, 13:00 PM and a clock set back: left out of their tables, counted in notes",
       // (99-99-99 neither first nor last: the calendar of the totals cannot compute with it.)
       test::call("01-05-86", "13:00 PM") + test::call("99-99-99", "10:00 AM") +
           test::call("01-06-86", "10:00 AM") + test::call("01-02-86", "10:00 AM"),
       {},
       Json::parse(R"({
         "calls": {"user": 4, "sysop": 0},
         "calls_by_hour": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
         "calls_by_weekday": [1, 0, 0, 1, 0, 0, 1],
         "days": [
           {"date": "1986-01-02", "calls": 1, "connect_seconds": 600, "downloads": 0, "uploads": 0,
            "complete": true, "days_covered": 1},
           {"date": "1986-01-03", "calls": 0, "connect_seconds": 0, "downloads": 0, "uploads": 0,
            "complete": true, "days_covered": 1},
           {"date": "1986-01-04", "calls": 0, "connect_seconds": 0, "downloads": 0, "uploads": 0,
            "complete": true, "days_covered": 1},
           {"date": "1986-01-05", "calls": 1, "connect_seconds": 600, "downloads": 0, "uploads": 0,
            "complete": true, "days_covered": 1},
           {"date": "1986-01-06", "calls": 1, "connect_seconds": 600, "downloads": 0, "uploads": 0,
            "complete": true, "days_covered": 1}],
         "top_callers": [{"name": "JOHN SMITH", "calls": 4, "connect_seconds": 2400,
                          "downloads": 0, "uploads": 0, "first_call": "1986-01-02T10:00",
                          "last_call": "1986-01-06T10:00"}],
         "notes": ["1 call with an unreadable date", "1 call with an unreadable time",
                   "1 call dated before the call logged before it"]})")},
      {"--top 2: ranked by count, ties by name in byte order",
       ties,
       {.top = 2, .by_month = false},
       Json::parse(R"({
         "top_callers": [
           {"name": "Z", "calls": 2, "connect_seconds": 1200, "downloads": 2, "uploads": 0,
            "first_call": "1986-01-02T10:00", "last_call": "1986-01-02T10:00"},
           {"name": "B", "calls": 1, "connect_seconds": 600, "downloads": 1, "uploads": 0,
            "first_call": "1986-01-02T10:00", "last_call": "1986-01-02T10:00"}],
         "top_cities": [{"name": "TOWN Z, ST", "calls": 2}, {"name": "TOWN B, ST", "calls": 1}],
         "top_files": [{"name": "Z.ZIP", "count": 2}, {"name": "B.ZIP", "count": 1}]})")},
      {"--top 0: all of them", ties, {.top = 0, .by_month = false}, Json::parse(R"({
         "top_cities": [{"name": "TOWN Z, ST", "calls": 2}, {"name": "TOWN B, ST", "calls": 1},
                        {"name": "TOWN a, ST", "calls": 1}, {"name": "TOWN b, ST", "calls": 1}],
         "top_files": [{"name": "Z.ZIP", "count": 2}, {"name": "B.ZIP", "count": 1},
                       {"name": "a.ZIP", "count": 1}, {"name": "b.ZIP", "count": 1}]})")},
  };
}

TEST(CallFiguresJson, HandCheckedLogs) {
  for (const HandCase& c : hand_cases()) {
    SCOPED_TRACE(c.what);
    // The one log is copied out of the document, because the document itself is a temporary that
    // is gone after this statement.
    const Json r = json_report(one_log(test::batch_report_of("L", c.log), c.tables))["logs"][0];
    // Every key of the figures is there, days or months as asked.
    for (const std::string& key : call_keys) {
      // Exactly one of days and months must be present, and the other must be absent, not just
      // empty.
      const bool wanted = key == "days"     ? !c.tables.by_month
                          : key == "months" ? c.tables.by_month
                                            : true;
      EXPECT_EQ(r.contains(key), wanted) << key;
    }
    // Looking up a missing key in a const Json is undefined, so an expected value may only name
    // keys that the report really has.
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(r[key], value) << key;
  }
}

// The day table over the whole period, days without calls included: 61 days from 1999-12-31 to
// 2000-02-29.
TEST(CallFiguresJson, DaysRunOverThePeriodWithTheEmptyOnes) {
  // The later date is logged first, so the period has to come from the earliest and latest dates
  // and not from the first and last calls of the log. The same order causes the note checked at
  // the end.
  const Json r = json_report(one_log(test::batch_report_of(
      "L", test::call("02-29-00", "10:00 AM") + test::call("12-31-99", "12:00 AM"))))["logs"][0];
  const Json& days = r["days"];
  // One day of December, 31 of January and 29 of February make 61. This must stop the test on
  // failure, because fixed positions up to 60 are read next.
  ASSERT_EQ(days.size(), 61u);
  EXPECT_EQ(days[0]["date"], "1999-12-31");
  EXPECT_EQ(days[1]["date"], "2000-01-01");
  EXPECT_EQ(days[31]["date"], "2000-01-31");
  EXPECT_EQ(days[32]["date"], "2000-02-01");
  EXPECT_EQ(days[60]["date"], "2000-02-29");
  // A sum of 2, with one call on the first day and one on the last, leaves none for the 59 days
  // between.
  std::int64_t calls = 0;
  for (const Json& day : days) calls += day["calls"].get<std::int64_t>();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(days[0]["calls"], 1);
  EXPECT_EQ(days[60]["calls"], 1);
  EXPECT_EQ(r["notes"], Json::parse(R"(["1 call dated before the call logged before it"])"));
}

// Names and cities of blanks, control bytes, markup and escape sequences come back from the JSON
// as the bytes they were, and the document holds none of the control bytes raw.
TEST(CallFiguresJson, HostileNamesRoundTrip) {
  // The name mixes markup, an escape sequence, a bell and an entity already written out, so
  // escaping it twice or decoding it on the way would change the bytes that come back.
  const std::string markup = "<script>alert(1)</script>\x1b[2J\x07&amp;";
  const std::string city = "\x1b[31mEVIL\x01 &<b>, XX";
  // The three records cover a hostile caller and city, a caller whose name is only blanks, and a
  // hostile file name. The file name is built with its length of 10, since it holds a zero byte at
  // which a plain C string would end.
  const std::string log =
      test::logon(markup + " on at 01-02-86, 10:00 AM from " + city + ", 1200 BAUD, N,8,1") +
      test::logon(std::string(60, ' ') + " on at 01-02-86, 11:00 AM from FAIRFAX, VA, 1200 BAUD") +
      test::download(std::string("\x1b[5m\x7f\x00.ZIP", 10));
  // The text itself is needed here, because parsing turns escapes back into the bytes they stand
  // for and would hide whether any stood raw in the document.
  const std::string text = test::rendered(
      [&](ByteSink& sink) { write_json(one_log(test::batch_report_of("L", log)), sink); });
  // The length of 5 keeps the zero byte in the set. A failure prints the byte as a number, as it
  // would not be readable as a character.
  for (const char raw : std::string("\x1b\x07\x01\x7f\x00", 5)) {
    EXPECT_EQ(text.find(raw), std::string::npos) << int{raw};
  }
  EXPECT_EQ(test::schema_complaint(text), "");
  const Json r = Json::parse(text)["logs"][0];
  // Both callers have one call, so the order is by name, and the empty name comes before the one
  // that starts with "<".
  ASSERT_EQ(r["top_callers"].size(), 2u);
  EXPECT_EQ(r["top_callers"][0]["name"], "");  // 60 blanks, trimmed
  EXPECT_EQ(test::cp437_bytes_of(r["top_callers"][1]["name"]), markup);
  // The cities tie as well, and the escape byte sorts before the F of FAIRFAX, so the hostile city
  // is first.
  ASSERT_EQ(r["top_cities"].size(), 2u);
  EXPECT_EQ(test::cp437_bytes_of(r["top_cities"][0]["name"]), city);
  EXPECT_EQ(test::cp437_bytes_of(r["top_files"][0]["name"]),
            std::string("\x1b[5m\x7f\x00.ZIP", 10));
}

// The validator rejects figures that break the schema: each change below must fail it.
TEST(CallFiguresJson, SchemaRejectsBrokenFigures) {
  // The starting document must itself be valid, which json_report checks, or the rejections below
  // would prove nothing. The log has callers, a city, a speed of 1200, a day and a file, so each
  // change finds the entry it alters.
  const Json good = json_report(one_log(
      test::batch_report_of("L", call_of("A", "01-02-86", "10:00 AM") + test::download("A.ZIP") +
                                     call_of("B", "01-03-86", "11:00 AM"))));
  // The changes are lambdas without captures, which convert to a plain function pointer; one that
  // captured something would not fit here.
  struct Break {
    const char* what;
    void (*change)(Json&);
  };
  // Each entry makes a single change, so a rejection can be put down to that change. Days and
  // months exclude each other: having both is as wrong as having neither.
  const Break breaks[] = {
      {"23 hours", [](Json& j) { j["logs"][0]["calls_by_hour"].erase(0); }},
      {"8 weekdays", [](Json& j) { j["logs"][0]["calls_by_weekday"].push_back(0); }},
      {"a negative count", [](Json& j) { j["logs"][0]["calls_by_weekday"][2] = -1; }},
      {"no sysop calls", [](Json& j) { j["logs"][0]["calls"].erase("sysop"); }},
      {"a day without its connect time",
       [](Json& j) { j["logs"][0]["days"][0].erase("connect_seconds"); }},
      {"a day in another form", [](Json& j) { j["logs"][0]["days"][0]["date"] = "01/02/1986"; }},
      {"days and months", [](Json& j) { j["logs"][0]["months"] = Json::array(); }},
      {"neither days nor months", [](Json& j) { j["logs"][0].erase("days"); }},
      {"a speed that is no number", [](Json& j) { j["logs"][0]["speeds"]["fast"] = 1; }},
      {"a speed counted as text", [](Json& j) { j["logs"][0]["speeds"]["1200"] = "2"; }},
      {"a first call without its time",
       [](Json& j) { j["logs"][0]["top_callers"][0]["first_call"] = "1986-01-02"; }},
      {"a caller without name", [](Json& j) { j["logs"][0]["top_callers"][0].erase("name"); }},
      {"a city without calls", [](Json& j) { j["logs"][0]["top_cities"][0].erase("calls"); }},
      {"a file counted 0 times", [](Json& j) { j["logs"][0]["top_files"][0]["count"] = 0; }},
      {"a duration missing", [](Json& j) { j["logs"][0]["durations"].erase("over_60_min"); }},
      {"no top files", [](Json& j) { j["logs"][0].erase("top_files"); }},
  };
  for (const Break& b : breaks) {
    // Every change works on a fresh copy; otherwise the first break would make all later ones fail
    // whatever they did.
    Json broken = good;
    b.change(broken);
    EXPECT_NE(test::schema_complaint(broken.dump()), "") << b.what;
  }
  // A first call of null (no readable date and time) is allowed.
  Json null_call = good;
  null_call["logs"][0]["top_callers"][0]["first_call"] = nullptr;
  EXPECT_EQ(test::schema_complaint(null_call.dump()), "");
}

// --- Generated logs against the generator's account. ---

// Days since 1970-01-01 of a minute of the generator's clock, and that day as YYYY-MM-DD or
// YYYY-MM.
long day_of_minute(long minute) {
  return minute / 1440;
}

// Writes the labels in the form the report uses, zeros filled in, so they compare as plain text:
// day 0 is "1970-01-01", or "1970-01" for the month alone.
std::string iso_day(long day, bool month_only = false) {
  int year = 0, month = 0, d = 0;
  tools::generator_detail::civil_from_days(day, year, month, d);
  char text[32];
  if (month_only) {
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, d);
  }
  return text;
}

// Gives the form of first_call and last_call. Minute 1530 is day 1, hour 25 % 24 = 1 and minute
// 30, so "1970-01-02T01:30".
std::string iso_minute(long minute) {
  char text[32];
  std::snprintf(text, sizeof text, "T%02ld:%02ld", minute / 60 % 24, minute % 60);
  return iso_day(day_of_minute(minute)) + text;
}

using Period = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
using CallerEntry = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                               std::string, std::string>;
using Named = std::pair<std::string, std::int64_t>;

// The figures as byte strings and whole numbers, so that names of any bytes compare and print.
struct Figures {
  std::int64_t user = 0;
  std::int64_t sysop = 0;
  // The round brackets make 24 zeros; braces would make a vector with the single element 24. The
  // zeros matter because figures_written adds to them by index.
  std::vector<std::int64_t> hours = std::vector<std::int64_t>(24);
  std::vector<std::int64_t> weekdays = std::vector<std::int64_t>(7);
  std::vector<Period> periods;
  std::vector<Named> speeds;
  std::vector<CallerEntry> callers;
  std::vector<Named> cities;
  std::vector<Named> files;
  std::vector<std::int64_t> durations = std::vector<std::int64_t>(5);
};

// A first or last call may be null in the report, and it becomes an empty text here instead of
// failing the conversion.
std::string text_of(const Json& value) {
  return value.is_null() ? "" : value.get<std::string>();
}

// by_month must match the setting the report was written with, because it decides which of the two
// tables is read.
Figures figures_in(const Json& r, bool by_month) {
  Figures f;
  f.user = r["calls"]["user"];
  f.sysop = r["calls"]["sysop"];
  f.hours = r["calls_by_hour"].get<std::vector<std::int64_t>>();
  f.weekdays = r["calls_by_weekday"].get<std::vector<std::int64_t>>();
  const auto number = [](const Json& value) { return value.get<std::int64_t>(); };
  for (const Json& p : r[by_month ? "months" : "days"]) {
    f.periods.emplace_back(p[by_month ? "month" : "date"].get<std::string>(), number(p["calls"]),
                           number(p["connect_seconds"]), number(p["downloads"]),
                           number(p["uploads"]));
  }
  // The speeds are taken in the order items() gives them, and figures_written lists them by
  // number, so 300 must come before 1200. An order by text would put 1200 first.
  for (const auto& [speed, count] : r["speeds"].items())
    f.speeds.emplace_back(speed, number(count));
  for (const Json& c : r["top_callers"]) {
    // Names are turned from JSON text back into the bytes of the log, since the generator's
    // account holds them as bytes.
    f.callers.emplace_back(test::cp437_bytes_of(c["name"]), number(c["calls"]),
                           number(c["connect_seconds"]), number(c["downloads"]),
                           number(c["uploads"]), text_of(c["first_call"]), text_of(c["last_call"]));
  }
  for (const Json& c : r["top_cities"]) {
    f.cities.emplace_back(test::cp437_bytes_of(c["name"]), number(c["calls"]));
  }
  for (const Json& c : r["top_files"]) {
    f.files.emplace_back(test::cp437_bytes_of(c["name"]), number(c["count"]));
  }
  // The keys are not looked at, only their order, which must run from the shortest band to the
  // longest as in figures_written. Sorted by name, 15_to_30_min would come first and the counts
  // would land in the wrong places. A sixth key would make at() throw.
  std::size_t k = 0;
  for (const auto& [key, count] : r["durations"].items()) f.durations.at(k++) = number(count);
  return f;
}

// Count first, then name in byte order; the first `top` (0: all).
template <class Entry, class Count>
void ranked(std::vector<Entry>& entries, std::size_t top, Count count_of) {
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (count_of(a) != count_of(b)) return count_of(a) > count_of(b);
    return std::get<0>(a) < std::get<0>(b);
  });
  // The cut has to follow the sort, or entries with higher counts could be lost.
  if (top != 0 && entries.size() > top) entries.resize(top);
}

// What the generator wrote, counted here from its account alone: the calls it counts (all, or
// those of the sessions within the dates) of every log, and the logs' download tables merged.
Figures figures_written(const std::vector<const tools::ExpectedCounts*>& accounts, bool by_month,
                        std::size_t top) {
  Figures f;
  // For each day with a call: calls, connect seconds, downloads and uploads, in the order of
  // Period.
  std::map<long, std::array<std::int64_t, 4>> days;
  // Keyed by number and not by text, so that the speeds come out in rising order.
  std::map<int, std::int64_t> speeds;
  struct Caller {
    std::int64_t calls = 0, seconds = 0, downloads = 0, uploads = 0;
    long first = 0, last = 0;
  };
  std::map<std::string, Caller> callers;
  std::map<std::string, std::int64_t> cities;
  std::map<std::string, std::int64_t> files;
  for (const tools::ExpectedCounts* account : accounts) {
    // Files come from the account's own table and are not summed from the calls, because the
    // report also ranks downloads that belong to no call.
    for (const auto& [name, count] : account->downloads) files[name] += count;
    for (const WrittenCall& call : account->calls) {
      if (!call.counted) continue;
      ++(call.sysop ? f.sysop : f.user);
      const long day = day_of_minute(call.minute);
      f.hours[static_cast<std::size_t>(call.minute / 60 % 24)] += 1;
      // The index starts at Monday, so day 0 gives 3, and day 4, which is 1970-01-05, gives 7 % 7
      // = 0.
      f.weekdays[static_cast<std::size_t>((day + 3) % 7)] += 1;  // 1970-01-01 was a Thursday
      auto& d = days[day];
      // The new array is built from the old values before it is assigned. A day seen for the first
      // time starts as four zeros, put there by the lookup.
      d = {d[0] + 1, d[1] + call.duration_seconds, d[2] + call.downloads, d[3] + call.uploads};
      const long s = call.duration_seconds;
      // The lower bound belongs to the band: 299 seconds go to place 0, 300 to place 1, 900 to
      // place 2 and 3600 to place 4.
      f.durations[s < 300 ? 0 : s < 900 ? 1 : s < 1800 ? 2 : s < 3600 ? 3 : 4] += 1;
      // From here on only the callers count. The tables above include the sysop, so moving a line
      // across this one changes what the report is expected to hold.
      if (call.sysop) continue;
      speeds[call.speed] += 1;
      cities[call.city] += 1;
      Caller& c = callers[call.name];
      // A count of 0 marks a caller not seen before, whose first and last are not yet real
      // minutes. Both tests must therefore stand before the count is raised.
      if (c.calls == 0 || call.minute < c.first) c.first = call.minute;
      if (c.calls == 0 || call.minute > c.last) c.last = call.minute;
      c.calls += 1;
      c.seconds += call.duration_seconds;
      c.downloads += call.downloads;
      c.uploads += call.uploads;
    }
  }
  // Without calls there is no first or last day to read, and the table of periods stays empty, as
  // for dates wholly before the log.
  if (!days.empty()) {
    // Walks every day from the first call to the last, so a day without calls gets an entry of
    // zeros, as the report has it.
    for (long day = days.begin()->first; day <= days.rbegin()->first; ++day) {
      const auto found = days.find(day);
      const std::array<std::int64_t, 4> d =
          found == days.end() ? std::array<std::int64_t, 4>{} : found->second;
      const std::string label = iso_day(day, by_month);
      // Days come in rising order, so those of one month stand next to each other and only the
      // last entry needs checking. With calls on January 30 and February 2, two days merge into
      // January and two into February.
      if (by_month && !f.periods.empty() && std::get<0>(f.periods.back()) == label) {
        // The names refer to the parts of the last entry itself, so adding to them changes the
        // table; without the reference a copy would be summed and lost.
        auto& [month, calls, seconds, downloads, uploads] = f.periods.back();
        calls += d[0];
        seconds += d[1];
        downloads += d[2];
        uploads += d[3];
      } else {
        f.periods.emplace_back(label, d[0], d[1], d[2], d[3]);
      }
    }
  }
  for (const auto& [speed, count] : speeds) f.speeds.emplace_back(std::to_string(speed), count);
  for (const auto& [name, c] : callers) {
    f.callers.emplace_back(name, c.calls, c.seconds, c.downloads, c.uploads, iso_minute(c.first),
                           iso_minute(c.last));
  }
  ranked(f.callers, top, [](const CallerEntry& e) { return std::get<1>(e); });
  for (const auto& [name, count] : cities) f.cities.emplace_back(name, count);
  ranked(f.cities, top, [](const Named& e) { return e.second; });
  for (const auto& [name, count] : files) f.files.emplace_back(name, count);
  ranked(f.files, top, [](const Named& e) { return e.second; });
  return f;
}

// Each figure has its own EXPECT, so one run shows every table that differs and not just the
// first.
void expect_same(const Figures& seen, const Figures& written) {
  EXPECT_EQ(seen.user, written.user);
  EXPECT_EQ(seen.sysop, written.sysop);
  EXPECT_EQ(seen.hours, written.hours);
  EXPECT_EQ(seen.weekdays, written.weekdays);
  EXPECT_EQ(seen.periods, written.periods);
  EXPECT_EQ(seen.speeds, written.speeds);
  EXPECT_EQ(seen.callers, written.callers);
  EXPECT_EQ(seen.cities, written.cities);
  EXPECT_EQ(seen.files, written.files);
  EXPECT_EQ(seen.durations, written.durations);
}

// The same options give the same log again, which the test of the date filters depends on when it
// generates one log twice.
tools::GeneratorOptions generated(std::uint64_t seed, int records, bool random_bytes) {
  tools::GeneratorOptions options;
  options.seed = seed;
  options.records = records;
  options.distinct_files = 200;
  options.random_bytes = random_bytes;
  return options;
}

TEST(CallFiguresJson, GeneratedLogsGiveTheCallsTheGeneratorWrote) {
  struct Case {
    const char* what;
    tools::GeneratorOptions options;
    call_tables::Settings tables;
  };
  const Case cases[] = {
      {"a log of 32767 records, every entry of the lists",
       generated(61, 32767, false),
       {.top = 0, .by_month = false}},
      {"control and high bytes in names and cities, garbage records",
       generated(62, 12000, true),
       {.top = 0, .by_month = false}},
      {"the top 7, by month", generated(63, 12000, false), {.top = 7, .by_month = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tools::GeneratedLog log = tools::generate_callers(c.options);
    // Guards against a comparison of two nearly empty sets of figures, which would pass without
    // testing much.
    ASSERT_GT(log.expected.calls.size(), 100u);
    const Json r = json_report(one_log(test::batch_report_of("CALLERS", log.bytes), c.tables));
    // The account gets the same by_month and top as the report, as both change what the lists
    // should contain.
    expect_same(figures_in(r["logs"][0], c.tables.by_month),
                figures_written({&log.expected}, c.tables.by_month, c.tables.top));
    EXPECT_EQ(r["logs"][0]["notes"].dump().find("calls"), std::string::npos);
  }
}

TEST(CallFiguresJson, DateFiltersCountTheCallsOfTheSessionsWithinTheDates) {
  for (const bool random_bytes : {false, true}) {
    const tools::GeneratorOptions options = generated(random_bytes ? 65 : 64, 8000, random_bytes);
    const tools::GeneratedLog whole = tools::generate_callers(options);
    // The first and last calls of the account are taken as the ends of the log's period, from
    // which the date ranges are laid out.
    const long first = day_of_minute(whole.expected.calls.front().minute);
    const long last = day_of_minute(whole.expected.calls.back().minute);
    // With more than 20 days between them, the ranges near the start, up to first + 9, and the one
    // from last - 2 cannot overlap.
    ASSERT_GT(last - first, 20);
    // The four ranges are some days inside the log, a single day, a time wholly before the first
    // call, and one that runs past the last.
    for (const auto& [since, until] :
         {std::pair{first + 3, first + 9}, std::pair{first + 6, first + 6},
          std::pair{first - 30, first - 1}, std::pair{last - 2, last + 40}}) {
      SCOPED_TRACE(iso_day(since) + " to " + iso_day(until) + (random_bytes ? ", garbage" : ""));
      tools::GeneratorOptions counted = options;
      // These dates change which calls the account counts, not the log that is written.
      counted.counted_days = std::make_pair(since, until);
      const tools::GeneratedLog account = tools::generate_callers(counted);
      // If the bytes differed, the account would describe another log than the one tallied, and
      // the comparison below would mean nothing.
      ASSERT_EQ(account.bytes, whole.bytes);
      DateRange dates;
      int y = 0, m = 0, d = 0;
      tools::generator_detail::civil_from_days(since, y, m, d);
      dates.since = CivilDate{y, m, d};
      tools::generator_detail::civil_from_days(until, y, m, d);
      dates.until = CivilDate{y, m, d};
      // The filter acts when the log is tallied, so the dates go in here; the report is then given
      // the same dates for its own since and until.
      BatchReport report = one_log(test::batch_report_of("CALLERS", whole.bytes, dates),
                                   {.top = 0, .by_month = false});
      report.since = dates.since;
      report.until = dates.until;
      expect_same(figures_in(json_report(report)["logs"][0], false),
                  figures_written({&account.expected}, false, 0));
    }
  }
}

// The combined report holds the sums of the logs: a caller in both has the calls of both and the
// earliest and latest of their calls.
TEST(CallFiguresJson, CombinedIsTheSumOfTheLogs) {
  const tools::GeneratedLog one = tools::generate_callers(generated(66, 6000, false));
  const tools::GeneratedLog two = tools::generate_callers(generated(67, 6000, true));
  BatchReport report;
  // The failed log stands between the two good ones and keeps its place in the report, so the
  // second good log is found at index 2. It must add nothing to the combined figures.
  report.logs = {test::batch_report_of("one", one.bytes), test::failed_log("gone", "No such file"),
                 test::batch_report_of("two", two.bytes)};
  // Combining happens once, before any settings are chosen. The loop then writes the same sums
  // under both settings, so the cut to the top 5 applies to the summed counts and not to each
  // log's own list.
  report.combined = test::batch_combined_of(report.logs);
  for (const call_tables::Settings tables : {call_tables::Settings{.top = 0, .by_month = false},
                                             call_tables::Settings{.top = 5, .by_month = true}}) {
    SCOPED_TRACE(tables.by_month ? "top 5 by month" : "all by day");
    report.tables = tables;
    const Json json = json_report(report);
    expect_same(figures_in(json["combined"], tables.by_month),
                figures_written({&one.expected, &two.expected}, tables.by_month, tables.top));
    // The log's own figures are checked beside the combined ones, to see that combining left them
    // as they were.
    expect_same(figures_in(json["logs"][2], tables.by_month),
                figures_written({&two.expected}, tables.by_month, tables.top));
  }
}

// A hundred thousand different callers: every one of them in the list with --top 0, the top ten
// by default, and the document still holds to the schema.
TEST(CallFiguresJson, AHundredThousandCallers) {
  std::string log;
  log.reserve(100000 * 128);
  for (int k = 0; k < 100000; ++k) {
    char name[32];
    // Six digits with leading zeros make the order by bytes the same as the order by number, so
    // the tie of all callers at one call runs from 000000 to 099999.
    std::snprintf(name, sizeof name, "CALLER %06d", k);
    // The remainder spreads the calls over 1000 cities, 100 calls to each.
    log += call_of(name, "01-02-86", "10:00 AM", "CITY " + std::to_string(k % 1000) + ", ST");
  }
  const LogReport tallied = test::batch_report_of("MANY", log);
  // The tally itself must hold every caller; the cut to ten happens only when the report is
  // written.
  ASSERT_EQ(tallied.tally.calls.callers.size(), 100000u);
  const Json top = json_report(one_log(tallied))["logs"][0];
  ASSERT_EQ(top["top_callers"].size(), 10u);
  EXPECT_EQ(top["top_callers"][0]["name"], "CALLER 000000");
  EXPECT_EQ(top["top_callers"][9]["name"], "CALLER 000009");
  ASSERT_EQ(top["top_cities"].size(), 10u);
  // All cities tie at 100 calls, and "CITY 0, ST" is first by its bytes.
  EXPECT_EQ(top["top_cities"][0], (Json{{"name", "CITY 0, ST"}, {"calls", 100}}));
  // (Too long for the validator to read in good time; its entries are those checked above.)
  const Json all = json_report(one_log(tallied, {.top = 0, .by_month = false}), false)["logs"][0];
  ASSERT_EQ(all["top_callers"].size(), 100000u);
  EXPECT_EQ(all["top_callers"][99999]["name"], "CALLER 099999");
  EXPECT_EQ(all["top_cities"].size(), 1000u);
}

}  // namespace
}  // namespace lwt
