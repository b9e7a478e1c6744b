// Classifying a record takes no memory from the heap: names of up to 12 characters and dates of
// 8 fit in the texts' own buffers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "tally/statistics.hpp"
#include "tests/tally/scan_walk.hpp"
#include "tools/callers_generator.hpp"

namespace {

// Counts every allocation of this test program. A replaced global operator new is the only way
// to see the allocations of the standard library's containers; it is a test instrument, not
// state of the program.
std::atomic<long> allocations{0};

}  // namespace

// GCC takes the malloc inside a replaced operator new for a mismatch with its delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace lwt {
namespace {

TEST(Classification, AllocatesNothing) {
  for (const bool random_bytes : {false, true}) {
    tools::GeneratorOptions options;
    options.seed = 31;
    options.records = 6000;
    options.distinct_files = 400;
    options.random_bytes = random_bytes;
    const tools::GeneratedLog log = tools::generate_callers(options);
    auto walk = std::make_unique<test::LogWalk>(log.bytes);
    const CallerStatistics& statistics = walk->tally.statistics;
    const DownloadTable* table = &walk->tally.downloads;
    const long before = allocations.load();
    const test::WalkCounts walked = walk->run();
    const long after = allocations.load();
    EXPECT_EQ(after - before, 0) << (random_bytes ? "with garbage" : "plain");
    // The walk did classify: the table and counters were filled.
    EXPECT_EQ(table->distinct_files, 400);
    EXPECT_GT(walked.logon_pairs, 1000);
    EXPECT_EQ(statistics.first_logon_date, log.expected.first_logon_date);
  }
}

}  // namespace
}  // namespace lwt
