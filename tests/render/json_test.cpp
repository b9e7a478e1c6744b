// The JSON report read back with nlohmann/json and validated against doc/report.schema.json:
// counters equal to the tally, the exact connect time, the period on the calendar, the totals as
// the report prints them, texts of any bytes round-tripping losslessly, null figures where the
// calendar cannot compute, failed logs and the combined report.

#include "render/json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/escape.hpp"
#include "render/notes.hpp"
#include "tests/render/render_fixture.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::Json;

// Renders the report with write_json into a string and parses it back. Json::parse throws on
// malformed text, so a syntax error fails the calling test here. Tests that look at raw bytes keep
// the rendered string themselves, since parsing undoes the escapes.
Json json_of(const BatchReport& report) {
  const std::string text = test::rendered([&](ByteSink& sink) { write_json(report, sink); });
  return Json::parse(text);
}

// Takes the log by value and moves it in, so a caller may pass a temporary. The other fields keep
// their defaults: no date filter and no combined report.
BatchReport one_log(LogReport log) {
  BatchReport report;
  report.logs.push_back(std::move(log));
  return report;
}

// Gives the keys in the order the object iterates them, and the callers compare whole vectors, so
// order counts as much as presence. The expected lists are not alphabetical ("name", "records",
// "tail_bytes"), so these comparisons need a Json type that keeps document order; one that sorts
// its keys would fail them.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The keys of one log's report, in order. The combined report is held to the same list, while a
// failed log has just "name" and "error".
const std::vector<std::string> report_keys = {"name",
                                              "records",
                                              "tail_bytes",
                                              "first_logon",
                                              "last_logon",
                                              "counters",
                                              "session_seconds",
                                              "utilisation_minutes",
                                              "elapsed_minutes",
                                              "utilisation_text",
                                              "elapsed_text",
                                              "utilisation_percent",
                                              "downloads",
                                              "calls",
                                              "calls_by_hour",
                                              "calls_by_weekday",
                                              "days",
                                              "speeds",
                                              "top_callers",
                                              "top_cities",
                                              "top_files",
                                              "durations",
                                              "notes"};

// The counters as the tally holds them, key by key, written out here apart from the renderer.
std::vector<std::pair<std::string, std::int64_t>> expected_counters(const Tally& tally) {
  const CallerStatistics& s = tally.statistics;
  // The order of the rows is the expected order of the keys. The last three rows are not plain
  // counters of the statistics: distinct_files comes from the download table, user_calls adds the
  // 1200 and 300 baud calls, and all_calls adds the sysop sessions to that sum.
  return {{"files_downloaded", s.files_downloaded},
          {"downloads_xmodem", s.downloads_xmodem},
          {"downloads_ascii", s.downloads_ascii},
          {"download_aborts", s.download_aborts},
          {"files_uploaded", s.files_uploaded},
          {"uploads_xmodem", s.uploads_xmodem},
          {"uploads_ascii", s.uploads_ascii},
          {"upload_aborts", s.upload_aborts},
          {"calls_switched_450", s.calls_switched_450},
          {"security_limit_changes", s.security_limit_changes},
          {"operator_pages", s.operator_pages},
          {"security_violations", s.security_violations},
          {"users_locked_out", s.users_locked_out},
          {"exits_to_dos", s.exits_to_dos},
          {"locked_out_attempts", s.locked_out_attempts},
          {"password_failures", s.password_failures},
          {"password_changes", s.password_changes},
          {"sysop_sessions", s.sysop_sessions},
          {"logons_denied", s.logons_denied},
          {"calls_1200_baud", s.calls_1200_baud},
          {"calls_300_baud", s.calls_300_baud},
          {"calls_8_data_bits", s.calls_8_data_bits},
          {"calls_7_data_bits", s.calls_7_data_bits},
          {"distinct_files", tally.downloads.distinct_files},
          {"user_calls", s.calls_1200_baud + s.calls_300_baud},
          {"all_calls", s.calls_1200_baud + s.calls_300_baud + s.sysop_sessions}};
}

