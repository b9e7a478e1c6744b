#pragma once
// Which of the ways of searching a line many bytes at a time the scan takes: the widest the
// processor has (AVX-512 with F, BW, VL and VBMI, 64 positions in a register; else AVX2; else
// SSE2), unless the environment's LOGWATCHTALLY_SIMD names one ("scalar", "sse2", "avx2" or
// "avx512"), so that each of them can be run and compared. A way the processor lacks, or a
// setting of another value, gives the widest it has. All of them give the same results. Where a
// search has no AVX-512 form of its own, the AVX-512 way takes its AVX2 one.

namespace lwt {

enum class SimdPath { scalar, sse2, avx2, avx512 };

// Read from the environment and the processor; the same for the whole run.
SimdPath chosen_simd_path();

inline SimdPath simd_path() {
  static const SimdPath path = chosen_simd_path();
  return path;
}

// Whether the path may use AVX2 (the AVX-512 one holds it).
constexpr bool takes_avx2(SimdPath path) {
  return path == SimdPath::avx2 || path == SimdPath::avx512;
}

}  // namespace lwt
