#pragma once
// One pass over a line for a whole list of keywords. Every line of the log is searched for a
// dozen keywords; one pass reads each byte once instead of once per keyword.
//
// Where AVX2 is at hand (chosen while the program runs), every position of the line is
// classified at once by three of its bytes: each keyword has an anchor, three bytes of it, and
// the keywords are put into eight buckets by their anchors (keywords with the same anchor share
// one). Two table look-ups per byte, one for each half of it, tell which buckets the byte can
// stand for at each of the three places; where all three agree, 32 positions at a time, the
// bucket's keywords are candidates and only they are compared in full. Names, cities and times
// are full of the capitals and digits that begin a keyword but rarely hold three bytes of one,
// so a line costs a few instructions for every 32 positions and about one comparison for every
// keyword it holds. A line too short for that, or a processor without AVX2, takes the keywords
// one at a time: each gives a mask of the positions where its first and last bytes stand, 16
// positions at a time with SSE2, else byte by byte, and is compared in full only there.
//
// A caller that needs one keyword's position and only whether the others stand anywhere asks
// for their presence: with AVX2 each candidate then compares its bucket's keywords from a table
// in the same steps, whichever bucket it is, and no position but the one asked for is kept.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tally/simd_path.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LWT_KEYWORD_AVX2 1
#endif

namespace lwt {

// The keywords of a search, in order, each with its anchor: where its three anchor bytes begin
// (from 0). Made at compile time, so that a keyword that cannot be searched for stops the build.
template <std::size_t Count>
class KeywordList {
  static_assert(Count >= 1 && Count <= 16, "a keyword set is a 16-bit mask");

 public:
  static constexpr std::size_t count = Count;
  static constexpr std::size_t anchor_length = 3;
  static constexpr std::size_t max_length = 32;

  explicit constexpr KeywordList(const std::array<std::string_view, Count>& keywords,
                                 const std::array<std::size_t, Count>& anchors = {})
      : keywords_(keywords), anchors_(anchors) {
    for (std::size_t k = 0; k < Count; ++k) {
      const std::string_view keyword = keywords[k];
      if (keyword.size() < anchor_length || keyword.size() > max_length) {
        throw "a keyword has 3 to 32 characters";
      }
      if (anchors[k] + anchor_length > keyword.size()) throw "an anchor is three of its bytes";
      for (std::size_t j = 0; j < keyword.size(); ++j) {
        padded_[k][j] = keyword[j];
        framed_[k][max_length + j] = keyword[j];
      }
      length_mask_[k] = keyword.size() == max_length ? ~std::uint32_t{0}
                                                     : (std::uint32_t{1} << keyword.size()) - 1;
    }
  }

  constexpr std::string_view keyword(std::size_t k) const { return keywords_[k]; }
  constexpr std::size_t length(std::size_t k) const { return keywords_[k].size(); }
  constexpr std::size_t anchor(std::size_t k) const { return anchors_[k]; }
  constexpr std::string_view anchor_bytes(std::size_t k) const {
    return keywords_[k].substr(anchors_[k], anchor_length);
  }
  // The keyword in 32 bytes, and a bit for each of its bytes, for the comparison in full.
  const char* padded(std::size_t k) const { return padded_[k].data(); }
  // The keyword in 32 bytes behind 32 others: its 32 bytes from framed(k) + 32 - offset on have
  // it at offset.
  const char* framed(std::size_t k) const { return framed_[k].data(); }
  std::uint32_t length_mask(std::size_t k) const { return length_mask_[k]; }

 private:
  std::array<std::string_view, Count> keywords_;
  std::array<std::size_t, Count> anchors_;
  alignas(16) std::array<std::array<char, max_length>, Count> padded_{};
  std::array<std::array<char, 2 * max_length>, Count> framed_{};
  std::array<std::uint32_t, Count> length_mask_{};
};

// The eight buckets of a keyword list and the tables that classify a byte by its halves.
struct KeywordBuckets {
  static constexpr std::size_t bucket_count = 8;
  static constexpr std::size_t places = 3;  // the anchor bytes