// Compares one rendered log, or the combined report, with the tally it was made from. The Json is
// taken by value because operator[] on a non-const object inserts a null for a missing key; the
// copy keeps that away from the caller. For the same reason the key list is compared first, before
// any lookup could add to it. An ASSERT in here leaves this function, not the calling test.
void expect_report_of_tally(Json json, const LogReport& log) {
  const Tally& tally = log.tally;
  EXPECT_EQ(keys_of(json), report_keys);
  EXPECT_EQ(json["records"], tally.records);
  EXPECT_EQ(json["tail_bytes"], tally.tail_bytes);
  std::vector<std::string> counter_keys;
  for (const auto& [key, value] : expected_counters(tally)) {
    counter_keys.push_back(key);
    // The library compares numbers across types, so 3.0 would equal 3; the type is therefore
    // checked apart from the value. A missing counter is read as null and stops here too.
    ASSERT_TRUE(json["counters"][key].is_number_integer()) << key;
    EXPECT_EQ(json["counters"][key], value) << key;
  }
  // Catches what the loop cannot: counters beyond the expected ones, and counters in another
  // order.
  EXPECT_EQ(keys_of(json["counters"]), counter_keys);
  // The tally counts in tenths of a second and the JSON in seconds, so 605 tenths must come out as
  // 60.5.
  EXPECT_DOUBLE_EQ(json["session_seconds"].get<double>(),
                   static_cast<double>(tally.statistics.session_tenths) / 10);

  const DownloadTable& table = tally.downloads;
  // Must stop the function on a mismatch, because the loop below indexes the array by the tally's
  // count.
  ASSERT_EQ(json["downloads"].size(), static_cast<std::size_t>(table.distinct_files));
  // The table counts its slots from 1 and the JSON array from 0: slot 1 is entry 0.
  for (int slot = 1; slot <= table.distinct_files; ++slot) {
    Json entry = json["downloads"][static_cast<std::size_t>(slot - 1)];
    EXPECT_EQ(keys_of(entry), (std::vector<std::string>{"name", "count"}));
    // The JSON holds Unicode text and the table holds the log's bytes, so the name is turned back
    // into code page 437 before comparing.
    EXPECT_EQ(test::cp437_bytes_of(entry["name"]), table.download_names[slot]) << slot;
    EXPECT_EQ(entry["count"], table.download_counts[slot]) << slot;
  }
  std::vector<std::string> notes;
  for (const Json& note : json["notes"]) notes.push_back(test::cp437_bytes_of(note));
  EXPECT_EQ(notes, report_notes(log));
}

