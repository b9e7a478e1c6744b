// The way of searching lines that a run takes: the widest the processor has, or the one the
// environment names, never one the processor lacks.

#include "tally/simd_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/environment_variable.hpp"

namespace lwt {
namespace {

// Asks for the path with the variable unset to learn the widest one, checks that against the
// processor's feature bits on x86-64, then expects each setting to give its path or fall back to
// the widest. The calls must read the environment afresh, since a remembered first answer would
// fail the later rows.
TEST(SimdPath, TheEnvironmentNamesAPathTheProcessorHas) {
  SimdPath widest = SimdPath::scalar;
  {
    const test::EnvironmentVariable unset("LOGWATCHTALLY_SIMD", std::nullopt);
    widest = chosen_simd_path();
  }
  bool has_avx512 = false;
#if defined(__x86_64__)
  // With one of the five features missing, the expected path drops to avx2 or sse2.
  has_avx512 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512vbmi");
  EXPECT_EQ(widest, has_avx512                       ? SimdPath::avx512
                    : __builtin_cpu_supports("avx2") ? SimdPath::avx2
                                                     : SimdPath::sse2);
#endif
  // Names match by exact case: on an AVX-512 processor "avx2" gives avx2, but "AVX2" gives avx512,
  // as an empty or unknown setting does.
  const struct {
    const char* setting;
    SimdPath path;
  } cases[] = {
      {"scalar", SimdPath::scalar},
      {"sse2", widest == SimdPath::scalar ? SimdPath::scalar : SimdPath::sse2},
      {"avx2", takes_avx2(widest) ? SimdPath::avx2 : widest},
      {"avx512", has_avx512 ? SimdPath::avx512 : widest},
      {"AVX512", widest},
      {"", widest},
      {"AVX2", widest},
      {"bytes", widest},
  };
  for (const auto& c : cases) {
    const test::EnvironmentVariable set("LOGWATCHTALLY_SIMD", std::string(c.setting));
    EXPECT_EQ(chosen_simd_path(), c.path) << '"' << c.setting << '"';
  }
}

}  // namespace
}  // namespace lwt
