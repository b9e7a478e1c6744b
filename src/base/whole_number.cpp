/*
 * Rounds single-precision numbers and narrows them to 16 bits.
 */
#include "base/whole_number.hpp"

#include <cmath>

#include "base/error.hpp"

namespace lwt {

float round_half_away(float value) { return std::round(value); }

std::int16_t to_whole16(float value) {
  const float rounded = round_half_away(value);
  // The negated test also catches NaN; 32767.5 becomes 32768 and raises.
  if (!(rounded >= -32768.0f && rounded <= 32767.0f)) raise_error(error_code::overflow);
  return static_cast<std::int16_t>(rounded);
}

}  // namespace lwt