// Each generated log is checked two ways: the JSON against the tally, then against the generator's
// own figures. The first check alone would pass if the scan had miscounted, since both sides would
// carry the same error.
TEST(JsonReport, GeneratedLogsGiveTheirTalliesAndHoldToTheSchema) {
  struct Case {
    const char* what;
    tools::GeneratorOptions options;
  };
  tools::GeneratorOptions plain;
  plain.seed = 12;
  plain.records = 32767;
  plain.distinct_files = 300;
  // Both further cases start as copies of plain, so they keep its distinct_files of 300 and any
  // setting not overwritten below.
  tools::GeneratorOptions odd = plain;
  odd.seed = 13;
  odd.records = 6000;
  odd.random_bytes = true;  // control and high bytes in names, cities and garbage records
  tools::GeneratorOptions many = plain;
  many.seed = 14;
  many.records = 20000;
  many.overflow = true;  // more than 500 names: a note in batch
  for (const Case& c : {Case{"plain", plain}, Case{"odd bytes", odd}, Case{"many names", many}}) {
    SCOPED_TRACE(c.what);
    const tools::GeneratedLog generated = tools::generate_callers(c.options);
    // An incomplete last record too.
    const BatchReport report = one_log(test::report_of("CALLERS", generated.bytes + "TAIL"));
    const LogReport& log = report.logs[0];
    ASSERT_TRUE(log.totals.has_value());
    const std::string text = test::rendered([&](ByteSink& sink) { write_json(report, sink); });
    Json json = Json::parse(text);

    EXPECT_EQ(keys_of(json),
              (std::vector<std::string>{"format", "version", "since", "until", "logs"}));
    EXPECT_EQ(json["format"], "logwatchtally-report");
    EXPECT_EQ(json["version"], 1);
    // Without a date filter both keys are present and null, whereas "combined" is left out of the
    // document altogether, as the key list above shows.
    EXPECT_TRUE(json["since"].is_null() && json["until"].is_null());
    ASSERT_EQ(json["logs"].size(), 1u);
    Json r = json["logs"][0];
    EXPECT_EQ(r["name"], "CALLERS");
    expect_report_of_tally(r, log);
    // The generator's own account, past the tally (whose scan stops at the 501st name).
    if (!c.options.overflow) {
      EXPECT_EQ(r["counters"]["files_downloaded"], generated.expected.files_downloaded);
      EXPECT_EQ(r["counters"]["calls_1200_baud"], generated.expected.calls_1200_baud);
      EXPECT_EQ(r["session_seconds"], generated.expected.session_seconds);
      // The four letters of "TAIL" added after the last complete record.
      EXPECT_EQ(r["tail_bytes"], 4);
      EXPECT_EQ(test::cp437_bytes_of(r["first_logon"]["date"]),
                generated.expected.first_logon_date);
      EXPECT_EQ(test::cp437_bytes_of(r["last_logon"]["time"]), generated.expected.last_logon_time);
    }
    if (c.options.overflow) {
      EXPECT_GT(r["counters"]["distinct_files"].get<int>(), 500);
    }

    // The length has to be given because the set begins with a NUL; built from a plain C string it
    // would be empty and the check would pass on any text. Line feed is not in the set, so the
    // document may be broken into lines.
    EXPECT_EQ(text.find_first_of(std::string("\x00\x01\x1b\x7f\r\t", 6)), std::string::npos);
    EXPECT_EQ(test::schema_complaint(text), "");
  }
}

// A session_seconds of 7384 with 3770 minutes elapsed: "2:03", "62:50" and " 3%" on the
// report's lines; the period from 10:00 AM to 12:50 AM three days later.
TEST(JsonReport, TotalsAreTheCharactersTheReportPrints) {
  struct Case {
    const char* what;
    std::string log;
    std::int64_t utilisation_minutes;
    std::int64_t elapsed_minutes;
    const char* utilisation_text;
    const char* elapsed_text;
    const char* utilisation_percent;
    double session_seconds;
  };
  // In the first case 00:03:04 and 02:00:00 make 7384 seconds, or 123 whole minutes; 123 of 3770
  // is 3.26, printed as 3%. In the third, 1 minute of 60 is 1.67 and rounds up to 2%. A leading %
  // marks a figure too wide for two places, as 100 and -30 are. With a single logon the elapsed
  // time is 0 and the percentage is 0%, with no division by zero. Elapsed time follows the order
  // of the log, so it can be negative: -100 minutes is -2 hours plus 20 minutes, hence 2:20 and
  // not 1:40.
  const Case cases[] = {
      {"3%",
       test::call("01-01-86", "10:00 AM", "00:03:04") +
           test::call("01-04-86", "12:50 AM", "02:00:00"),
       123, 3770, "2:03", "62:50", "3%", 7384},
      {"%100%",
       test::call("01-01-86", "10:00 AM", "00:30:00") +
           test::call("01-01-86", "11:00 AM", "00:30:00"),
       60, 60, "1:00", "1:00", "%100%", 3600},
      {"a tenth of a second",
       test::call("01-01-86", "10:00 AM", "00:00:.5") +
           test::call("01-01-86", "11:00 AM", "00:01:00"),
       1, 60, "0:01", "1:00", "2%", 60.5},
      {"one logon: 0 minutes", test::call("01-01-86", "10:00 AM", "00:10:00"), 10, 0, "0:10",
       "0:00", "0%", 600},
      {"the clock ran backwards",
       test::call("01-01-86", "11:40 AM", "00:30:00") +
           test::call("01-01-86", "10:00 AM", "00:00:00"),
       30, -100, "0:30", "2:20", "%-30%", 1800},  // the duration text drops the minus sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json r = json_of(one_log(test::report_of("L", c.log)))["logs"][0];
    EXPECT_EQ(r["utilisation_minutes"], c.utilisation_minutes);
    EXPECT_EQ(r["elapsed_minutes"], c.elapsed_minutes);
    EXPECT_EQ(r["utilisation_text"], c.utilisation_text);
    EXPECT_EQ(r["elapsed_text"], c.elapsed_text);
    EXPECT_EQ(r["utilisation_percent"], c.utilisation_percent);
    EXPECT_DOUBLE_EQ(r["session_seconds"].get<double>(), c.session_seconds);
  }
}

