#pragma once
// One pass over a line for a whole list of keywords. Every line of the log is searched for a
// dozen keywords; one pass reads each byte once instead of once per keyword.
//
// The line is taken in windows of 64 positions. A window gives a mask of the positions where
// the first two bytes of some keyword stand: names, cities and times are full of capitals and
// digits that begin a keyword, but rarely of the two bytes that begin one. Only those positions
// are compared with their keywords in full. Where SSE2 or AVX2 is at hand (AVX2 chosen while
// the program runs), 16 or 32 positions are tested at a time; elsewhere two table look-ups per
// position do the same.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LWT_KEYWORD_AVX2 1
#endif

namespace lwt {

// Groups: how many different pairs of anchor bytes the keywords have (checked when the set is
// made), so that the block test is unrolled.
template <std::size_t Count, std::size_t Groups = Count>
class KeywordSet {
  static_assert(Count >= 1 && Count <= 16, "a keyword set is a 16-bit mask");
  static_assert(Groups >= 1 && Groups <= Count);

 public:
  static constexpr std::size_t not_found = Count;
  static constexpr std::size_t no_position = static_cast<std::size_t>(-1);

  // Each keyword is looked for by two of its bytes, those at its anchor (from 0). Keywords
  // whose anchor bytes are the same are tested together, so a good choice of anchors makes
  // fewer tests.
  explicit constexpr KeywordSet(const std::array<std::string_view, Count>& keywords,
                                const std::array<std::size_t, Count>& anchors = {})
      : keywords_(keywords), anchors_(anchors) {
    for (std::size_t k = 0; k < Count; ++k) {
      const std::string_view keyword = keywords[k];
      if (keyword.size() < min_length || keyword.size() > 32 || anchors[k] + 1 >= keyword.size()) {
        throw "a keyword has 2 to 32 characters and its anchor two of them";
      }
      const char first = keyword[anchors[k]];
      const char second = keyword[anchors[k] + 1];
      const auto bit = static_cast<std::uint16_t>(1u << k);
      first_byte_[static_cast<unsigned char>(first)] |= bit;
      second_byte_[static_cast<unsigned char>(second)] |= bit;
      std::size_t group = 0;
      while (group < group_count_ &&
             (first_bytes_[group][0] != first || second_bytes_[group][0] != second)) {
        ++group;
      }
      if (group == group_count_) {
        if (group == Groups) throw "more groups of anchor bytes than declared";
        first_bytes_[group].fill(first);
        second_bytes_[group].fill(second);
        ++group_count_;
      }
      for (std::size_t j = 0; j < keyword.size(); ++j) padded_[k][j] = keyword[j];
      length_mask_[k] =
          keyword.size() == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << keyword.size()) - 1;
    }
    if (group_count_ != Groups) throw "fewer groups of anchor bytes than declared";
  }

  // For every keyword, the position (from 0) of its first occurrence in the line, or
  // no_position; and a bit for every keyword found.
  struct Found {
    std::array<std::size_t, Count> position;
    unsigned keywords;
  };

  // How the candidate positions are found. All give the same results; `fastest` takes the
  // widest the processor has. The others are there for the tests, which compare them.
  enum class Path { fastest, bytes, sse2, avx2 };

