#pragma once
// The code page 437 bytes of the rules and the column separator of the report screen.

namespace lwt::box {

inline constexpr char horizontal = '\xC4';  // ─
inline constexpr char down_tee = '\xC2';    // ┬ where the separator meets the top rule
inline constexpr char up_tee = '\xC1';      // ┴ where it meets the bottom rule
inline constexpr char vertical = '\xB3';    // │

}  // namespace lwt::box
