// One log tallied as a batch run tallies it (date filter off, call figures on), read whole by one
// core or cut into parts read side by side: the time from the log's opening to its finished
// report (wall clock: the parts' threads are started and joined in it), by the size of the log and
// the number of parts; the CPU column is the whole process's, all threads. What a part costs beyond its share of the scan (a thread, its own tables,
// the join) decides from which size a log is cut (TallySettings::split_bytes).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "batch/batch.hpp"
#include "bench/generated_logs.hpp"
#include "io/posix_file.hpp"
#include "io/record_file.hpp"
#include "tally/scan_records.hpp"

namespace {

// The log as a batch run finds it on disk: each source reads through a descriptor of its own.
lwt::LogItem file_item(const std::filesystem::path& path) {
  lwt::LogItem item;
  item.name = path.filename().string();
  item.size = std::filesystem::file_size(path);
  item.open = [path, size = item.size]() -> std::unique_ptr<lwt::RecordSource> {
    lwt::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    auto records = std::make_unique<lwt::RecordFile>();
    records->open(std::move(fd), size);
    return records;
  };
  return item;
}

void tally_in_parts(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const auto parts = static_cast<unsigned>(state.range(1));
  const std::filesystem::path path = lwt::bench::write_generated_log("parts", records);
  const lwt::LogItem item = file_item(path);
  lwt::TallySettings settings;
  settings.parts = parts;
  settings.split_bytes = 0;
  settings.min_part_records = 1024;
  settings.parts_per_core = 1;  // exactly that many parts, one for each thread
  for (auto _ : state) {
    const lwt::LogReport report = lwt::tally_log(item, settings);
    benchmark::DoNotOptimize(report.tally.statistics.files_downloaded);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(item.size));
  std::filesystem::remove(path);
}
// CPU time is the whole process's (every part's thread), wall time the measure.
BENCHMARK(tally_in_parts)
    ->ArgsProduct({{8192, 16384, 32767, 131072, 1048576}, {1, 2, 4, 8, 15}})
    ->ArgNames({"records", "parts"})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The same log through the backward scan alone (no date filter, no figures of the calls, no
// sort, no totals): what every part's share of the scan costs at the least.
void scan_only(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::filesystem::path path = lwt::bench::write_generated_log("parts", records);
  const lwt::LogItem item = file_item(path);
  for (auto _ : state) {
    const std::unique_ptr<lwt::RecordSource> source = item.open();
    lwt::Tally tally;
    tally.downloads.limit = lwt::no_download_limit;
    lwt::Trace trace;
    lwt::NoProgress none;
    lwt::scan_records(*source, trace, none, tally);
    benchmark::DoNotOptimize(tally.statistics.files_downloaded);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(item.size));
  std::filesystem::remove(path);
}
BENCHMARK(scan_only)->Arg(32767)->Arg(1048576)->ArgName("records")->UseRealTime()->Unit(
    benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
