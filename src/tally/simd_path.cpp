/*
 * Tests the processor's features from widest to narrowest, then checks any environment setting
 * against the result, so that a setting can narrow the path but not widen it.
 */
#include "tally/simd_path.hpp"

#include <cstdlib>
#include <string_view>

namespace lwt {
namespace {

bool has_avx512() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // AVX2 is asked for too, because takes_avx2 counts the AVX-512 path as one that may use it.
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

SimdPath widest_path() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (has_avx512()) return SimdPath::avx512;
  if (__builtin_cpu_supports("avx2")) return SimdPath::avx2;
#endif
#if defined(__SSE2__)
  // Settled when compiling, not by asking the processor.
  return SimdPath::sse2;
#else
  return SimdPath::scalar;
#endif
}

}  // namespace

SimdPath chosen_simd_path() {
  const SimdPath widest = widest_path();
  const char* setting = std::getenv("LOGWATCHTALLY_SIMD");
  if (setting == nullptr) return widest;
  const std::string_view wanted(setting);
  if (wanted == "scalar") return SimdPath::scalar;
  if (wanted == "sse2" && widest != SimdPath::scalar) return SimdPath::sse2;
  if (wanted == "avx2" && takes_avx2(widest)) return SimdPath::avx2;
  if (wanted == "avx512" && has_avx512()) return SimdPath::avx512;
  // An unsupported name ends here: "avx512" with only AVX2 gives avx2.
  return widest;
}

}  // namespace lwt
