// The CSV report read back by Python's csv module (RFC 4180, strict): its rows are those of the
// JSON report of the same logs, column by column, with texts quoted where they need it, CR LF
// after every row and no control byte.

#include "render/csv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "render/json.hpp"
#include "tests/render/render_fixture.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::Json;
using Rows = std::vector<std::vector<std::string>>;

Rows rows_of(const std::string& csv) {
  const test::PythonResult read = test::check_output("csv", csv);
  EXPECT_EQ(read.status, 0) << read.output;
  if (read.status != 0) return {};
  return Json::parse(read.output).get<Rows>();
}

// What a JSON value is in a CSV field: a number or a text as it stands, null as nothing.
std::string field_of(const Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// The text of a JSON string as the format writes it: the backslash as \\, the control
// characters (U+0000 to U+001F, U+007F to U+009F) as \u00xx, the quotation mark as itself.
std::string csv_text(const Json& string) {
  const std::string decoded = string.get<std::string>();
  std::string text;
  for (std::size_t at = 0; at < decoded.size(); ++at) {
    const auto byte = static_cast<unsigned char>(decoded[at]);
    unsigned control = 0x100;
    if (byte < 0x20 || byte == 0x7F) control = byte;
    if (byte == 0xC2 && at + 1 < decoded.size() &&
        static_cast<unsigned char>(decoded[at + 1]) <= 0x9F) {
      control = static_cast<unsigned char>(decoded[++at]);
    }
    if (control < 0x100) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", control);
      text += escape;
    } else if (byte == '\\') {
      text += "\\\\";
    } else {
      text.push_back(static_cast<char>(byte));
    }
  }
  return text;
}

// A field read back as the JSON string it stands for.
std::string decoded_field(const std::string& field) {
  std::string literal = "\"";
  for (const char c : field) {
    if (c == '"') literal.push_back('\\');
    literal.push_back(c);
  }
  return Json::parse(literal + "\"").get<std::string>();
}

// Every row ends with CR LF, and no other byte below 0x20 (nor 0x7F) stands in the output.
void expect_plain_rows(const std::string& csv) {
  ASSERT_GE(csv.size(), 2u);
  EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
  for (std::size_t at = 0; at < csv.size(); ++at) {
    const auto byte = static_cast<unsigned char>(csv[at]);
    if (byte == '\r') {
      EXPECT_EQ(csv[at + 1], '\n') << at;
    } else if (byte == '\n') {
      EXPECT_EQ(csv[at - 1], '\r') << at;
    } else {
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int{byte} << " at " << at;
    }
  }
  EXPECT_NE(csv.substr(0, 3), "\xef\xbb\xbf");
}

BatchReport several_logs() {
  tools::GeneratorOptions options;
  options.seed = 21;
  options.records = 4000;
  options.distinct_files = 80;
  options.random_bytes = true;
  BatchReport report;
  report.logs.push_back(test::report_of("archive.zip!CALLERS, \"the old one\"",
                                        tools::generate_callers(options).bytes));
  report.logs.push_back(test::failed_log("missing", "No such file or directory"));
  options.seed = 22;
  options.random_bytes = false;
  report.logs.push_back(test::report_of("a\\b\x1b[0m\tc,d\u0080\u009b\u009f",
                                        tools::generate_callers(options).bytes));
  // Download names with a quotation mark and no comma: quoted all the same.
  const std::string month_14 =
      test::call("01-01-86", "10:00 AM") +
      test::logon("B on at 14-02-86, 11:00 AM from SOMEWHERE ELSE, TX, 1200 BAUD, N,8,1") +
      test::download("\"Q.ZIP") + test::download("R\"S.ZIP");
  report.logs.push_back(test::report_of("MONTH14", month_14));
  report.combined = test::combined_of(report.logs);
  return report;
}

