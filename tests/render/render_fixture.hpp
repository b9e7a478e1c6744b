#pragma once
// Logs made by hand and by the generator, tallied as a batch run tallies them, and the outputs of
// the renderers read back with independent readers: nlohmann/json for JSON, and /usr/bin/python3
// (its csv module, jsonschema and unicodedata) through tests/render/check_output.py.

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.hpp"
#include "base/error.hpp"
#include "base/number_format.hpp"
#include "batch/batch.hpp"
#include "render/byte_sink.hpp"
#include "render/report.hpp"
#include "support/memory_source.hpp"
#include "support/temp_dir.hpp"
#include "tally/download_order.hpp"
#include "tally/scan_records.hpp"
#include "tally/totals.hpp"

namespace lwt::test {

using Json = nlohmann::ordered_json;

inline std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// One activity record.
inline std::string activity(const std::string& text) {
  return padded(text, 64);
}

// A download line: five blanks, the drive at positions 6 and 7, the name from position 8.
inline std::string download(const std::string& name, char protocol = 'X') {
  return activity("     C:" + name + " Downloaded at 10:00 PM using " + protocol);
}

// One logon line as its two records, the call's duration at positions 121 to 128. The text runs
// into the second record, as the board's lines do.
inline std::string logon(const std::string& text, const std::string& duration = "00:10:00") {
  EXPECT_GT(text.size(), 66u) << text;
  return padded(text, 120) + duration;
}

// A caller's logon line on a date and at a time.
inline std::string call(const std::string& date, const std::string& time,
                        const std::string& duration = "00:10:00") {
  return logon("JOHN SMITH on at " + date + ", " + time +
                   " from FAIRFAX, VA, 1200 BAUD, N,8,1 and the rest of the line",
               duration);
}

// The report's totals, or, where the calendar cannot compute them, the message the interactive
// program ends with (as its error report words it), as a batch run gives them.
inline void add_totals(LogReport& report, Trace& trace) {
  try {
    report.totals = compute_totals(report.tally.statistics, trace);
  } catch (const ProgramError& error) {
    report.error_lines.push_back("Error " + number_text(static_cast<float>(error.number())) +
                                 "  occured at line " +
                                 number_text(static_cast<float>(step_number(trace.step))) + " ");
    report.error_lines.push_back("REC=" + trace.current_line);
  }
}

// A log's report as a batch run makes it: the whole log scanned from memory with no limit to the
// download table, the table sorted, the totals added.
inline LogReport report_of(std::string name, const std::string& log) {
  LogReport report;
  report.name = std::move(name);
  StringRecords source(log);
  Trace trace;
  NoProgress none;
  report.tally.downloads.limit = no_download_limit;
  scan_records(source, trace, none, report.tally);
  sort_download_table(report.tally.downloads);
  add_totals(report, trace);
  return report;
}

// A log's report as a batch run makes it, the figures of the calls and the date filter
// included: the batch runner's own tally of the log, held in memory.
inline LogReport batch_report_of(const std::string& name, const std::string& log,
                                 const DateRange& dates = {}) {
  LogItem item;
  item.name = name;
  item.size = log.size();
  item.open = [log]() -> std::unique_ptr<RecordSource> {
    return std::make_unique<StringRecords>(log);
  };
  TallySettings settings;
  settings.dates = dates;
  return tally_log(item, settings);
}

// The combined report of the logs read, by the batch runner's own combination.
inline LogReport batch_combined_of(const std::vector<LogReport>& logs) {
  CombinedReport combined;
  for (const LogReport& log : logs) combined.add(log);
  return combined.finish();
}

inline LogReport failed_log(std::string name, std::string reason) {
  LogReport report;
  report.name = std::move(name);
  report.failure = std::move(reason);
  return report;
}

// The combined report of the logs read, as --combined makes it.
inline LogReport combined_of(const std::vector<LogReport>& logs) {
  LogReport combined;
  combined.name = "*combined*";
  combined.tally.downloads.limit = no_download_limit;
  for (const LogReport& log : logs) {
    if (!log.failed()) combined.tally += log.tally;
  }
  sort_download_table(combined.tally.downloads);
  Trace trace;
  add_totals(combined, trace);
  return combined;
}

template <typename Write>
std::string rendered(Write write) {
  StringSink sink;
  write(sink);
  return sink.bytes();
}

// The code page 437 bytes a decoded text stands for: U+0000 to U+007F are the bytes themselves,
// every other character the byte whose glyph it is. Fails the test for a character of none.
inline std::string cp437_bytes_of(const std::string& utf8) {
  std::string bytes;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = length == 1   ? lead
                  : length == 2 ? lead & 0x1F
                  : length == 3 ? lead & 0x0F
                                : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[at + i]) & 0x3F);
    }
    at += length;
    if (cp < 0x80) {
      bytes.push_back(static_cast<char>(cp));
      continue;
    }
    const int byte = cp437_byte(cp);
    EXPECT_GE(byte, 0x80) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
    bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

struct PythonResult {
  int status = -1;
  std::string output;
};

// tests/render/check_output.py with /usr/bin/python3 (Debian's, which has jsonschema).
inline PythonResult check_output(const std::string& command, const std::string& bytes,
                                 const std::string& extra_argument = "") {
  TempDir dir;
  dir.write("output", bytes);
  std::string line =
      "/usr/bin/python3 '" LWT_SOURCE_DIR "/tests/render/check_output.py' " + command + " ";
  if (!extra_argument.empty()) line += "'" + extra_argument + "' ";
  line += "'" + (dir.path() / "output").string() + "'";
  PythonResult result;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline const std::string schema_path = LWT_SOURCE_DIR "/doc/report.schema.json";

// "" when the JSON document holds to doc/report.schema.json, else the validator's complaint.
inline std::string schema_complaint(const std::string& json) {
  const PythonResult result = check_output("schema", json, schema_path);
  if (result.status == 0) return "";
  return "status " + std::to_string(result.status) + ": " + result.output;
}

inline Json read_schema() {
  std::ifstream in(schema_path);
  return Json::parse(in);
}

}  // namespace lwt::test
