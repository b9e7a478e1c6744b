// Arbitrary bytes as a log of a batch run: tallied with or without a date filter, with the
// figures of the calls, and written in every format. The JSON must parse, the text must hold no
// control byte but the line end, and every table of the CSV must read back strictly by RFC 4180
// (every row as many fields as its header, quotation marks balanced, CR LF after every row, no
// other control byte), whatever the log holds. Tallied once more keeping its rows: the same
// counts, the events counted by kind give the counters, and the row tables read back as CSV and
// as JSON Lines (every line one object).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch.hpp"
#include "io/memory_records.hpp"
#include "render/byte_sink.hpp"
#include "render/csv.hpp"
#include "render/json.hpp"
#include "render/jsonl.hpp"
#include "render/text.hpp"

namespace {

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// The rows of a CSV text, each its fields decoded; aborts on anything RFC 4180 does not allow or
// the report never writes: a field is plain (no quotation mark) or quoted whole with any
// quotation mark inside doubled, fields are parted by commas, every row ends with CR LF, and no
// other control byte stands anywhere.
std::vector<std::vector<std::string>> strict_csv_rows(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::size_t at = 0;
  while (at < text.size()) {
    std::vector<std::string>& row = rows.emplace_back();
    for (;;) {
      std::string& field = row.emplace_back();
      if (at < text.size() && text[at] == '"') {
        for (++at;; ++at) {
          if (at == text.size()) std::abort();  // a quotation mark without its end
          if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
              field.push_back('"');
              ++at;
              continue;
            }
            ++at;
            break;
          }
          if (is_control(text[at])) std::abort();
          field.push_back(text[at]);
        }
      } else {
        for (; at < text.size() && text[at] != ',' && text[at] != '\r'; ++at) {
          if (text[at] == '"' || is_control(text[at])) std::abort();
          field.push_back(text[at]);
        }
      }
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (text.substr(at, 2) != "\r\n") std::abort();  // a row not ended by CR LF
      at += 2;
      break;
    }
  }
  if (rows.empty()) std::abort();  // not even the header
  for (const std::vector<std::string>& row : rows) {
    if (row.size() != rows.front().size()) std::abort();
  }
  return rows;
}

std::string csv_of(lwt::CsvTable kind, const lwt::LogReport& report, const lwt::LogReport* whole) {
  lwt::StringSink bytes;
  {
    lwt::CsvReport csv(bytes, kind);
    csv.log(report);
    csv.end(whole);
  }
  return bytes.bytes();
}

std::vector<nlohmann::json> jsonl_of(lwt::CsvTable kind, const lwt::LogReport& report) {
  lwt::StringSink bytes;
  {
    lwt::JsonLinesReport jsonl(bytes, kind);
    jsonl.log(report);
    jsonl.end(nullptr);
  }
  std::vector<nlohmann::json> objects;
  std::string_view text = bytes.bytes();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) std::abort();                // a line without its LF
    objects.push_back(nlohmann::json::parse(text.substr(0, end)));  // throws if malformed
    if (!objects.back().is_object()) std::abort();
    text.remove_prefix(end + 1);
  }
  return objects;
}

