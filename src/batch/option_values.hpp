#pragma once
// Reading the arguments of options: whole numbers, seconds, names from a table of names.

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace lwt {

template <typename Value>
struct Named {
  std::string_view name;
  Value value;
};

template <typename Value, std::size_t count>
std::optional<Value> value_named(const std::array<Named<Value>, count>& names,
                                 std::string_view name) {
  for (const auto& entry : names) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

// The two texts are the same but for the case of ASCII letters.
inline bool same_without_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Digits only: no sign, no blanks, nothing after them.
template <typename Number>
std::optional<Number> whole_number(std::string_view text) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Seconds as digits with at most one point among them ("1", "0.25", ".5"); none for anything
// else (no sign, no exponent, no "inf").
std::optional<double> decimal_seconds(std::string_view text);

}  // namespace lwt
