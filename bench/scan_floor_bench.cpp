// The floor of the backward scan, layer by layer, over a log held in memory (no file, no
// process, no report): what each layer of the scan's work adds a record. Two logs: the
// 32767-record log of the batch benchmarks (generate_callers --seed 32767 --records 32767
// --distinct-files 500) and the 20-month log (the month of generate_callers --seed 1985
// --records 3000 --distinct-files 500, 20 copies, 60,000 records).
//
// The layers, each holding the one before it:
//   kinds          every record read from the source (RecordSource::read_record, answered
//                  inline from the one block of memory), held for the error message
//                  (scan_detail::HeldLine) and told apart by kind only (scan_detail's
//                  is_activity_line, is_empty_record; a logon half takes the record before it),
//                  the kinds counted: the walk of scan_record_range with nothing else.
//   kinds_hash     the same with every record's share of the content hash
//                  (scan_detail::record_hash) added up, as a run that reads the hash takes it.
//   classified     scan_records with no session handler: the activity lines classified
//                  (classify_activity_line: keywords, the download table) and the logon pairs'
//                  keywords searched (parse_logon_pair), no figures of the calls; with the hash.
//   classified_no_hash  the same, the hash skipped.
//   whole          scan_records with the batch run's session handler (SessionTally into the
//                  tally's CallStatistics): the whole tally as a batch run makes it, the
//                  figures of the calls included, with the hash (a run over several logs or
//                  with --state).
//   whole_no_hash  the same, the hash skipped (a run over one log without --state).
// Not included: opening and reading the file, sorting the download table, the totals, the
// report. Each figure is the time of one whole scan; per_record is that over the log's
// records.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "io/memory_records.hpp"
#include "tally/filter.hpp"
#include "tally/scan_records.hpp"
#include "tally/sessions.hpp"
#include "tally/tally.hpp"
#include "tools/callers_generator.hpp"

