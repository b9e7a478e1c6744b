#pragma once
// The texts of numbers: every number the program shows or writes goes through these.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace lwt {

// A number with its sign position in front ("-" or a blank) and nothing behind: " 0", " 200",
// "-1", " .5", " 1E+07". Seven significant digits.
std::string number_text(float value);

// A number through a numeric template: prefix, one field of "#" and "," (a comma turns on
// grouping), suffix. Rounds halves away from zero on the value as held; "%" overflow forms.
std::string apply_template(std::string_view numeric_template, float value);
// The same for a count held exactly: every whole number is shown with all its digits, also past
// the 16,777,216 up to which single precision holds whole numbers exactly; below that the text is
// the one of the single-precision form.
std::string apply_template_to_count(std::string_view numeric_template, std::int64_t value);
template <std::integral Count>
std::string apply_template(std::string_view numeric_template, Count value) {
  return apply_template_to_count(numeric_template, static_cast<std::int64_t>(value));
}

// A text of apply_template that came out wider than its template (a figure too wide for its
// field, "%603,176" in "##,###"), made as wide as the template again by taking out blanks in
// front of the field, the padding between a label and its figure; wider still where the padding
// has too few.
std::string within_template_width(std::string_view numeric_template, std::string text);

}  // namespace lwt
