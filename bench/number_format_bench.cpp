// The scan shows every record number through number_text; the report writes every count
// through apply_template. Each benchmark also counts the heap allocations per call.
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/number_format.hpp"

using lwt::bench::allocations;

namespace {

// The counter runs on for the whole process and is not reset, so each benchmark passes the value
// it read before its loop. kAvgIterations divides the difference by the iterations: 3000 more
// allocations over 1000 iterations show as 3.
void count_allocations(benchmark::State& state, long before) {
  state.counters["allocations_per_call"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void progress_number(benchmark::State& state) {
  const long before = allocations.load();
  float record = static_cast<float>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(lwt::number_text(record));
    // Counts down to 1 and starts again, so the text changes from call to call. Both starting
    // values are below 2^24, where a float holds every whole number, so subtracting 1 is exact.
    record = record > 1 ? record - 1 : static_cast<float>(state.range(0));
  }
  count_allocations(state, before);
}
BENCHMARK(progress_number)->Arg(32767)->Arg(9999999);

void fraction_text(benchmark::State& state) {
  const long before = allocations.load();
  float value = 0.333333f;
  for (auto _ : state) benchmark::DoNotOptimize(lwt::number_text(value));
  count_allocations(state, before);
}
BENCHMARK(fraction_text);

void report_count(benchmark::State& state) {
  const long before = allocations.load();
  float count = 32767;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        lwt::apply_template("Total files downloaded              ###,###", count));
    // The count stays between 1 and 32767, within the six digit places of the template.
    count = count > 1 ? count - 1 : 32767;
  }
  count_allocations(state, before);
}
BENCHMARK(report_count);

}  // namespace

BENCHMARK_MAIN();