// Each log holds a single call, so its first and last logon are the same line and both must give
// the same three values. The date and time texts are kept as logged even where iso is null.
TEST(JsonReport, LogonsOnTheCalendar) {
  struct Case {
    const char* date;
    const char* time;
    Json iso;
  };
  // Two-digit years turn over between 83 and 86: 83 is read as 2083, 86 as 1986. The year 2000 is
  // a leap year and 2001 is not, so 02-29 is valid in the one and null in the other. 12:00 AM
  // becomes 00:00 and 12:30 PM stays 12:30, while 13:00 PM is no time on a 12-hour clock.
  const Case cases[] = {
      {"01-02-86", "10:00 AM", "1986-01-02T10:00"},
      {"12-31-99", "12:00 AM", "1999-12-31T00:00"},
      {"02-29-00", "12:30 PM", "2000-02-29T12:30"},
      {"07-04-83", "11:59 PM", "2083-07-04T23:59"},
      {"02-29-01", "10:00 AM", nullptr},
      {"13-01-86", "10:00 AM", nullptr},
      {"99-99-99", "10:00 AM", nullptr},
      {"01-02-86", "13:00 PM", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date + std::string(" ") + c.time);
    Json r = json_of(one_log(test::report_of("L", test::call(c.date, c.time))))["logs"][0];
    for (const char* key : {"first_logon", "last_logon"}) {
      EXPECT_EQ(keys_of(r[key]), (std::vector<std::string>{"date", "time", "iso"}));
      EXPECT_EQ(r[key]["date"], c.date);
      EXPECT_EQ(r[key]["time"], c.time);
      EXPECT_EQ(r[key]["iso"], c.iso);
    }
  }

  // No logon line at all: no period, and the figures of an empty period.
  Json empty = json_of(one_log(test::report_of("EMPTY", "")))["logs"][0];
  // An empty log still gives a full report: null for the logons, but 0 and empty arrays, not null,
  // for the sums and lists.
  EXPECT_TRUE(empty["first_logon"].is_null());
  EXPECT_TRUE(empty["last_logon"].is_null());
  EXPECT_EQ(empty["records"], 0);
  EXPECT_EQ(empty["session_seconds"], 0);
  EXPECT_EQ(empty["downloads"], Json::array());
  EXPECT_EQ(empty["notes"], Json::array());
}