  // For each place, a bit for every bucket that a byte with this low (high) half can stand
  // for; 16 entries, twice, for the two lanes of an AVX2 register.
  std::array<std::array<std::uint8_t, 32>, places> low{};
  std::array<std::array<std::uint8_t, 32>, places> high{};
  // For each place, the buckets of every byte below 128, for a look-up across two registers of
  // 64 (AVX-512 VBMI). A byte from 128 on is looked up as the one 128 below it, which at most
  // makes a candidate that the comparison in full turns down where every anchor byte is below
  // 128 (anchors_below_128): no anchor is missed.
  alignas(64) std::array<std::array<std::uint8_t, 128>, places> below_128{};
  bool anchors_below_128 = true;
  // For every byte of bucket bits, the keywords of those buckets.
  std::array<std::uint16_t, 256> keywords{};
  std::size_t used = 0;  // buckets that hold keywords

  // Keywords with the same anchor bytes share a bucket. While there are more than eight, the
  // two buckets whose union lets the fewest other anchor bytes through are put together.
  template <std::size_t Count>
  static constexpr KeywordBuckets of(const KeywordList<Count>& list) {
    struct Bucket {
      std::uint16_t keywords = 0;
      // The low and high halves that the bucket's anchors have at each place, as bits.
      std::array<std::uint16_t, places> low{};
      std::array<std::uint16_t, places> high{};
    };
    std::array<Bucket, Count> buckets{};
    std::size_t count = 0;
    for (std::size_t k = 0; k < Count; ++k) {
      const std::string_view anchor = list.anchor_bytes(k);
      std::size_t b = 0;
      while (b < count && list.anchor_bytes(static_cast<std::size_t>(
                              std::countr_zero(buckets[b].keywords))) != anchor) {
        ++b;
      }
      if (b == count) ++count;
      buckets[b].keywords |= static_cast<std::uint16_t>(1u << k);
      for (std::size_t j = 0; j < places; ++j) {
        const auto byte = static_cast<unsigned char>(anchor[j]);
        buckets[b].low[j] |= static_cast<std::uint16_t>(1u << (byte & 15));
        buckets[b].high[j] |= static_cast<std::uint16_t>(1u << (byte >> 4));
      }
    }
    const auto let_through = [](const Bucket& bucket) {
      long long anchors = 1;
      for (std::size_t j = 0; j < places; ++j) {
        anchors *= std::popcount(bucket.low[j]) * std::popcount(bucket.high[j]);
      }
      return anchors;
    };
    const auto merged = [](const Bucket& a, const Bucket& b) {
      Bucket both;
      both.keywords = static_cast<std::uint16_t>(a.keywords | b.keywords);
      for (std::size_t j = 0; j < places; ++j) {
        both.low[j] = static_cast<std::uint16_t>(a.low[j] | b.low[j]);
        both.high[j] = static_cast<std::uint16_t>(a.high[j] | b.high[j]);
      }
      return both;
    };
    while (count > bucket_count) {
      std::size_t best_a = 0;
      std::size_t best_b = 1;
      long long best_cost = -1;
      for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b) {
          const long long cost = let_through(merged(buckets[a], buckets[b])) -
                                 let_through(buckets[a]) - let_through(buckets[b]);
          if (best_cost < 0 || cost < best_cost) {
            best_cost = cost;
            best_a = a;
            best_b = b;
          }
        }
      }
      buckets[best_a] = merged(buckets[best_a], buckets[best_b]);
      buckets[best_b] = buckets[count - 1];
      --count;
    }

    KeywordBuckets result;
    result.used = count;
    for (std::size_t b = 0; b < count; ++b) {
      const auto bit = static_cast<std::uint8_t>(1u << b);
      for (std::size_t j = 0; j < places; ++j) {
        for (std::size_t half = 0; half < 16; ++half) {
          if ((buckets[b].low[j] >> half & 1) != 0) {
            result.low[j][half] |= bit;
            result.low[j][half + 16] |= bit;
          }
          if ((buckets[b].high[j] >> half & 1) != 0) {
            result.high[j][half] |= bit;
            result.high[j][half + 16] |= bit;
          }
        }
      }
    }
    for (std::size_t j = 0; j < places; ++j) {
      for (std::size_t byte = 0; byte < 128; ++byte) {
        result.below_128[j][byte] =
            static_cast<std::uint8_t>(result.low[j][byte & 15] & result.high[j][byte >> 4]);
      }
    }
    for (std::size_t k = 0; k < Count; ++k) {
      for (const char c : list.anchor_bytes(k)) {
        if (static_cast<unsigned char>(c) >= 128) result.anchors_below_128 = false;
      }
    }
    for (std::size_t bits = 0; bits < result.keywords.size(); ++bits) {
      for (std::size_t b = 0; b < count; ++b) {
        if ((bits >> b & 1) != 0) result.keywords[bits] |= buckets[b].keywords;
      }
    }
    return result;
  }
};

