// The batch formats of one 32767-record log (the generator's realistic mix, with control and high
// bytes in names and cities, about 2,000 different file names as a batch report keeps them all),
// and of 100 such logs in one report, written to memory: the JSON report by the program's own
// streaming writer and, for the choice between the two, the same document built with
// nlohmann/json and dumped indented and compact; the text and the CSV reports beside them; the scan
// of the log for scale.
//
// The nlohmann document holds the same keys and values; its strings are the log bytes decoded as
// code page 437 with the control bytes as the characters U+0000 to U+001F and U+007F, which the
// library escapes itself (U+007F it writes raw: the program's format wants \u007f there).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "bench/generated_logs.hpp"
#include "render/byte_sink.hpp"
#include "render/csv.hpp"
#include "render/escape.hpp"
#include "render/figures.hpp"
#include "render/json.hpp"
#include "render/notes.hpp"
#include "render/text.hpp"
#include "tally/download_order.hpp"
#include "tally/scan_records.hpp"
#include "tally/totals.hpp"
#include "tests/support/memory_source.hpp"

namespace {

using Json = nlohmann::ordered_json;

lwt::Tally scanned(const std::string& bytes) {
  lwt::test::StringRecords source(bytes);
  lwt::Tally tally;
  tally.downloads.limit = lwt::no_download_limit;
  lwt::Trace trace;
  lwt::NoProgress none;
  lwt::scan_records(source, trace, none, tally);
  return tally;
}

lwt::BatchReport batch_of(int logs) {
  lwt::LogReport log;
  log.name = "archive.zip!CALLERS";
  log.tally = scanned(lwt::bench::rendering_log_bytes());
  lwt::sort_download_table(log.tally.downloads);
  lwt::Trace trace;
  log.totals = lwt::compute_totals(log.tally.statistics, trace);
  lwt::BatchReport report;
  report.logs.assign(static_cast<std::size_t>(logs), log);
  return report;
}

// Log bytes as code page 437 characters, the control bytes as themselves.
std::string decoded(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    lwt::append_utf8(text, byte < 0x80 ? char32_t{byte} : lwt::cp437_code_point(byte));
  }
  return text;
}

Json logon_json(const lwt::CallerStatistics& s, const std::string& date, const std::string& time) {
  if (!lwt::has_logon(s)) return nullptr;
  const auto iso = lwt::figures::iso_minute(date, time);
  return Json{
      {"date", decoded(date)}, {"time", decoded(time)}, {"iso", iso ? Json(*iso) : Json(nullptr)}};
}

Json report_json(const lwt::LogReport& log) {
  const lwt::Tally& tally = log.tally;
  const lwt::CallerStatistics& s = tally.statistics;
  Json r;
  r["name"] = log.name;
  r["records"] = tally.records;
  r["tail_bytes"] = tally.tail_bytes;
  r["first_logon"] = logon_json(s, s.first_logon_date, s.first_logon_time);
  r["last_logon"] = logon_json(s, s.last_logon_date, s.last_logon_time);
  Json counters = Json::object();
  for (const auto& counter : lwt::figures::counters(tally)) counters[counter.key] = counter.value;
  r["counters"] = std::move(counters);
  r["session_seconds"] = Json::parse(lwt::figures::session_seconds_text(s));
  const lwt::figures::TotalsFigures totals = lwt::figures::totals_figures(*log.totals);
  r["utilisation_minutes"] = totals.utilisation_minutes;
  r["elapsed_minutes"] = totals.elapsed_minutes;
  r["utilisation_text"] = totals.utilisation_text;
  r["elapsed_text"] = totals.elapsed_text;
  r["utilisation_percent"] = totals.utilisation_percent;
  Json downloads = Json::array();
  for (int slot = 1; slot <= tally.downloads.distinct_files; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    downloads.push_back(Json{{"name", decoded(tally.downloads.download_names[at])},
                             {"count", tally.downloads.download_counts[at]}});
  }
  r["downloads"] = std::move(downloads);
  Json notes = Json::array();
  for (const std::string& note : lwt::report_notes(log)) notes.push_back(decoded(note));
  r["notes"] = std::move(notes);
  return r;
}

void json_by_own_writer(benchmark::State& state) {
  const lwt::BatchReport report = batch_of(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    lwt::StringSink sink;
    lwt::write_json(report, sink);
    bytes = sink.bytes().size();
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(json_by_own_writer)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

void json_by_nlohmann(benchmark::State& state) {
  const lwt::BatchReport report = batch_of(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    Json document;
    document["format"] = "logwatchtally-report";
    document["version"] = 1;
    document["since"] = nullptr;
    document["until"] = nullptr;
    Json logs = Json::array();
    for (const lwt::LogReport& log : report.logs) logs.push_back(report_json(log));
    document["logs"] = std::move(logs);
    const std::string text = document.dump(static_cast<int>(state.range(1))) + "\n";
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
// Indented by two blanks as the program's writer does (but every download on four lines), and
// compact (-1).
BENCHMARK(json_by_nlohmann)
    ->Args({1, 2})
    ->Args({1, -1})
    ->Args({100, 2})
    ->Args({100, -1})
    ->Unit(benchmark::kMicrosecond);

void text_report(benchmark::State& state) {
  const lwt::BatchReport report = batch_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    lwt::StringSink sink;
    lwt::write_text(report, sink);
    benchmark::DoNotOptimize(sink.bytes().data());
  }
}
BENCHMARK(text_report)->Arg(1)->Unit(benchmark::kMicrosecond);

void csv_reports(benchmark::State& state) {
  const lwt::BatchReport report = batch_of(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    lwt::StringSink sink;
    lwt::write_csv(report, lwt::CsvTable::summary, sink);
    lwt::write_csv(report, lwt::CsvTable::downloads, sink);
    benchmark::DoNotOptimize(sink.bytes().data());
  }
}
BENCHMARK(csv_reports)->Arg(1)->Unit(benchmark::kMicrosecond);

// For scale: the scan that makes the tally the reports are written from.
void scan_of_the_log(benchmark::State& state) {
  const std::string bytes = lwt::bench::rendering_log_bytes();
  for (auto _ : state) {
    lwt::Tally tally = scanned(bytes);
    benchmark::DoNotOptimize(tally.statistics.files_downloaded);
  }
}
BENCHMARK(scan_of_the_log)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
