#pragma once
// Which of the ways of searching a line many bytes at a time the scan takes: the widest the
// processor has (AVX2, else SSE2), unless the environment's LOGWATCHTALLY_SIMD names one
// ("scalar", "sse2" or "avx2"), so that each of them can be run and compared. A way the
// processor lacks, or a setting of another value, gives the widest it has. All of them give the
// same results.

namespace lwt {

enum class SimdPath { scalar, sse2, avx2 };

// Read from the environment and the processor; the same for the whole run.
SimdPath chosen_simd_path();

inline SimdPath simd_path() {
  static const SimdPath path = chosen_simd_path();
  return path;
}

}  // namespace lwt
