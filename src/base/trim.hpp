#pragma once
// The report's texts are padded with blanks to their columns; the machine formats and the page
// give them without.

#include <string_view>

namespace lwt {

// The text without the blanks before and after it.
constexpr std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

}  // namespace lwt
