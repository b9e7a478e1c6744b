// The cost of the figures of the calls, in process, on the generator's 32767-record log (its
// realistic mix, control and high bytes in names and cities, about 2,000 different file names):
//
// - scan_and_json: the batch runner's work for one log, scan with its session handler, the sort
//   of the download table, the totals and the JSON report written to memory, with the figures
//   (arg 1) and without (arg 0: the session handler told to gather none, so the JSON holds the
//   figures of no call: every key, with empty lists and zeros). The ratio of the two is the cost
//   of the figures.
// - scan_and_json_in_turns: the two one after the other in every iteration, their medians and
//   the ratio of the medians (steadier on a machine whose load changes).
// - scan_alone: the same scan with and without the figures.
// - many_callers_*: a log of 100,000 calls by as many callers (and 1,000 cities): the scan, and
//   the JSON, text and CSV of its figures with the default --top 10 and with --top 0 (all).
// - table_memory: the heap the day and caller tables take per entry (glibc's mallinfo2, chunk
//   headers included), for 36,525 days (the calendar's hundred years) and 100,000 callers.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/generated_logs.hpp"
#include "render/byte_sink.hpp"
#include "render/csv.hpp"
#include "render/json.hpp"
#include "render/text.hpp"
#include "tally/download_order.hpp"
#include "tally/scan_records.hpp"
#include "tally/sessions.hpp"
#include "tally/totals.hpp"
#include "tests/support/memory_source.hpp"

namespace {

const std::string& big_log() {
  static const std::string bytes = lwt::bench::rendering_log_bytes();
  return bytes;
}

// 100,000 callers, each calling once, from 1,000 cities.
const std::string& many_callers_log() {
  static const std::string bytes = [] {
    std::string log;
    log.reserve(100000 * 128);
    for (int k = 0; k < 100000; ++k) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "CALLER %06d on at 01-%02d-86, 10:%02d AM from CITY %d, ST, 1200 BAUD, N,8,1",
                    k, k % 28 + 1, k % 60, k % 1000);
      std::string text = line;
      text.resize(120, ' ');
      log += text + "00:10:00";
    }
    return log;
  }();
  return bytes;
}

// As the batch runner tallies a log: the session handler gathers the figures when asked.
lwt::LogReport tallied(lwt::RecordSource& source, bool figures) {
  lwt::LogReport report;
  report.name = "archive.zip!CALLERS";
  report.tally.downloads.limit = lwt::no_download_limit;
  lwt::Trace trace;
  lwt::NoProgress none;
  {
    lwt::SessionTally sessions(lwt::DateRange{}, report.tally,
                               figures ? &report.tally.calls : nullptr);
    lwt::scan_records(source, trace, none, report.tally, sessions);
  }
  lwt::sort_by_name(report.tally.downloads);
  try {
    report.totals = lwt::compute_totals(report.tally.statistics, trace);
  } catch (const lwt::ProgramError&) {
  }
  return report;
}

lwt::BatchReport batch_of(lwt::LogReport log, std::size_t top) {
  lwt::BatchReport report;
  report.logs.push_back(std::move(log));
  report.tables.top = top;
  return report;
}

