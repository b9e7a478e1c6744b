// The row tables (calls, transfers, events) and JSON Lines: every table written as JSON Lines
// read back line by line with nlohmann/json and as CSV with Python's csv module: the same
// columns, the same rows, each field the CSV form of its JSON value (a truth value 1 or 0, a null
// empty, a text that looks like a formula with CSV's leading '); an event's text is the bytes
// of its line in the log.

#include "render/jsonl.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/csv.hpp"
#include "tests/render/render_fixture.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::Json;

LogReport report_with_rows(const std::string& name, const std::string& log) {
  LogItem item;
  item.name = name;
  item.size = log.size();
  item.open = [log]() -> std::unique_ptr<RecordSource> {
    return std::make_unique<test::StringRecords>(log);
  };
  TallySettings settings;
  settings.rows = RowTables{true, true, true};
  return tally_log(item, settings);
}

// A log with what a field can hold: a name that looks like a formula, ESC in a city, a control
// byte in a file name, a line without a keyword, an empty record, a denied logon, no speed.
const std::string hand_log =
    test::download("ORPHAN.ZIP") +
    test::logon(
        "=HYPERLINK(\"x\") on at 01-02-86, 12:30 PM from \x1b[31mRED, VA, 2400 BAUD, N,8,1") +
    test::download("A\x01Z.ZIP", 'A') + test::activity("   Read messages, \"all\" of them") +
    std::string(64, '\0') +
    test::logon("PAT KING on at 01-02-86, 11:00 PM***** LOGON DENIED *****, 1200 BAUD, N,8,1") +
    test::activity("   Password Attempt Failed: @SUM(A1)") +
    test::logon("SYSOP on at 01-03-86,  1:00 AM from REMOTE, but no speed and the rest",
                "00:00:.5");

BatchReport row_report() {
  BatchReport report;
  report.logs.push_back(report_with_rows("HAND", hand_log));
  report.logs.push_back(test::failed_log("missing", "No such file or directory"));
  tools::GeneratorOptions options;
  options.seed = 5;
  options.records = 1500;
  options.random_bytes = true;
  report.logs.push_back(report_with_rows("gen,erated", tools::generate_callers(options).bytes));
  report.combined = test::batch_combined_of(report.logs);
  return report;
}

std::string written(const BatchReport& report, CsvTable table, bool jsonl) {
  return test::rendered([&](ByteSink& sink) {
    if (jsonl) {
      JsonLinesReport renderer(sink, table, report.tables);
      render_report(report, renderer);
    } else {
      CsvReport renderer(sink, table, report.tables);
      render_report(report, renderer);
    }
  });
}

std::vector<Json> objects_of(const std::string& jsonl) {
  std::vector<Json> objects;
  EXPECT_NE(jsonl.substr(0, 3), "\xef\xbb\xbf");
  std::size_t at = 0;
  while (at < jsonl.size()) {
    const std::size_t end = jsonl.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "the last line has no LF";
    if (end == std::string::npos) break;
    const std::string line = jsonl.substr(at, end - at);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    objects.push_back(Json::parse(line));
    EXPECT_TRUE(objects.back().is_object()) << line;
    at = end + 1;
  }
  return objects;
}

std::vector<std::string> lines_of(const std::string& jsonl) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = jsonl.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(jsonl.substr(at, end - at));
  }
  return lines;
}

// A JSON value as its CSV field.
std::string csv_field(const Json& value) {
  if (value.is_null()) return "";
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (!value.is_string()) return value.dump();
  const std::string text = value.get<std::string>();
  std::string field =
      !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos
          ? "'"
          : "";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      field += escape;
    } else if (byte == '\\') {
      field += "\\\\";
    } else {
      field.push_back(text[at]);
    }
  }
  return field;
}

