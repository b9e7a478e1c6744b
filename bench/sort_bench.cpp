// The sort of the download table after the scan: a full table of 500 names in several starting
// orders. Names are exchanged, never copied: the sort itself makes no heap allocation, which
// the allocations_per_sort counter shows.
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "tally/download_order.hpp"

using lwt::bench::allocations;

namespace {

enum Order { in_order, reverse, shuffled };

// 500 names of the kind a board holds, longer than the short-string buffer of std::string.
lwt::DownloadTable table_in(Order order) {
  std::vector<std::string> names;
  for (int k = 0; k < lwt::download_table_limit; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "PROG%04dA.ZIP", k);
    names.emplace_back(name, 12);
  }
  if (order == reverse) std::reverse(names.begin(), names.end());
  if (order == shuffled) std::shuffle(names.begin(), names.end(), std::mt19937(1985));
  lwt::DownloadTable table;
  for (std::size_t k = 0; k < names.size(); ++k) {
    table.download_names[k + 1] = names[k];
    table.download_counts[k + 1] = static_cast<float>(k + 1);
  }
  table.distinct_files = static_cast<int>(names.size());
  return table;
}

void sort_full_table(benchmark::State& state) {
  const lwt::DownloadTable unsorted = table_in(static_cast<Order>(state.range(0)));
  lwt::DownloadTable table;
  long sort_allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    table = unsorted;
    const long before = allocations.load();
    state.ResumeTiming();
    lwt::sort_download_table(table);
    benchmark::DoNotOptimize(table.download_names[1].data());
    sort_allocations += allocations.load() - before;
  }
  state.counters["allocations_per_sort"] = benchmark::Counter(
      static_cast<double>(sort_allocations) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(sort_full_table)->ArgName("order")->Arg(in_order)->Arg(reverse)->Arg(shuffled);

BENCHMARK_MAIN();