// The searches over the keywords of List, a KeywordList with static storage.
template <const auto& List>
class KeywordSearch {
  static constexpr std::size_t Count = std::remove_cvref_t<decltype(List)>::count;
  static constexpr std::size_t min_length = std::remove_cvref_t<decltype(List)>::anchor_length;

 public:
  static constexpr std::size_t not_found = Count;
  static constexpr std::size_t no_position = static_cast<std::size_t>(-1);

  // For every keyword, the position (from 0) of its first occurrence in the line, or
  // no_position; and a bit for every keyword found.
  struct Found {
    std::array<std::size_t, Count> position;
    unsigned keywords;
  };

  // How the candidates are found. All give the same results; `fastest` takes the one of the
  // run's SimdPath (simd_path.hpp): the widest the processor has, unless the environment names
  // another. The others are there for the tests, which compare them.
  enum class Path { fastest, bytes, sse2, avx2, avx512 };

  static Path path_of_run() {
    switch (simd_path()) {
      case SimdPath::scalar:
        return Path::bytes;
      case SimdPath::sse2:
        return Path::sse2;
      case SimdPath::avx2:
        return Path::avx2;
      case SimdPath::avx512:
        return Path::avx512;
    }
    return Path::bytes;
  }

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
      case Path::avx512:
#if defined(LWT_KEYWORD_AVX2)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512vbmi");
#else
        return false;
#endif
    }
    return false;
  }

  // The lowest numbered keyword that the line holds anywhere, or not_found.
  static std::size_t first_in_order(std::string_view line, Path path = Path::fastest) {
    if (path == Path::fastest) path = path_of_run();
#if defined(LWT_KEYWORD_AVX2)
    if (takes_avx2(path) && classifies(line.size())) {
      return first_in_order_avx2(line);
    }
#endif
#if defined(__SSE2__)
    if (path != Path::bytes) {
      Masks masks;
      return first_in_order_with(line, [line, &masks](std::size_t window) -> const Masks& {
        window_masks_16(line, window, masks);
        return masks;
      });
    }
#endif
    Masks masks;
    return first_in_order_with(line, [line, &masks](std::size_t window) -> const Masks& {
      window_masks_bytes(line, window, masks);
      return masks;
    });
  }

  // Whether the line holds each keyword (a bit for every keyword found), and where keyword
  // First begins first (no_position if nowhere): what a caller needs that wants only one position.
  struct Presence {
    unsigned keywords;
    std::size_t first;
  };

  template <std::size_t First>
  static Presence presence(std::string_view line, Path path = Path::fastest) {
    static_assert(First < Count);
    if (path == Path::fastest) path = path_of_run();
#if defined(LWT_KEYWORD_AVX2)
    if (path == Path::avx512 && classifies(line.size()) && slots_hold_keywords &&
        buckets.anchors_below_128) {
      return presence_avx512<First>(line);
    }
    if (takes_avx2(path) && classifies(line.size()) && slots_hold_keywords) {
      return presence_avx2<First>(line);
    }
#endif
    const Found found = first_positions(line, path);
    return {found.keywords, found.position[First]};
  }

  static Found first_positions(std::string_view line, Path path = Path::fastest) {
    if (path == Path::fastest) path = path_of_run();
#if defined(LWT_KEYWORD_AVX2)
    if (takes_avx2(path) && classifies(line.size())) {
      return first_positions_avx2(line);
    }
#endif
#if defined(__SSE2__)
    if (path != Path::bytes) {
      Masks masks;
      return first_positions_with(line, [line, &masks](std::size_t window) -> const Masks& {
        window_masks_16(line, window, masks);
        return masks;
      });
    }
#endif
    Masks masks;
    return first_positions_with(line, [line, &masks](std::size_t window) -> const Masks& {
      window_masks_bytes(line, window, masks);
      return masks;
    });
  }

 private:
  static constexpr std::size_t window_size = 64;
  static constexpr unsigned all_keywords = (1u << Count) - 1;

  // Whether keyword k stands at position i, which leaves room for it in the line. Where the
  // line has the room, 16 or 32 bytes are compared at once.
  static bool holds_at(std::string_view line, std::size_t i, std::size_t k) {
    const std::size_t length = List.length(k);
#if defined(__SSE2__)
    const char* here = line.data() + i;
    const char* keyword = List.padded(k);
    const std::uint32_t all = List.length_mask(k);
    if (length <= 16 && i + 16 <= line.size()) {
      const auto equal = static_cast<std::uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(load_16(here), load_16(keyword))));
      return (equal & all) == all;
    }
    if (i + 32 <= line.size()) {
      const auto low = static_cast<std::uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(load_16(here), load_16(keyword))));
      const auto high = static_cast<std::uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(load_16(here + 16), load_16(keyword + 16))));
      return ((low | high << 16) & all) == all;
    }
