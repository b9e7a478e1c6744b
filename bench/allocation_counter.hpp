#pragma once
// Counts the heap allocations of a benchmark program: the program's operator new is replaced by
// one that counts. Include this in one source file of a benchmark program only.

#include <atomic>
#include <cstdlib>
#include <new>

namespace lwt::bench {
inline std::atomic<long> allocations{0};
}  // namespace lwt::bench

// The replaced pair below is malloc and free throughout; GCC cannot see that across them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  lwt::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