// Names and download names holding the bytes a terminal obeys, high bytes, the quotation mark
// and the backslash come back from the JSON as they went in, and the document holds none of
// them raw.
TEST(JsonReport, AnyBytesRoundTrip) {
  // Eleven bytes, counted out because the NUL among them would otherwise end the string early.
  const std::string hostile = std::string("\x1b[2J\x07\x7f\"\\\x00\x0d\x0a", 11);
  const std::string high = "\x80\x9b\xe1\xfe\xff";
  // The first name ends and the second begins with the BEL at index 4, so together they cover all
  // of hostile. The second name holds a NUL, a CR and an LF, none of which may cut it short or
  // split its record; the count of four downloads further down depends on that.
  const std::string log = test::download("A" + hostile.substr(0, 5)) +
                          test::download(hostile.substr(4) + "B") + test::download(high + "\"Q\\") +
                          test::download(std::string("\x01\x1f\x0e\x0f") + high) +
                          test::call("01-02-86", "10:00 AM");
  LogReport from_log = test::report_of(
      "dir/\x1b]0;title\x07 \"quoted\" \\back\\ \x7f é \u0085 \u0080\u009b\u009f", log);
  // 0x80 can only continue a UTF-8 sequence, and here it follows a plain letter, so the name is
  // not valid UTF-8.
  const std::string not_utf8 = "OLD\x80\x9b\xff.ZIP";
  BatchReport report;
  report.logs.push_back(from_log);
  report.logs.push_back(test::report_of(not_utf8, log));
  report.logs.push_back(test::failed_log("gone\x1b[31m", "No such file \x01 or directory"));

  const std::string text = test::rendered([&](ByteSink& sink) { write_json(report, sink); });
  for (const char raw : std::string("\x1b\x07\x7f\x00\x0d\x01\x1f", 7)) {
    EXPECT_EQ(text.find(raw), std::string::npos) << int{raw};
  }
  // The loop above would also pass if the bytes were dropped; these checks show they were written
  // as escapes.
  EXPECT_NE(text.find("\\u001b"), std::string::npos);
  EXPECT_NE(text.find("\\u007f"), std::string::npos);
  EXPECT_NE(text.find("\\u0085"), std::string::npos);
  // The name as written: every C1 control, its first and last included, as \u00XX.
  EXPECT_NE(text.find(R"("name": "dir/\u001b]0;title\u0007 \"quoted\" \\back\\ \u007f é \u0085 )"
                      R"(\u0080\u009b\u009f")"),
            std::string::npos);

  Json json = Json::parse(text);
  // A name that is valid UTF-8 comes back as the same string, with no turn through code page 437.
  EXPECT_EQ(json["logs"][0]["name"], from_log.name);
  // A name that is not UTF-8 is read as code page 437.
  EXPECT_EQ(test::cp437_bytes_of(json["logs"][1]["name"]), not_utf8);
  // In code page 437, 0x80 is U+00C7, 0x9B is U+00A2 and 0xFF is U+00A0.
  EXPECT_EQ(json["logs"][1]["name"], "OLD\u00c7\u00a2\u00a0.ZIP");
  expect_report_of_tally(json["logs"][0], report.logs[0]);
  ASSERT_EQ(json["logs"][0]["downloads"].size(), 4u);
  // Comparing the whole object also refuses any third key in a failed log.
  EXPECT_EQ(json["logs"][2],
            (Json{{"name", "gone\x1b[31m"}, {"error", "No such file \x01 or directory"}}));
  EXPECT_EQ(test::schema_complaint(text), "");
}

// Each of the 256 byte values, in a log's text and in a name that is not UTF-8, comes back from
// a JSON string as itself.
TEST(JsonReport, EveryByteRoundTrips) {
  std::string every_byte;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
  // All 256 bytes in a row are not valid UTF-8, as 0x80 comes straight after 0x7F, so the name
  // function also has to take its code page 437 path.
  for (const auto append : {append_log_text, append_name_text}) {
    std::string literal = "\"";
    // The function appends the contents without the surrounding quotation marks. Byte 0x22 is
    // among them, so it must be escaped or the literal would end there.
    append(literal, every_byte, QuoteMark::escaped);
    literal += "\"";
    const std::string decoded = Json::parse(literal).get<std::string>();
    EXPECT_EQ(test::cp437_bytes_of(decoded), every_byte);
    for (const char c : literal) {
      // Where char is signed, bytes from 0x80 up are negative and would fail the comparison with
      // 0x20.
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << int{byte};
    }
  }
}