TEST(CsvReport, SummaryRowsAreTheJsonReportsFigures) {
  const BatchReport report = several_logs();
  const std::string csv =
      test::rendered([&](ByteSink& sink) { write_csv(report, CsvTable::summary, sink); });
  expect_plain_rows(csv);
  Json json = Json::parse(test::rendered([&](ByteSink& sink) { write_json(report, sink); }));

  const Rows rows = rows_of(csv);
  // The header, the three logs read and the combined report; the failed log is left out.
  ASSERT_EQ(rows.size(), 5u);
  std::vector<std::string> header = {"name", "records", "tail_bytes", "first_logon", "last_logon"};
  for (const auto& [key, value] : json["logs"][0]["counters"].items()) header.push_back(key);
  for (const char* key : {"session_seconds", "utilisation_minutes", "elapsed_minutes"}) {
    header.push_back(key);
  }
  EXPECT_EQ(rows[0], header);

  std::vector<Json> reports = {json["logs"][0], json["logs"][2], json["logs"][3], json["combined"]};
  for (std::size_t r = 0; r < reports.size(); ++r) {
    Json& expected = reports[r];
    const std::vector<std::string>& row = rows[r + 1];
    ASSERT_EQ(row.size(), header.size()) << r;
    for (std::size_t column = 0; column < header.size(); ++column) {
      const std::string& key = header[column];
      Json value;
      if (key == "first_logon" || key == "last_logon") {
        value = expected[key].is_null() ? Json() : expected[key]["iso"];
      } else if (expected["counters"].contains(key)) {
        value = expected["counters"][key];
      } else {
        value = expected[key];
      }
      // Texts are the JSON strings' texts: the control bytes as the six characters \u00XX.
      const std::string text = value.is_string() ? csv_text(value) : field_of(value);
      EXPECT_EQ(row[column], text) << "row " << r + 1 << ", " << key;
    }
  }
  // Hand-checked: the quoted name, the escaped one and the null figures of month 14.
  EXPECT_EQ(rows[1][0], "archive.zip!CALLERS, \"the old one\"");
  EXPECT_NE(csv.find("\"archive.zip!CALLERS, \"\"the old one\"\"\","), std::string::npos);
  EXPECT_EQ(rows[2][0], "a\\\\b\\u001b[0m\\u0009c,d\\u0080\\u009b\\u009f");
  EXPECT_EQ(rows[3][4], "");
  EXPECT_EQ(rows[3].back(), "");
  EXPECT_EQ(rows[3][rows[3].size() - 2], "");
  EXPECT_EQ(rows[4][0], "*combined*");
}

TEST(CsvReport, DownloadRowsFollowTheReportsOrder) {
  BatchReport report = several_logs();
  const std::string csv =
      test::rendered([&](ByteSink& sink) { write_csv(report, CsvTable::downloads, sink); });
  expect_plain_rows(csv);
  const Rows rows = rows_of(csv);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"log", "name", "count"}));

  Json json = Json::parse(test::rendered([&](ByteSink& sink) { write_json(report, sink); }));
  Rows expected;
  for (Json log : {json["logs"][0], json["logs"][2], json["logs"][3], json["combined"]}) {
    for (const Json& entry : log["downloads"]) {
      expected.push_back({csv_text(log["name"]), csv_text(entry["name"]), entry["count"].dump()});
    }
  }
  // The names read back from the CSV are the bytes of the log.
  std::size_t row = 1;
  for (const LogReport* log :
       {&report.logs[0], &report.logs[2], &report.logs[3], &*report.combined}) {
    const DownloadTable& table = log->tally.downloads;
    for (int slot = 1; slot <= table.distinct_files && row < rows.size(); ++slot, ++row) {
      EXPECT_EQ(test::cp437_bytes_of(decoded_field(rows[row][1])), table.download_names[slot])
          << row;
    }
  }
  ASSERT_EQ(rows.size(), expected.size() + 1);
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(rows[r + 1], expected[r]) << r;
  // Hand-checked: a quotation mark alone makes a field quoted, the mark doubled.
  EXPECT_NE(csv.find("\r\nMONTH14,\"\"\"Q.ZIP\",1\r\n"), std::string::npos);
  EXPECT_NE(csv.find("\r\nMONTH14,\"R\"\"S.ZIP\",1\r\n"), std::string::npos);

  // Only the combined report: its rows alone.
  report.combined_only = true;
  const Rows only = rows_of(
      test::rendered([&](ByteSink& sink) { write_csv(report, CsvTable::downloads, sink); }));
  ASSERT_EQ(only.size(),
            static_cast<std::size_t>(report.combined->tally.downloads.distinct_files) + 1);
  for (std::size_t r = 1; r < only.size(); ++r) EXPECT_EQ(only[r][0], "*combined*");
}