  static bool has_path(Path path) {
    switch (path) {
      case Path::fastest:
      case Path::bytes:
        return true;
      case Path::sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
      case Path::avx2:
#if defined(LWT_KEYWORD_AVX2)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
  }

  // The lowest numbered keyword that the line holds anywhere, or not_found.
  std::size_t first_in_order(std::string_view line, Path path = Path::fastest) const {
#if defined(LWT_KEYWORD_AVX2)
    if (line.size() >= 33 && takes_avx2(path)) return first_in_order_avx2(line);
#endif
    return first_in_order_with(
        line, [this, line, path](std::size_t window) { return window_mask(line, window, path); });
  }

  Found first_positions(std::string_view line, Path path = Path::fastest) const {
#if defined(LWT_KEYWORD_AVX2)
    if (line.size() >= 33 && takes_avx2(path)) return first_positions_avx2(line);
#endif
    return first_positions_with(
        line, [this, line, path](std::size_t window) { return window_mask(line, window, path); });
  }

 private:
  static constexpr std::size_t min_length = 2;
  static constexpr std::size_t window_size = 64;

  template <typename WindowMask>
  [[gnu::always_inline]] inline std::size_t first_in_order_with(std::string_view line,
                                                                const WindowMask& mask_of) const {
    unsigned wanted = (1u << Count) - 1;
    std::size_t found = not_found;
    for (std::size_t window = 0; window + min_length <= line.size(); window += window_size) {
      for (std::uint64_t mask = mask_of(window); mask != 0; mask &= mask - 1) {
        const std::size_t i = window + static_cast<std::size_t>(std::countr_zero(mask));
        for (unsigned candidates = candidates_at(line, i) & wanted; candidates != 0;
             candidates &= candidates - 1) {
          const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
          if (i >= anchors_[k] && holds_at(line, i - anchors_[k], k)) {
            found = k;
            // Only a keyword that stands earlier in the list can still change the result.
            wanted = (1u << k) - 1;
            break;
          }
        }
        if (wanted == 0) return found;
      }
    }
    return found;
  }

  template <typename WindowMask>
  [[gnu::always_inline]] inline Found first_positions_with(std::string_view line,
                                                           const WindowMask& mask_of) const {
    Found found;
    found.position.fill(no_position);
    unsigned wanted = (1u << Count) - 1;
    for (std::size_t window = 0; window + min_length <= line.size() && wanted != 0;
         window += window_size) {
      for (std::uint64_t mask = mask_of(window); mask != 0; mask &= mask - 1) {
        const std::size_t i = window + static_cast<std::size_t>(std::countr_zero(mask));
        for (unsigned candidates = candidates_at(line, i) & wanted; candidates != 0;
             candidates &= candidates - 1) {
          const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
          // The anchors of one keyword come in the order of its occurrences.
          if (i >= anchors_[k] && holds_at(line, i - anchors_[k], k)) {
            found.position[k] = i - anchors_[k];
            wanted &= ~(1u << k);
          }
        }
        if (wanted == 0) break;
      }
    }
    found.keywords = ~wanted & ((1u << Count) - 1);
    return found;
  }

#if defined(LWT_KEYWORD_AVX2)
  // The same searches compiled for AVX2, so that the block tests are inlined into them.
  __attribute__((target("avx2"))) std::size_t first_in_order_avx2(std::string_view line) const {
    return first_in_order_with(
        line, [ this, line ](std::size_t window)
                  __attribute__((target("avx2"))) { return window_mask_32(line, window); });
  }

  __attribute__((target("avx2"))) Found first_positions_avx2(std::string_view line) const {
    return first_positions_with(
        line, [ this, line ](std::size_t window)
                  __attribute__((target("avx2"))) { return window_mask_32(line, window); });
  }
#endif

#if defined(LWT_KEYWORD_AVX2)
  static bool takes_avx2(Path path) {
    return path == Path::avx2 || (path == Path::fastest && __builtin_cpu_supports("avx2"));
  }
#endif

  // The positions window to window + 63 where the anchor bytes of some keyword stand.
  std::uint64_t window_mask(std::string_view line, std::size_t window, Path path) const {
#if defined(__SSE2__)
    if (line.size() >= 17 && path != Path::bytes) return window_mask_16(line, window);
#endif
    std::uint64_t mask = 0;
    const std::size_t end = window_end(line, window);
    for (std::size_t i = window; i < end; ++i) {
      if (candidates_at(line, i) != 0) mask |= std::uint64_t{1} << (i - window);
    }
    return mask;
  }

  // One past the last position of the window that a keyword can begin at.
  static std::size_t window_end(std::string_view line, std::size_t window) {
    const std::size_t positions = line.size() - min_length + 1;
    return window + window_size < positions ? window + window_size : positions;
  }

  // Blocks of n positions read n + 1 bytes (a position is tested with the byte after it). A
  // block that would reach past the line is moved back to end with it; its bits are then
  // placed at the positions they stand for, and those before the window are dropped.
  static std::uint64_t place(std::uint32_t bits, std::size_t block_start, std::size_t window) {
    const std::uint64_t wide = bits;
    return block_start >= window ? wide << (block_start - window) : wide >> (window - block_start);
  }

#if defined(__SSE2__)
  std::uint64_t window_mask_16(std::string_view line, std::size_t window) const {
    constexpr std::size_t block = 16;
    std::uint64_t mask = 0;
    for (std::size_t offset = 0; offset < window_size; offset += block) {
      const std::size_t wanted = window + offset;
      if (wanted + min_length > line.size()) break;
      const std::size_t start =
          wanted + block + 1 <= line.size() ? wanted : line.size() - block - 1;
      const char* p = line.data() + start;
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      __m128i hits = _mm_setzero_si128();
      for (std::size_t g = 0; g < Groups; ++g) {
        hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(here, load_16(first_bytes_[g])),
                                                _mm_cmpeq_epi8(after, load_16(second_bytes_[g]))));
      }
      mask |= place(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)), start, window);
    }
    return mask;
  }

  static __m128i load_16(const std::array<char, 32>& bytes, std::size_t from = 0) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data() + from));
  }
