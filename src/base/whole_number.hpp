#pragma once
// Conversions of the program's single-precision numbers to whole numbers.

#include <cstdint>

namespace lwt {

// Rounds halves away from zero (0.5 gives 1, -2.5 gives -3), in single precision as held.
float round_half_away(float value);

// The 16-bit conversion: rounds halves away from zero; outside -32768..32767 raises error 6.
std::int16_t to_whole16(float value);

}  // namespace lwt