#endif
    const std::string_view keyword_text = List.keyword(k);
    for (std::size_t j = 0; j < length; ++j) {
      if (line[i + j] != keyword_text[j]) return false;
    }
    return true;
  }

#if defined(__SSE2__)
  static __m128i load_16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
#endif

  // ---- one keyword at a time ----

  // For every keyword, the positions window to window + 63 where its first and last bytes
  // stand (the whole keyword then fits in the line).
  using Masks = std::array<std::uint64_t, Count>;

  // The keywords whose mask has a position, as bits.
  static unsigned keywords_with_positions(const Masks& masks) {
    return [&masks]<std::size_t... K>(std::index_sequence<K...>) {
      return ((static_cast<unsigned>(masks[K] != 0) << K) | ...);
    }
    (std::make_index_sequence<Count>());
  }

  // The first position of the mask where keyword k stands in full, or no_position.
  static std::size_t first_holding(std::string_view line, std::size_t window, std::uint64_t mask,
                                   std::size_t k) {
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t i = window + static_cast<std::size_t>(std::countr_zero(mask));
      if (holds_at(line, i, k)) return i;
    }
    return no_position;
  }

  // masks_of(window) gives the masks of a window.
  template <typename WindowMasks>
  static std::size_t first_in_order_with(std::string_view line, const WindowMasks& masks_of) {
    unsigned wanted = all_keywords;
    std::size_t found = not_found;
    for (std::size_t window = 0; window + min_length <= line.size(); window += window_size) {
      const Masks& masks = masks_of(window);
      for (unsigned candidates = keywords_with_positions(masks) & wanted; candidates != 0;
           candidates &= candidates - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
        if (first_holding(line, window, masks[k], k) != no_position) {
          found = k;
          // Only a keyword that stands earlier in the list can still change the result.
          wanted = (1u << k) - 1;
          break;
        }
      }
      if (wanted == 0) break;
    }
    return found;
  }

  template <typename WindowMasks>
  static Found first_positions_with(std::string_view line, const WindowMasks& masks_of) {
    Found found;
    found.position.fill(no_position);
    unsigned wanted = all_keywords;
    for (std::size_t window = 0; window + min_length <= line.size() && wanted != 0;
         window += window_size) {
      const Masks& masks = masks_of(window);
      for (unsigned candidates = keywords_with_positions(masks) & wanted; candidates != 0;
           candidates &= candidates - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
        const std::size_t at = first_holding(line, window, masks[k], k);
        if (at != no_position) {
          found.position[k] = at;
          wanted &= ~(1u << k);
        }
      }
    }
    found.keywords = ~wanted & all_keywords;
    return found;
  }

  static constexpr char first_byte(std::size_t k) {
    return List.keyword(k).front();
  }
  static constexpr char last_byte(std::size_t k) {
    return List.keyword(k).back();
  }

  // Keyword k can begin at positions 0 to line.size() - its length.
  static std::uint64_t window_mask_bytes(std::string_view line, std::size_t window, std::size_t k) {
    if (line.size() < List.length(k)) return 0;
    const std::size_t positions = line.size() - List.length(k) + 1;
    const std::size_t end = window + window_size < positions ? window + window_size : positions;
    std::uint64_t mask = 0;
    for (std::size_t i = window; i < end; ++i) {
      const bool anchored =
          line[i] == first_byte(k) && line[i + List.length(k) - 1] == last_byte(k);
      mask |= static_cast<std::uint64_t>(anchored) << (i - window);
    }
    return mask;
  }

  static void window_masks_bytes(std::string_view line, std::size_t window, Masks& masks) {
    for (std::size_t k = 0; k < Count; ++k) masks[k] = window_mask_bytes(line, window, k);
  }

  // A block tests the positions from its start on. Where that would reach past the line, the
  // block is moved back so that the last position it tests is the last one wanted; its bits are
  // then placed at the positions they stand for, and those before the window (tested by the
  // window before) are dropped.
  static std::uint64_t place(std::uint32_t bits, std::size_t block_start, std::size_t window) {
    const std::uint64_t wide = bits;
    return block_start >= window ? wide << (block_start - window) : wide >> (window - block_start);
  }