TEST(JsonLinesReport, EveryTableIsItsCsvTableAsObjects) {
  const BatchReport report = row_report();
  for (const CsvTable table :
       {CsvTable::summary, CsvTable::downloads, CsvTable::callers, CsvTable::days, CsvTable::calls,
        CsvTable::transfers, CsvTable::events}) {
    SCOPED_TRACE(std::string(table_name(table)));
    const std::vector<Json> objects = objects_of(written(report, table, true));
    const test::PythonResult read = test::check_output("csv", written(report, table, false));
    ASSERT_EQ(read.status, 0) << read.output;
    const auto rows = Json::parse(read.output).get<std::vector<std::vector<std::string>>>();
    ASSERT_EQ(rows.size(), objects.size() + 1);
    ASSERT_GT(objects.size(), 1u);
    for (std::size_t k = 0; k < objects.size(); ++k) {
      std::vector<std::string> keys;
      std::vector<std::string> fields;
      for (const auto& [key, value] : objects[k].items()) {
        keys.push_back(key);
        fields.push_back(csv_field(value));
      }
      EXPECT_EQ(keys, rows[0]);
      EXPECT_EQ(fields, rows[k + 1]) << objects[k].dump();
    }
  }
}

TEST(JsonLinesReport, TheRowsOfALogCheckedByHand) {
  const BatchReport report = row_report();
  // As they stand in the output: keys in the columns' order, numbers as numbers.
  const std::vector<std::string> calls = lines_of(written(report, CsvTable::calls, true));
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0],
            R"j({"log":"HAND","record":2,"date":"1986-01-02","time":"12:30","sysop":false,)j"
            R"j("name":"=HYPERLINK(\"x\")","city":"\u001b[31mRED, VA","speed":2400,)j"
            R"j("connect_seconds":600,"downloads":1,"uploads":0})j");
  EXPECT_EQ(calls[1],
            R"j({"log":"HAND","record":10,"date":"1986-01-03","time":"01:00","sysop":true,)j"
            R"j("name":"SYSOP","city":"REMOTE, but no speed and the rest","speed":null,)j"
            R"j("connect_seconds":0.5,"downloads":0,"uploads":0})j");
  const std::vector<std::string> transfers = lines_of(written(report, CsvTable::transfers, true));
  ASSERT_GE(transfers.size(), 2u);
  EXPECT_EQ(transfers[0], R"j({"log":"HAND","record":1,"call_record":null,"direction":"download",)j"
                          R"j("file":"ORPHAN.ZIP","protocol":"xmodem"})j");
  EXPECT_EQ(transfers[1], R"j({"log":"HAND","record":4,"call_record":2,"direction":"download",)j"
                          R"j("file":"A\u0001Z.ZIP","protocol":"ascii"})j");

  // The events: every line once, its bytes as the log holds them.
  const std::vector<Json> events = objects_of(written(report, CsvTable::events, true));
  std::vector<std::string> kinds;
  std::int64_t next_record = 1;
  for (const Json& event : events) {
    if (event["log"] != "HAND") break;
    const std::int64_t record = event["record"].get<std::int64_t>();
    EXPECT_EQ(record, next_record);
    kinds.push_back(event["kind"].get<std::string>() + "@" + event["call_record"].dump());
    const std::size_t length = event["kind"] == "logon" || event["kind"] == "logon_denied" ||
                                       event["kind"] == "sysop_session"
                                   ? 128
                                   : 64;
    next_record = record + static_cast<std::int64_t>(length / 64);
    if (event["kind"] == "empty") {
      EXPECT_TRUE(event["text"].is_null());
      continue;
    }
    EXPECT_EQ(test::cp437_bytes_of(event["text"].get<std::string>()),
              hand_log.substr(static_cast<std::size_t>(record - 1) * 64, length));
  }
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"files_downloaded@null", "logon@2", "files_downloaded@2",
                                      "other@2", "empty@2", "logon_denied@null",
                                      "password_failures@null", "sysop_session@10"}));
}

}  // namespace
}  // namespace lwt
