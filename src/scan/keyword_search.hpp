#pragma once
// One pass over a line for a whole list of keywords. Every line of the log is searched for a
// dozen keywords; one pass with a table of the keywords' first bytes reads each byte once
// instead of once per keyword.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lwt {

template <std::size_t Count>
class KeywordSet {
  static_assert(Count <= 16, "a keyword set is a 16-bit mask");

 public:
  static constexpr std::size_t not_found = Count;
  static constexpr std::size_t no_position = static_cast<std::size_t>(-1);

  explicit constexpr KeywordSet(const std::array<std::string_view, Count>& keywords)
      : keywords_(keywords) {
    for (std::size_t k = 0; k < Count; ++k) {
      first_byte_[static_cast<unsigned char>(keywords[k][0])] |=
          static_cast<std::uint16_t>(1u << k);
    }
  }

  // The lowest numbered keyword that the line holds anywhere, or not_found.
  std::size_t first_in_order(std::string_view line) const {
    unsigned wanted = (1u << Count) - 1;
    std::size_t found = not_found;
    const std::size_t size = line.size();
    for (std::size_t i = 0; i < size; ++i) {
      unsigned candidates = first_byte_[static_cast<unsigned char>(line[i])] & wanted;
      while (candidates != 0) {
        const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
        candidates &= candidates - 1;
        if (holds_at(line, i, k)) {
          found = k;
          // Only a keyword that stands earlier in the list can still change the result.
          wanted = (1u << k) - 1;
          if (wanted == 0) return found;
          candidates &= wanted;
        }
      }
    }
    return found;
  }

  // For every keyword, the position (from 0) of its first occurrence in the line, or
  // no_position.
  std::array<std::size_t, Count> first_positions(std::string_view line) const {
    std::array<std::size_t, Count> positions;
    positions.fill(no_position);
    unsigned wanted = (1u << Count) - 1;
    const std::size_t size = line.size();
    for (std::size_t i = 0; i < size && wanted != 0; ++i) {
      unsigned candidates = first_byte_[static_cast<unsigned char>(line[i])] & wanted;
      while (candidates != 0) {
        const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
        candidates &= candidates - 1;
        if (holds_at(line, i, k)) {
          positions[k] = i;
          wanted &= ~(1u << k);
        }
      }
    }
    return positions;
  }

 private:
  bool holds_at(std::string_view line, std::size_t i, std::size_t k) const {
    const std::string_view keyword = keywords_[k];
    return keyword.size() <= line.size() - i &&
           std::memcmp(line.data() + i, keyword.data(), keyword.size()) == 0;
  }

  std::array<std::string_view, Count> keywords_;
  std::array<std::uint16_t, 256> first_byte_{};
};

}  // namespace lwt