#if defined(__SSE2__)
  static void window_masks_16(std::string_view line, std::size_t window, Masks& masks) {
    constexpr std::size_t sse_block = 16;
    for (std::size_t k = 0; k < Count; ++k) {
      const std::size_t last = List.length(k) - 1;
      if (line.size() < sse_block + last) {
        masks[k] = window_mask_bytes(line, window, k);
        continue;
      }
      const __m128i first = _mm_set1_epi8(first_byte(k));
      const __m128i second = _mm_set1_epi8(last_byte(k));
      const std::size_t latest = line.size() - sse_block - last;
      std::uint64_t mask = 0;
      for (std::size_t offset = 0; offset < window_size; offset += sse_block) {
        const std::size_t wanted = window + offset;
        if (wanted + last >= line.size()) break;
        const std::size_t start = wanted < latest ? wanted : latest;
        const char* p = line.data() + start;
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(load_16(p), first),
                                           _mm_cmpeq_epi8(load_16(p + last), second));
        mask |= place(static_cast<std::uint32_t>(_mm_movemask_epi8(hits)), start, window);
      }
      masks[k] = mask;
    }
  }
#endif

  // ---- every position classified at once (AVX2) ----

#if defined(LWT_KEYWORD_AVX2)
  static constexpr KeywordBuckets buckets = KeywordBuckets::of(List);
  static constexpr std::size_t places = KeywordBuckets::places;
  static constexpr std::size_t block = 32;

  // The AVX-512 path takes the AVX2 searches where it has none of its own.
  static bool takes_avx2(Path path) {
    return path == Path::avx2 || path == Path::avx512;
  }

  // The lengths the scan hands over, a record and a logon pair, are classified by code unrolled
  // for them; other lines take the keywords one at a time.
  static bool classifies(std::size_t size) {
    return size == 64 || size == 128;
  }

  __attribute__((target("avx2"))) static std::size_t first_in_order_avx2(std::string_view line) {
    const unsigned keywords = first_positions_avx2(line).keywords;
    return keywords == 0 ? not_found : static_cast<std::size_t>(std::countr_zero(keywords));
  }

  __attribute__((target("avx2"))) static Found first_positions_avx2(std::string_view line) {
    return line.size() == 64 ? first_positions_classified<64>(line.data())
                             : first_positions_classified<128>(line.data());
  }

  __attribute__((target("avx2"), always_inline)) static inline __m256i load_32(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }

  // The buckets that the byte at each of 32 positions can stand for at place j of an anchor.
  __attribute__((target("avx2"), always_inline)) static inline __m256i buckets_at(const char* p,
                                                                                  std::size_t j) {
    const __m256i bytes = load_32(p + j);
    const __m256i halves = _mm256_set1_epi8(0x0f);
    const __m256i low = _mm256_and_si256(bytes, halves);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), halves);
    return _mm256_and_si256(_mm256_shuffle_epi8(load_32(buckets.low[j].data()), low),
                            _mm256_shuffle_epi8(load_32(buckets.high[j].data()), high));
  }

  // The bucket bits of the 32 anchor positions from Start on, into bits[Start...], and a bit in
  // the masks (64 positions each) for every position that has any.
  template <std::size_t Start, std::size_t Size>
  __attribute__((target("avx2"), always_inline)) static inline void classify_block(
      const char* line, std::array<std::uint8_t, Size>& bits,
      std::array<std::uint64_t, Size / window_size>& masks) {
    const char* p = line + Start;
    const __m256i in_buckets =
        _mm256_and_si256(_mm256_and_si256(buckets_at(p, 0), buckets_at(p, 1)), buckets_at(p, 2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bits.data() + Start), in_buckets);
    const std::uint64_t any = ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(in_buckets, _mm256_setzero_si256())));
    constexpr std::size_t word = Start / window_size;
    constexpr std::size_t shift = Start % window_size;
    masks[word] |= any << shift;
    if constexpr (shift > window_size - block) masks[word + 1] |= any >> (window_size - shift);
  }

  // Whether keyword k stands at position i of a line of Size bytes, which leaves room for it:
  // the 32 bytes from i on, or the last 32 of the line, against the keyword placed where it
  // stands in them. No branch depends on the keyword or its place.
  template <std::size_t Size>
  __attribute__((target("avx2"), always_inline)) static inline bool holds_in(const char* line,
                                                                             std::size_t i,
                                                                             std::size_t k) {
    constexpr std::size_t last_block = Size - block;
    const std::size_t from = i < last_block ? i : last_block;
    const std::size_t offset = i - from;
    const __m256i here = load_32(line + from);
    const __m256i keyword = load_32(List.framed(k) + block - offset);
    const std::uint32_t wanted = List.length_mask(k) << offset;
    const auto equal =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, keyword)));
    return (equal & wanted) == wanted;
  }

  // Every block of 32 anchor positions of a line of Size bytes; the last one is moved back so
  // that its anchors end with the line (its bits for the positions it shares with the block
  // before are the same).
  template <std::size_t Size>
  __attribute__((target("avx2"))) static Found first_positions_classified(const char* line) {
    static_assert(Size % window_size == 0);
    constexpr std::size_t last_start = Size - block - (places - 1);
    alignas(32) std::array<std::uint8_t, Size> bits;
    std::array<std::uint64_t, Size / window_size> masks{};
    [ line, &bits, &masks ]<std::size_t... B>(std::index_sequence<B...>)
        __attribute__((target("avx2"))) {
      (classify_block<(B * block < last_start ? B * block : last_start), Size>(line, bits, masks),
       ...);
    }
    (std::make_index_sequence<Size / block>());

    // The positions are taken from the last to the first: a keyword's first occurrence is the
    // one written last, and no candidate waits for the outcome of another.
    Found found;
    found.position.fill(no_position);
    found.keywords = 0;
    for (std::size_t word = masks.size(); word-- > 0;) {
      for (std::uint64_t mask = masks[word]; mask != 0;) {
        const auto bit = static_cast<std::size_t>(63 - std::countl_zero(mask));
        mask &= ~(std::uint64_t{1} << bit);
        const std::size_t at = word * window_size + bit;
        for (unsigned candidates = buckets.keywords[bits[at]]; candidates != 0;
             candidates &= candidates - 1) {
          const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
          const std::size_t anchor = List.anchor(k);
          if (at < anchor || at - anchor + List.length(k) > Size) continue;
          if (holds_in<Size>(line, at - anchor, k)) {
            found.position[k] = at - anchor;
            found.keywords |= 1u << k;
          }
        }
      }
    }
    return found;
  }

  template <std::size_t First>
  __attribute__((target("avx2"))) static Presence presence_avx2(std::string_view line) {
    return line.size() == 64 ? presence_classified<64, First>(line.data())
                             : presence_classified<128, First>(line.data());
  }

  // A keyword as a candidate of its bucket is compared: its bytes in 16 (a bit in mask for each),
  // its bit, and where its anchor stands in it. A slot without a keyword has no bit, and its
  // anchor lies past every candidate's position.
  struct Slot {
    alignas(16) std::array<char, 16> bytes{};
    std::uint32_t mask = 0;
    std::uint32_t keyword = 0;
    std::uint32_t anchor = 256;
    std::uint32_t length = 0;
  };
  static constexpr std::size_t slot_length = 16;

  static constexpr std::size_t slots_per_bucket = [] {
    std::size_t most = 1;
    for (std::size_t b = 0; b < KeywordBuckets::bucket_count; ++b) {
      const auto in_bucket = static_cast<std::size_t>(std::popcount(buckets.keywords[1u << b]));
      most = in_bucket > most ? in_bucket : most;
    }
    return most;
  }();

  static constexpr bool slots_hold_keywords = [] {
    for (std::size_t k = 0; k < Count; ++k) {
      if (List.length(k) > slot_length) return false;
    }
    return true;
  }();

  using BucketSlots = std::array<std::array<Slot, slots_per_bucket>, KeywordBuckets::bucket_count>;
  static constexpr BucketSlots bucket_slots = [] {
    BucketSlots slots{};
    for (std::size_t b = 0; b < buckets.used; ++b) {
      std::size_t s = 0;
      for (std::size_t k = 0; k < Count; ++k) {
        if ((buckets.keywords[1u << b] >> k & 1) == 0) continue;
        Slot& slot = slots[b][s++];
        const std::string_view keyword = List.keyword(k);
        for (std::size_t j = 0; j < keyword.size() && j < slot_length; ++j)
          slot.bytes[j] = keyword[j];
        slot.mask = (std::uint32_t{1} << keyword.size()) - 1;
        slot.keyword = std::uint32_t{1} << k;
        slot.anchor = static_cast<std::uint32_t>(List.anchor(k));
        slot.length = static_cast<std::uint32_t>(keyword.size());
      }
    }
    return slots;
  }();

  // Every candidate compares the keywords of its buckets in the same steps, whichever they are.
  // The candidates come from the first to the last, so keyword First's first position is the one
  // kept.
  template <std::size_t Size, std::size_t First>
  __attribute__((target("avx2"))) static Presence presence_classified(const char* line) {
    static_assert(Size % window_size == 0);
    constexpr std::size_t last_start = Size - block - (places - 1);
    alignas(32) std::array<std::uint8_t, Size> bits;
    std::array<std::uint64_t, Size / window_size> masks{};
    [ line, &bits, &masks ]<std::size_t... B>(std::index_sequence<B...>)
        __attribute__((target("avx2"))) {
      (classify_block<(B * block < last_start ? B * block : last_start), Size>(line, bits, masks),
       ...);
    }
    (std::make_index_sequence<Size / block>());
    // The line with room behind it, so that 16 bytes from any start can be read.
    alignas(32) std::array<char, Size + block> room;
    for (std::size_t i = 0; i < Size; i += block) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(room.data() + i), load_32(line + i));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(room.data() + Size), _mm256_setzero_si256());

    Presence found{0, no_position};
    for (std::size_t word = 0; word < masks.size(); ++word) {
      for (std::uint64_t mask = masks[word]; mask != 0; mask &= mask - 1) {
        const std::size_t at =
            word * window_size + static_cast<std::size_t>(std::countr_zero(mask));
        for (unsigned in = bits[at]; in != 0; in &= in - 1) {
          const auto& slots = bucket_slots[static_cast<std::size_t>(std::countr_zero(in))];
          for (std::size_t s = 0; s < slots_per_bucket; ++s) {
            const Slot& slot = slots[s];
            // Before the line's start the difference wraps around, past the largest start.
            const std::size_t start = at - slot.anchor;
            const bool fits = start <= Size - slot.length;
            const std::size_t from = fits ? start : 0;
            const auto equal = static_cast<std::uint32_t>(_mm_movemask_epi8(
                _mm_cmpeq_epi8(load_16(room.data() + from), load_16(slot.bytes.data()))));
            const bool holds = fits && (equal & slot.mask) == slot.mask;
            const bool first =
                holds && slot.keyword == (1u << First) && (found.keywords >> First & 1) == 0;
            found.first = first ? start : found.first;
            found.keywords |= holds ? slot.keyword : 0;
          }
        }
      }
    }
    return found;
  }

  // ---- 64 positions at a time (AVX-512 F, BW, VL and VBMI) ----

