// The machine's memory bandwidth, for scale: a copy of a buffer larger than the caches
// (256 MiB against 32 MiB of L3 here) by one thread, and by several threads at once, each its own
// 64 MiB buffer. The rate counted is that of the bytes copied (each byte is read once and
// written once); the buffers are touched before the timing, so no page fault is in it. A run of
// the program that reads a log of B bytes in T seconds reaches (B / T) / this rate of it.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

void copy_buffer(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
  std::vector<char> from(bytes, 'a');
  std::vector<char> to(bytes, 'b');
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}
BENCHMARK(copy_buffer)->Arg(256)->ArgName("MiB")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(copy_buffer)
    ->Arg(64)
    ->ArgName("MiB")
    ->Threads(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