// Month 14 in the most recent logon: the interactive program ends with error 4 at step 2700.
// The report still stands, its totals null and the message in its notes, REC= line and all.
TEST(JsonReport, FiguresTheCalendarCannotComputeAreNull) {
  // The control bytes in this caller's name must survive in the REC= note, which repeats this
  // record and not the one with month 14.
  const std::string oldest =
      "A\x1b[2J\x07 on at 01-01-86, 10:00 AM from SOMEWHERE FAR, TX, 1200 BAUD, N,8,1";
  const std::string log =
      test::logon(oldest, "00:10:00") +
      test::logon("B on at 14-02-86, 11:00 AM from SOMEWHERE ELSE, TX, 1200 BAUD, N,8,1",
                  "00:20:00");
  const LogReport month_14 = test::report_of("MONTH14", log);
  ASSERT_FALSE(month_14.totals.has_value());
  ASSERT_EQ(month_14.error_lines.size(), 2u);
  const std::string text =
      test::rendered([&](ByteSink& sink) { write_json(one_log(month_14), sink); });
  Json r = Json::parse(text)["logs"][0];
  for (const char* key : {"utilisation_minutes", "elapsed_minutes", "utilisation_text",
                          "elapsed_text", "utilisation_percent"}) {
    EXPECT_TRUE(r[key].is_null()) << key;
  }
  // Session time is a plain sum, 10 plus 20 minutes, and needs no calendar, so it stays when the
  // totals are null. The iso of each logon is likewise worked out by itself: the bad month empties
  // the last and leaves the first.
  EXPECT_EQ(r["session_seconds"], 1800);
  EXPECT_EQ(r["counters"]["calls_1200_baud"], 2);
  EXPECT_TRUE(r["last_logon"]["iso"].is_null());
  EXPECT_EQ(r["first_logon"]["iso"], "1986-01-01T10:00");
  ASSERT_EQ(r["notes"].size(), 3u);
  EXPECT_EQ(r["notes"][1], "Error  4  occured at line  2700 ");
  EXPECT_EQ(test::cp437_bytes_of(r["notes"][2]), "REC=" + test::logon(oldest, "00:10:00"));
  EXPECT_EQ(test::schema_complaint(text), "");
}

TEST(JsonReport, FailedLogsCombinedAndDates) {
  const LogReport first =
      test::report_of("first", test::download("A.ZIP") + test::download("B.ZIP") +
                                   test::call("03-02-94", "10:00 AM", "00:10:00"));
  const LogReport second = test::report_of(
      "second", test::download("B.ZIP") + test::call("03-01-94", "09:00 PM", "00:05:30"));
  BatchReport report;
  // The dates are set after the logs have been tallied, so here they test how a filter is written
  // out, not how it selects calls.
  report.since = CivilDate{1994, 3, 1};
  report.until = CivilDate{1994, 3, 31};
  report.logs = {first, test::failed_log("missing", "No such file or directory"), second};
  // Computed from the filled list, failed log included, so it has to come after the assignment
  // above.
  report.combined = test::combined_of(report.logs);

  const std::string text = test::rendered([&](ByteSink& sink) { write_json(report, sink); });
  Json json = Json::parse(text);
  EXPECT_EQ(keys_of(json),
            (std::vector<std::string>{"format", "version", "since", "until", "logs", "combined"}));
  EXPECT_EQ(json["since"], "1994-03-01");
  EXPECT_EQ(json["until"], "1994-03-31");
  ASSERT_EQ(json["logs"].size(), 3u);
  EXPECT_EQ(json["logs"][0]["name"], "first");
  EXPECT_EQ(json["logs"][1], (Json{{"name", "missing"}, {"error", "No such file or directory"}}));
  EXPECT_EQ(json["logs"][2]["name"], "second");
  Json combined = json["combined"];
  EXPECT_EQ(combined["name"], "*combined*");
  expect_report_of_tally(combined, *report.combined);
  // Every other counter must be the plain sum of the two logs that were read.
  for (const auto& [key, value] : combined["counters"].items()) {
    if (key == "distinct_files") continue;  // names merge
    EXPECT_EQ(value, json["logs"][0]["counters"][key].get<std::int64_t>() +
                         json["logs"][2]["counters"][key].get<std::int64_t>())
        << key;
  }
  // B.ZIP is in both logs: one distinct name with a count of 2, so two names in all and not three.
  EXPECT_EQ(combined["counters"]["distinct_files"], 2);
  // The log listed first holds the later call, so the combined period has to follow the calendar
  // and not the order of the logs.
  EXPECT_EQ(combined["first_logon"]["iso"], "1994-03-01T21:00");
  EXPECT_EQ(combined["last_logon"]["iso"], "1994-03-02T10:00");
  EXPECT_EQ(combined["downloads"],
            (Json::parse(R"([{"name": "A.ZIP", "count": 1}, {"name": "B.ZIP", "count": 2}])")));
  EXPECT_EQ(test::schema_complaint(text), "");

  // Only the combined report: the logs read are not shown, the one that could not be is.
  report.combined_only = true;
  Json only = json_of(report);
  ASSERT_EQ(only["logs"].size(), 1u);
  EXPECT_EQ(only["logs"][0]["name"], "missing");
  // Hiding the logs must not change the combined figures, so the two renderings are compared
  // whole.
  EXPECT_EQ(only["combined"], json["combined"]);
}