#define LWT_KEYWORD_AVX512_TARGET "avx2,avx512f,avx512bw,avx512vl,avx512vbmi"

  template <std::size_t First>
  __attribute__((target(LWT_KEYWORD_AVX512_TARGET))) static Presence presence_avx512(
      std::string_view line) {
    return line.size() == 64 ? presence_classified_512<64, First>(line.data())
                             : presence_classified_512<128, First>(line.data());
  }

  // The buckets that the byte at each of 64 positions from p can stand for at place j of an
  // anchor; the bytes outside `readable` are not read.
  __attribute__((target(LWT_KEYWORD_AVX512_TARGET), always_inline)) static inline __m512i
  buckets_at_512(const char* p, std::size_t j, __mmask64 readable) {
    const __m512i bytes = _mm512_maskz_loadu_epi8(readable, p + j);
    return _mm512_permutex2var_epi8(_mm512_load_si512(buckets.below_128[j].data()), bytes,
                                    _mm512_load_si512(buckets.below_128[j].data() + 64));
  }

  // The bucket bits of the 64 anchor positions from Start on, into bits[Start...]; the mask of
  // those that have any, of the positions whose anchor ends in the line.
  template <std::size_t Start, std::size_t Size>
  __attribute__((target(LWT_KEYWORD_AVX512_TARGET), always_inline)) static inline std::uint64_t
  classify_block_512(const char* line, std::array<std::uint8_t, Size>& bits) {
    static_assert(Start + window_size <= Size);
    constexpr std::size_t room = Size - Start;  // bytes from Start to the line's end
    const auto readable = [](std::size_t j) {
      return room >= window_size + j ? ~__mmask64{0} : ~__mmask64{0} >> j;
    };
    const char* p = line + Start;
    const __m512i in_buckets = _mm512_and_si512(
        _mm512_and_si512(buckets_at_512(p, 0, readable(0)), buckets_at_512(p, 1, readable(1))),
        buckets_at_512(p, 2, readable(2)));
    _mm512_store_si512(bits.data() + Start, in_buckets);
    return _mm512_test_epi8_mask(in_buckets, in_buckets) & readable(places - 1);
  }

  // As presence_classified, with the candidates of 64 positions from one mask, and each keyword
  // compared where it would stand by a load of its bytes alone.
  template <std::size_t Size, std::size_t First>
  __attribute__((target(LWT_KEYWORD_AVX512_TARGET))) static Presence presence_classified_512(
      const char* line) {
    static_assert(Size % window_size == 0);
    alignas(64) std::array<std::uint8_t, Size> bits;
    std::array<std::uint64_t, Size / window_size> masks;
    [ line, &bits, &masks ]<std::size_t... B>(std::index_sequence<B...>)
        __attribute__((target(LWT_KEYWORD_AVX512_TARGET))) {
      ((masks[B] = classify_block_512<B * window_size, Size>(line, bits)), ...);
    }
    (std::make_index_sequence<Size / window_size>());

    Presence found{0, no_position};
    for (std::size_t word = 0; word < masks.size(); ++word) {
      for (std::uint64_t mask = masks[word]; mask != 0; mask &= mask - 1) {
        const std::size_t at =
            word * window_size + static_cast<std::size_t>(std::countr_zero(mask));
        for (unsigned in = bits[at]; in != 0; in &= in - 1) {
          const auto& slots = bucket_slots[static_cast<std::size_t>(std::countr_zero(in))];
          for (std::size_t s = 0; s < slots_per_bucket; ++s) {
            const Slot& slot = slots[s];
            // Before the line's start the difference wraps around, past the largest start.
            const std::size_t start = at - slot.anchor;
            const bool fits = start <= Size - slot.length;
            const std::size_t from = fits ? start : 0;
            const auto wanted = static_cast<__mmask16>(slot.mask);
            const __m128i here = _mm_maskz_loadu_epi8(wanted, line + from);
            const bool holds = fits && _mm_mask_cmpeq_epi8_mask(
                                           wanted, here, load_16(slot.bytes.data())) == wanted;
            const bool first =
                holds && slot.keyword == (1u << First) && (found.keywords >> First & 1) == 0;
            found.first = first ? start : found.first;
            found.keywords |= holds ? slot.keyword : 0;
          }
        }
      }
    }
    return found;
  }
#undef LWT_KEYWORD_AVX512_TARGET
#endif
};

}  // namespace lwt