// The tables of the figures of the calls: one row per log and bucket, the log's name first, in
// the order of the JSON report's lists and with their values, under a header named like its keys.
TEST(CsvReport, CallTablesAreTheJsonReportsFigures) {
  tools::GeneratorOptions options;
  options.seed = 23;
  options.records = 5000;
  options.distinct_files = 80;
  options.random_bytes = true;  // control bytes in cities and names
  BatchReport report;
  report.logs.push_back(
      test::batch_report_of("first, \"quoted\"", tools::generate_callers(options).bytes));
  report.logs.push_back(test::failed_log("missing", "No such file or directory"));
  options.seed = 24;
  options.random_bytes = false;
  report.logs.push_back(test::batch_report_of("second", tools::generate_callers(options).bytes));
  report.combined = test::batch_combined_of(report.logs);

  struct Table {
    CsvTable rows;
    std::vector<std::string> header;
    // The rows of one JSON report, without the log's name.
    Rows (*expected)(const Json& r);
  };
  const Table tables[] = {
      {CsvTable::hours,
       {"log", "hour", "calls"},
       [](const Json& r) {
         Rows rows;
         for (std::size_t hour = 0; hour < 24; ++hour) {
           rows.push_back({std::to_string(hour), r["calls_by_hour"][hour].dump()});
         }
         return rows;
       }},
      {CsvTable::weekdays,
       {"log", "weekday", "calls"},
       [](const Json& r) {
         const char* names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                "Friday", "Saturday", "Sunday"};
         Rows rows;
         for (std::size_t day = 0; day < 7; ++day) {
           rows.push_back({names[day], r["calls_by_weekday"][day].dump()});
         }
         return rows;
       }},
      {CsvTable::days,
       {"log", "date", "calls", "connect_seconds", "downloads", "uploads"},
       [](const Json& r) {
         Rows rows;
         for (const Json& day : r["days"]) {
           rows.push_back({day["date"], day["calls"].dump(), day["connect_seconds"].dump(),
                           day["downloads"].dump(), day["uploads"].dump()});
         }
         return rows;
       }},
      {CsvTable::speeds,
       {"log", "speed", "calls"},
       [](const Json& r) {
         Rows rows;
         for (const auto& [speed, count] : r["speeds"].items())
           rows.push_back({speed, count.dump()});
         return rows;
       }},
      {CsvTable::callers,
       {"log", "name", "calls", "connect_seconds", "downloads", "uploads", "first_call",
        "last_call"},
       [](const Json& r) {
         Rows rows;
         for (const Json& c : r["top_callers"]) {
           rows.push_back({csv_text(c["name"]), c["calls"].dump(), c["connect_seconds"].dump(),
                           c["downloads"].dump(), c["uploads"].dump(), field_of(c["first_call"]),
                           field_of(c["last_call"])});
         }
         return rows;
       }},
      {CsvTable::cities,
       {"log", "name", "calls"},
       [](const Json& r) {
         Rows rows;
         for (const Json& c : r["top_cities"])
           rows.push_back({csv_text(c["name"]), c["calls"].dump()});
         return rows;
       }},
      {CsvTable::files,
       {"log", "name", "count"},
       [](const Json& r) {
         Rows rows;
         for (const Json& c : r["top_files"])
           rows.push_back({csv_text(c["name"]), c["count"].dump()});
         return rows;
       }},
  };
  for (const call_tables::Settings settings :
       {call_tables::Settings{.top = 5, .by_month = false},
        call_tables::Settings{.top = 0, .by_month = false}}) {
    report.tables = settings;
    const Json json =
        Json::parse(test::rendered([&](ByteSink& sink) { write_json(report, sink); }));
    for (const Table& table : tables) {
      SCOPED_TRACE(table.header[1] + " top " + std::to_string(settings.top));
      const std::string csv =
          test::rendered([&](ByteSink& sink) { write_csv(report, table.rows, sink); });
      expect_plain_rows(csv);
      const Rows rows = rows_of(csv);
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows[0], table.header);
      Rows expected;
      for (const Json& r : {json["logs"][0], json["logs"][2], json["combined"]}) {
        for (std::vector<std::string> row : table.expected(r)) {
          row.insert(row.begin(), csv_text(r["name"]));
          expected.push_back(row);
        }
      }
      ASSERT_EQ(rows.size(), expected.size() + 1);
      for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(rows[r + 1], expected[r]) << r;
    }
  }
  // The lists are cut alike: five callers, cities and files of each log with --top 5.
  report.tables = {.top = 5, .by_month = true};
  const Rows callers =
      rows_of(test::rendered([&](ByteSink& sink) { write_csv(report, CsvTable::callers, sink); }));
  EXPECT_EQ(callers.size(), 1u + 3 * 5);
  EXPECT_EQ(callers[1][0], "first, \"quoted\"");
  EXPECT_EQ(callers.back()[0], "*combined*");
  // By month: the month in the second column.
  const Rows months =
      rows_of(test::rendered([&](ByteSink& sink) { write_csv(report, CsvTable::days, sink); }));
  ASSERT_GT(months.size(), 1u);
  EXPECT_EQ(months[0], (std::vector<std::string>{"log", "month", "calls", "connect_seconds",
                                                 "downloads", "uploads"}));
  EXPECT_EQ(months[1][1].size(), 7u) << months[1][1];
}