void scan_and_json(benchmark::State& state) {
  const bool figures = state.range(0) != 0;
  const std::string& bytes = big_log();
  lwt::test::StringRecords source(bytes);
  std::size_t output = 0;
  for (auto _ : state) {
    const lwt::BatchReport report = batch_of(tallied(source, figures), 10);
    lwt::StringSink sink;
    lwt::write_json(report, sink);
    output = sink.bytes().size();
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.counters["output_bytes"] = static_cast<double>(output);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(scan_and_json)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two in turns, each iteration one of each, so that a change of the machine's load falls on
// both alike: the medians of their times and the ratio of the medians.
void scan_and_json_in_turns(benchmark::State& state) {
  const std::string& bytes = big_log();
  lwt::test::StringRecords source(bytes);
  std::vector<double> times[2];
  for (auto _ : state) {
    for (const bool figures : {false, true}) {
      const auto start = std::chrono::steady_clock::now();
      const lwt::BatchReport report = batch_of(tallied(source, figures), 10);
      lwt::StringSink sink;
      lwt::write_json(report, sink);
      benchmark::DoNotOptimize(sink.bytes().data());
      times[figures ? 1 : 0].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  const auto median = [](std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  const double without = median(times[0]);
  const double with = median(times[1]);
  state.counters["without_ms"] = without;
  state.counters["with_ms"] = with;
  state.counters["ratio"] = with / without;
}
BENCHMARK(scan_and_json_in_turns)->Unit(benchmark::kMillisecond);

void scan_alone(benchmark::State& state) {
  const bool figures = state.range(0) != 0;
  const std::string& bytes = big_log();
  lwt::test::StringRecords source(bytes);
  std::int64_t calls = 0;
  for (auto _ : state) {
    lwt::Tally tally;
    tally.downloads.limit = lwt::no_download_limit;
    lwt::Trace trace;
    lwt::NoProgress none;
    lwt::SessionTally sessions(lwt::DateRange{}, tally, figures ? &tally.calls : nullptr);
    lwt::scan_records(source, trace, none, tally, sessions);
    calls = tally.calls.user_calls + tally.calls.sysop_calls;
    benchmark::DoNotOptimize(tally.statistics.files_downloaded);
  }
  state.counters["calls"] = static_cast<double>(calls);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(scan_alone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void many_callers_scan(benchmark::State& state) {
  lwt::test::StringRecords source(many_callers_log());
  for (auto _ : state) {
    const lwt::LogReport report = tallied(source, true);
    benchmark::DoNotOptimize(report.tally.calls.callers.size());
  }
}
BENCHMARK(many_callers_scan)->Unit(benchmark::kMillisecond);

enum Format { json, text, csv_callers };

void many_callers_render(benchmark::State& state) {
  const auto format = static_cast<Format>(state.range(0));
  const auto top = static_cast<std::size_t>(state.range(1));
  lwt::test::StringRecords source(many_callers_log());
  const lwt::BatchReport report = batch_of(tallied(source, true), top);
  std::size_t output = 0;
  for (auto _ : state) {
    lwt::StringSink sink;
    if (format == json) lwt::write_json(report, sink);
    if (format == text) lwt::write_text(report, sink);
    if (format == csv_callers) lwt::write_csv(report, lwt::CsvTable::callers, sink);
    output = sink.bytes().size();
    benchmark::DoNotOptimize(sink.bytes().data());
  }
  state.counters["output_bytes"] = static_cast<double>(output);
}
BENCHMARK(many_callers_render)
    ->ArgNames({"format", "top"})
    ->Args({json, 10})
    ->Args({json, 0})
    ->Args({text, 10})
    ->Args({text, 0})
    ->Args({csv_callers, 0})
    ->Unit(benchmark::kMillisecond);

std::size_t heap_in_use() {
  return mallinfo2().uordblks;
}

// The heap a call statistics takes for 100,000 callers of names of a length (up to 15 characters
// a name is held in its string; longer ones take a block of their own).
double bytes_per_caller(std::size_t name_length) {
  const std::size_t before = heap_in_use();
  double per_caller = 0;
  {
    auto calls = std::make_unique<lwt::CallStatistics>();
    lwt::LogonFacts facts;
    facts.on_at = 0;
    facts.duration_tenths = 6000;
    lwt::CallFacts call;
    call.city = "CITY, ST";
    call.has_city = true;
    call.speed = "1200";
    call.date = lwt::CivilDate{1986, 1, 2};
    call.minute = 600;
    std::string name(name_length, 'X');
    for (int k = 0; k < 100000; ++k) {
      std::snprintf(name.data(), 7, "%06d", k);
      name[6] = ' ';
      call.caller = name;
      call.caller_hash = lwt::TextHash{}(call.caller);
      lwt::count_call(*calls, facts, call, 1, 0);
    }
    per_caller = static_cast<double>(heap_in_use() - before) / 100000;
  }
  return per_caller;
}

void table_memory(benchmark::State& state) {
  double per_day = 0;
  double short_names = 0;
  double long_names = 0;
  for (auto _ : state) {
    const std::size_t before = heap_in_use();
    {
      auto days = std::make_unique<lwt::DayTable>();
      // Newest first, as the backward scan meets the days.
      const std::int64_t first = lwt::days_since_epoch(lwt::CivilDate{1984, 1, 1});
      for (std::int64_t day = first + 36524; day >= first; --day) {
        days->add(day, lwt::CallCounts{1, 6000, 1, 0});
      }
      per_day = static_cast<double>(heap_in_use() - before) / 36525;
    }
    short_names = bytes_per_caller(13);
    long_names = bytes_per_caller(30);
  }
  state.counters["bytes_per_day"] = per_day;
  state.counters["bytes_per_caller_13_chars"] = short_names;
  state.counters["bytes_per_caller_30_chars"] = long_names;
}
BENCHMARK(table_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