// The validator run by the tests rejects what breaks the schema: each change below must fail it.
TEST(JsonReport, SchemaRejectsBrokenReports) {
  BatchReport report;
  report.logs = {test::report_of("L", test::download("A.ZIP") + test::call("01-02-86", "10:00 AM")),
                 test::failed_log("gone", "No such file or directory")};
  const Json good = json_of(report);
  // The unchanged report has to pass first; otherwise a complaint about a broken one would prove
  // nothing about its change.
  ASSERT_EQ(test::schema_complaint(good.dump()), "");

  struct Break {
    const char* what;
    // A plain function pointer is enough because none of the lambdas below captures anything.
    void (*change)(Json&);
  };
  const Break breaks[] = {
      {"a counter missing", [](Json& j) { j["logs"][0]["counters"].erase("user_calls"); }},
      {"a counter as text", [](Json& j) { j["logs"][0]["counters"]["all_calls"] = "1"; }},
      {"a fractional count", [](Json& j) { j["logs"][0]["counters"]["files_downloaded"] = 1.5; }},
      {"no notes", [](Json& j) { j["logs"][0].erase("notes"); }},
      {"an iso without its time",
       [](Json& j) { j["logs"][0]["first_logon"]["iso"] = "1986-01-02"; }},
      {"another version", [](Json& j) { j["version"] = 2; }},
      {"a failed log without reason", [](Json& j) { j["logs"][1].erase("error"); }},
      {"a download without count", [](Json& j) { j["logs"][0]["downloads"][0].erase("count"); }},
      {"a date filter in another form", [](Json& j) { j["since"] = "03/01/1994"; }},
      {"a combined report of another name",
       [](Json& j) {
         // A copy of a valid log report under another name, so the name is the one thing left to
         // object to.
         j["combined"] = j["logs"][0];
         j["combined"]["name"] = "all";
       }},
  };
  for (const Break& b : breaks) {
    // A fresh copy each time, so that each complaint comes from a single change.
    Json broken = good;
    b.change(broken);
    EXPECT_NE(test::schema_complaint(broken.dump()), "") << b.what;
  }
  // Keys added within version 1 are allowed.
  Json added = good;
  // One unknown key inside a log and one at the top level: the schema has to tolerate additions in
  // both places.
  added["logs"][0]["calls_by_minute"] = Json::array({1, 2});
  added["generator"] = "later";
  EXPECT_EQ(test::schema_complaint(added.dump()), "");
}

}  // namespace
}  // namespace lwt