// A spreadsheet opening the CSV takes a field beginning with = + - @ (or a tab or a carriage
// return before one) for a formula: such a text, from a log or a name, gets a leading ' and stays
// text; other texts and the numbers are written as they are, and so is the name - of standard
// input.
TEST(CsvReport, TextsASpreadsheetWouldTakeForFormulasStayText) {
  struct Case {
    std::string text;   // the log's name, the caller's name and city
    std::string field;  // as read back from the CSV
    std::string file;   // a file name (no "=" nor blank in it)
    std::string file_field;
  };
  const Case cases[] = {
      {"=HYPERLINK(\"http://x.invalid\",\"see\")", "'=HYPERLINK(\"http://x.invalid\",\"see\")",
       "@EVIL.EXE", "'@EVIL.EXE"},
      {"@SUM(A1)", "'@SUM(A1)", "+SUM.ZIP", "'+SUM.ZIP"},
      {"+1+2", "'+1+2", "-1+2.ZIP", "'-1+2.ZIP"},
      {"-2+3", "'-2+3", "\tTAB.ZIP", "'\\u0009TAB.ZIP"},
      {"\t=1", "'\\u0009=1", "\rCR.ZIP", "'\\u000dCR.ZIP"},
      {"\r=1", "'\\u000d=1", "PLAIN.ZIP", "PLAIN.ZIP"},
      {"PLAIN=1", "PLAIN=1", "'Q.ZIP", "'Q.ZIP"},
      {"'=1", "'=1", "A-B.ZIP", "A-B.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string log =
        test::download(c.file) + test::logon(c.text + " on at 01-02-86, 10:00 AM from " + c.text +
                                             ", TX, 1200 BAUD, N,8,1 and the rest of the line");
    BatchReport report;
    report.logs.push_back(test::batch_report_of(c.text, log));
    report.logs.push_back(test::batch_report_of("-", log));
    struct Table {
      CsvTable rows;
      std::size_t column;  // of the text from the log
      std::string field;
    };
    for (const Table& table :
         {Table{CsvTable::summary, 0, c.field}, Table{CsvTable::downloads, 1, c.file_field},
          Table{CsvTable::callers, 1, c.field}, Table{CsvTable::cities, 1, c.field + ", TX"},
          Table{CsvTable::files, 1, c.file_field}, Table{CsvTable::hours, 0, c.field}}) {
      const Rows rows =
          rows_of(test::rendered([&](ByteSink& sink) { write_csv(report, table.rows, sink); }));
      ASSERT_GE(rows.size(), 3u);
      const std::vector<std::string>& first = rows[1];
      const std::vector<std::string>& from_stdin = rows.back();
      EXPECT_EQ(first[0], c.field) << rows[0][0];
      EXPECT_EQ(from_stdin[0], "-");
      EXPECT_EQ(first[table.column], table.field) << rows[0][table.column];
      EXPECT_EQ(from_stdin[table.column], table.column == 0 ? "-" : table.field);
      // The figures beside them are numbers as ever.
      if (table.rows == CsvTable::summary) {
        EXPECT_EQ(first[1], "3");
      } else if (table.rows == CsvTable::callers) {
        EXPECT_EQ(first[2], "1");
      }
    }
  }
}

// No log read at all: the header row alone.
TEST(CsvReport, NoLogReadGivesTheHeaderAlone) {
  BatchReport report;
  report.logs.push_back(test::failed_log("missing", "No such file or directory"));
  for (const CsvTable table : {CsvTable::summary, CsvTable::downloads}) {
    const std::string csv = test::rendered([&](ByteSink& sink) { write_csv(report, table, sink); });
    EXPECT_EQ(rows_of(csv).size(), 1u);
    EXPECT_EQ(csv.find("missing"), std::string::npos);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1);
  }
}

}  // namespace
}  // namespace lwt