// The log tallied keeping every row: its counts are the plain tally's, and its events counted by
// kind are the counters.
void check_rows(const lwt::LogItem& item, lwt::TallySettings settings,
                const lwt::LogReport& plain) {
  settings.rows = lwt::RowTables{true, true, true};
  const lwt::LogReport report = lwt::tally_log(item, settings);
  if (report.failed() != plain.failed()) std::abort();
  if (report.failed()) return;
  const lwt::CallerStatistics& s = report.tally.statistics;
  const lwt::CallerStatistics& t = plain.tally.statistics;
  if (s.files_downloaded != t.files_downloaded || s.downloads_xmodem != t.downloads_xmodem ||
      s.password_failures != t.password_failures || s.logons_denied != t.logons_denied ||
      s.session_tenths != t.session_tenths ||
      report.tally.calls.user_calls != plain.tally.calls.user_calls) {
    std::abort();
  }
  const lwt::LogRows& rows = *report.rows;
  std::int64_t downloads = 0;
  std::int64_t denied = 0;
  std::int64_t sysop = 0;
  std::int64_t records = 0;
  std::int64_t before = 0;
  for (const lwt::EventRow& event : rows.events) {
    if (event.record <= before) std::abort();  // in file order
    before = event.record;
    downloads += event.kind == lwt::LineKind::files_downloaded ? 1 : 0;
    denied += event.kind == lwt::LineKind::logon_denied ? 1 : 0;
    sysop += event.kind == lwt::LineKind::sysop_session ? 1 : 0;
    const bool pair = event.kind == lwt::LineKind::logon ||
                      event.kind == lwt::LineKind::logon_denied ||
                      event.kind == lwt::LineKind::sysop_session;
    records += pair ? 2 : 1;
  }
  if (downloads != s.files_downloaded || denied != s.logons_denied || sysop != s.sysop_sessions)
    std::abort();
  if (!settings.dates.limits() && !report.tally.cut_at_front && records != report.tally.records)
    std::abort();
  if (static_cast<std::int64_t>(rows.calls.size()) !=
      report.tally.calls.user_calls + report.tally.calls.sysop_calls) {
    std::abort();
  }
  for (const lwt::CsvTable kind :
       {lwt::CsvTable::calls, lwt::CsvTable::transfers, lwt::CsvTable::events}) {
    const auto csv_rows = strict_csv_rows(csv_of(kind, report, nullptr));
    const std::vector<nlohmann::json> objects = jsonl_of(kind, report);
    if (csv_rows.size() != objects.size() + 1) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the dates: none, or a range of days around 1986.
  lwt::TallySettings settings;
  if ((data[0] & 1) != 0)
    settings.dates.since = lwt::CivilDate{1985 + data[0] % 4, 1 + data[1] % 12, 1};
  if ((data[0] & 2) != 0) settings.dates.until = lwt::CivilDate{1986 + data[1] % 20, 12, 31};
  const std::string log(reinterpret_cast<const char*>(data + 2), size - 2);

  lwt::LogItem item;
  item.name = "fuzz\x1b[2J!log";
  item.size = log.size();
  item.open = [&log] { return std::make_unique<lwt::MemoryRecords>(std::string_view(log)); };
  const lwt::LogReport report = lwt::tally_log(item, settings);

  lwt::CombinedReport combined;
  combined.add(report);
  combined.add(report);
  const lwt::LogReport whole = combined.finish();

  lwt::StringSink json_bytes;
  {
    lwt::JsonReport json(json_bytes, settings.dates.since, settings.dates.until);
    json.log(report);
    json.end(&whole);
  }
  const nlohmann::json parsed = nlohmann::json::parse(json_bytes.bytes());  // throws if malformed
  if (!report.failed() && parsed["logs"][0]["counters"]["files_downloaded"].get<std::int64_t>() !=
                              report.tally.statistics.files_downloaded) {
    std::abort();
  }

  lwt::StringSink text_bytes;
  {
    lwt::TextReport text(text_bytes, settings.dates.since, settings.dates.until);
    text.log(report);
    text.end(&whole);
  }
  for (const char c : text_bytes.bytes()) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) std::abort();
  }

  // The rows of a log that could not be read are left out.
  const std::size_t logs = report.failed() ? 1 : 2;
  for (const lwt::CsvTable kind :
       {lwt::CsvTable::summary, lwt::CsvTable::downloads, lwt::CsvTable::hours,
        lwt::CsvTable::weekdays, lwt::CsvTable::days, lwt::CsvTable::speeds, lwt::CsvTable::callers,
        lwt::CsvTable::cities, lwt::CsvTable::files}) {
    const auto rows = strict_csv_rows(csv_of(kind, report, &whole));
    if (kind == lwt::CsvTable::summary && rows.size() != 1 + logs) std::abort();
    if (kind == lwt::CsvTable::hours && rows.size() != 1 + 24 * logs) std::abort();
    if (kind == lwt::CsvTable::downloads) {
      // Every downloaded file of the log, then of the combined report, with its count.
      std::vector<const lwt::DownloadTable*> tables;
      if (!report.failed()) tables.push_back(&report.tally.downloads);
      tables.push_back(&whole.tally.downloads);
      std::size_t row = 1;
      for (const lwt::DownloadTable* table : tables) {
        for (int slot = 1; slot <= table->distinct_files; ++slot, ++row) {
          if (row >= rows.size() ||
              rows[row][2] !=
                  std::to_string(table->download_counts[static_cast<std::size_t>(slot)])) {
            std::abort();
          }
        }
      }
      if (row != rows.size()) std::abort();
    }
  }
  check_rows(item, settings, report);
  return 0;
}