#endif

#if defined(LWT_KEYWORD_AVX2)
  __attribute__((target("avx2"), always_inline)) inline std::uint64_t window_mask_32(
      std::string_view line, std::size_t window) const {
    constexpr std::size_t block = 32;
    std::uint64_t mask = 0;
    for (std::size_t offset = 0; offset < window_size; offset += block) {
      const std::size_t wanted = window + offset;
      if (wanted + min_length > line.size()) break;
      const std::size_t start =
          wanted + block + 1 <= line.size() ? wanted : line.size() - block - 1;
      const char* p = line.data() + start;
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
      __m256i hits = _mm256_setzero_si256();
      for (std::size_t g = 0; g < Groups; ++g) {
        hits = _mm256_or_si256(
            hits, _mm256_and_si256(_mm256_cmpeq_epi8(here, load_32(first_bytes_[g])),
                                   _mm256_cmpeq_epi8(after, load_32(second_bytes_[g]))));
      }
      mask |= place(static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)), start, window);
    }
    return mask;
  }

  __attribute__((target("avx2"), always_inline)) static inline __m256i load_32(
      const std::array<char, 32>& bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes.data()));
  }
#endif

  // The keywords whose anchor bytes stand at positions i and i + 1.
  unsigned candidates_at(std::string_view line, std::size_t i) const {
    return static_cast<unsigned>(first_byte_[static_cast<unsigned char>(line[i])] &
                                 second_byte_[static_cast<unsigned char>(line[i + 1])]);
  }

  // Whether keyword k stands at position i. Where the line has the room, 16 or 32 bytes are
  // compared at once.
  bool holds_at(std::string_view line, std::size_t i, std::size_t k) const {
    const std::size_t length = keywords_[k].size();
    if (length > line.size() - i) return false;
#if defined(__SSE2__)
    const char* here = line.data() + i;
    if (length <= 16 && i + 16 <= line.size()) {
      const auto equal = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(here)), load_16(padded_[k]))));
      return (equal & length_mask_[k]) == length_mask_[k];
    }
    if (i + 32 <= line.size()) {
      const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(here)), load_16(padded_[k]))));
      const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + 16)), load_16(padded_[k], 16))));
      return ((low | high << 16) & length_mask_[k]) == length_mask_[k];
    }
#endif
    const std::string_view keyword = keywords_[k];
    for (std::size_t j = 0; j < length; ++j) {
      if (line[i + j] != keyword[j]) return false;
    }
    return true;
  }

  std::array<std::string_view, Count> keywords_;
  std::array<std::size_t, Count> anchors_;
  std::array<std::uint16_t, 256> first_byte_{};
  std::array<std::uint16_t, 256> second_byte_{};
  // The anchor bytes of each group of keywords 32 times, for the block tests.
  std::size_t group_count_ = 0;
  alignas(32) std::array<std::array<char, 32>, Groups> first_bytes_{};
  alignas(32) std::array<std::array<char, 32>, Groups> second_bytes_{};
  // Each keyword, NUL bytes after it, and a bit for each of its characters.
  alignas(32) std::array<std::array<char, 32>, Count> padded_{};
  std::array<std::uint32_t, Count> length_mask_{};
};

}  // namespace lwt