namespace {

const std::string& log_32767() {
  static const std::string bytes = [] {
    lwt::tools::GeneratorOptions options;
    options.seed = 32767;
    options.records = 32767;
    options.distinct_files = 500;
    return lwt::tools::generate_callers(options).bytes;
  }();
  return bytes;
}

const std::string& log_20_months() {
  static const std::string bytes = [] {
    lwt::tools::GeneratorOptions options;
    options.seed = 1985;
    options.records = 3000;
    options.distinct_files = 500;
    const std::string month = lwt::tools::generate_callers(options).bytes;
    std::string log;
    for (int k = 0; k < 20; ++k) log += month;
    return log;
  }();
  return bytes;
}

const std::string& log_of(std::int64_t which) {
  return which == 0 ? log_32767() : log_20_months();
}

// The walk of the scan over the kinds alone: the records read, held and told apart, with the
// content hash when hashed.
template <bool hashed>
[[gnu::noinline]] lwt::RecordKinds walk_kinds(lwt::RecordSource& source, lwt::Trace& trace,
                                              std::uint64_t& hash) {
  using lwt::Step;
  using lwt::scan_detail::is_activity_line;
  using lwt::scan_detail::is_empty_record;
  using lwt::scan_detail::record_hash;
  lwt::RecordKinds kinds;
  lwt::scan_detail::HeldLine current_line(trace.current_line);
  std::int64_t number = source.record_count();
  for (;;) {
    trace.set_step(Step::scan_end_test);
    if (number < 1) break;
    trace.set_step(Step::scan_read_record);
    const std::string_view record = source.read_record(number);
    current_line.hold_record(record);
    if constexpr (hashed) hash += record_hash(record, number);
    if (is_activity_line(record)) {
      --number;
      ++kinds.activity_lines;
      benchmark::DoNotOptimize(current_line.text().data());
      continue;
    }
    if (is_empty_record(record)) {
      --number;
      ++kinds.empty_records;
      continue;
    }
    --number;
    if (number < 1) break;
    trace.set_step(Step::scan_read_record);
    const std::string_view first_half = source.read_record(number);
    current_line.hold_logon_pair(first_half);
    if constexpr (hashed) hash += record_hash(first_half, number);
    ++kinds.logon_pairs;
    benchmark::DoNotOptimize(current_line.text().data());
    --number;
  }
  return kinds;
}

// The three layers of the real scan, each one whole scan of a fresh tally.
[[gnu::noinline]] void scan_classified(lwt::RecordSource& source, lwt::Trace& trace,
                                       lwt::Tally& tally, lwt::ContentHash hash) {
  lwt::NoProgress none;
  lwt::NoSessions sessions;
  lwt::scan_records(source, trace, none, tally, sessions, hash);
}

[[gnu::noinline]] void scan_whole(lwt::RecordSource& source, lwt::Trace& trace, lwt::Tally& tally,
                                  lwt::SessionTally& sessions, lwt::ContentHash hash) {
  lwt::NoProgress none;
  lwt::scan_records(source, trace, none, tally, sessions, hash);
}

void per_record(benchmark::State& state, const std::string& log) {
  const auto records = static_cast<double>(log.size() / lwt::RecordSource::record_length);
  // The time of a record, in seconds (printed with its SI prefix: 25.3n).
  state.counters["per_record"] =
      benchmark::Counter(records * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}

template <bool hashed>
void kinds_layer(benchmark::State& state) {
  const std::string& log = log_of(state.range(0));
  lwt::MemoryRecords source{std::string_view(log)};
  lwt::Trace trace;
  std::uint64_t hash = 0;
  for (auto _ : state) {
    const lwt::RecordKinds kinds = walk_kinds<hashed>(source, trace, hash);
    benchmark::DoNotOptimize(kinds);
    benchmark::DoNotOptimize(hash);
  }
  per_record(state, log);
}

void kinds(benchmark::State& state) {
  kinds_layer<false>(state);
}
void kinds_hash(benchmark::State& state) {
  kinds_layer<true>(state);
}

void classified_layer(benchmark::State& state, lwt::ContentHash hash) {
  const std::string& log = log_of(state.range(0));
  lwt::MemoryRecords source{std::string_view(log)};
  // Made and let go with the timing paused.
  std::optional<lwt::Tally> tally;
  for (auto _ : state) {
    state.PauseTiming();
    lwt::Trace trace;
    tally.emplace();
    tally->downloads.limit = lwt::no_download_limit;
    state.ResumeTiming();
    scan_classified(source, trace, *tally, hash);
    benchmark::DoNotOptimize(tally->statistics.files_downloaded);
  }
  per_record(state, log);
}

void classified(benchmark::State& state) {
  classified_layer(state, lwt::ContentHash::taken);
}
void classified_no_hash(benchmark::State& state) {
  classified_layer(state, lwt::ContentHash::skipped);
}

void whole_layer(benchmark::State& state, lwt::ContentHash hash) {
  const std::string& log = log_of(state.range(0));
  lwt::MemoryRecords source{std::string_view(log)};
  std::optional<lwt::SessionTally> sessions;
  std::optional<lwt::Tally> tally;
  for (auto _ : state) {
    state.PauseTiming();
    lwt::Trace trace;
    sessions.reset();
    tally.emplace();
    tally->downloads.limit = lwt::no_download_limit;
    sessions.emplace(lwt::DateRange{}, *tally, &tally->calls);
    state.ResumeTiming();
    scan_whole(source, trace, *tally, *sessions, hash);
    benchmark::DoNotOptimize(tally->calls.callers.size());
  }
  per_record(state, log);
}

void whole(benchmark::State& state) {
  whole_layer(state, lwt::ContentHash::taken);
}
void whole_no_hash(benchmark::State& state) {
  whole_layer(state, lwt::ContentHash::skipped);
}

// Argument 0: the 32767-record log; 1: the 20-month log.
BENCHMARK(kinds)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(kinds_hash)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(classified)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(classified_no_hash)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(whole)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(whole_no_hash)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
