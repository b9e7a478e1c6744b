#pragma once
// The texts of numbers: every number the program shows or writes goes through these.

#include <string>
#include <string_view>

namespace lwt {

// A number with its sign position in front ("-" or a blank) and nothing behind: " 0", " 200",
// "-1", " .5", " 1E+07". Seven significant digits.
std::string number_text(float value);

// A number through a numeric template: prefix, one field of "#" and "," (a comma turns on
// grouping), suffix. Rounds halves away from zero on the value as held; "%" overflow forms.
std::string apply_template(std::string_view numeric_template, float value);

}  // namespace lwt
