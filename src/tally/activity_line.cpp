#include "tally/activity_line.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tally/download_table.hpp"
#include "tally/keyword_search.hpp"
#include "tally/simd_path.hpp"

namespace lwt {
namespace {

// The keywords in the order in which they are tried: the first one a line holds decides. One
// pass over the line finds where each of them first stands, and also the "using " that a
// transfer line carries before its protocol letter.
enum ActivityKeyword : std::size_t {
  downloaded,
  aborted,
  uploaded,
  switched_450,
  temp_password,
  operator_paged,
  security_violation,
  automatic_lockout,
  exited_to_dos,
  locked_out_attempt,
  password_failed,
  password_changed,
  keyword_count,
  using_marker = keyword_count,
  search_count
};

// Each keyword is found by three of its bytes, its anchor, and keywords with the same anchor
// are found together: "Dow", "ted", ">> ", "ted", "wor", "Ope", "SV!", "ock", "ted", "ock",
// "wor", "wor", "usi". Eight different anchors, bytes that file names, times and the other
// lines' words rarely hold.
constexpr KeywordList<search_count> activity_keywords(
    {
        "Downloaded",
        "Aborted",
        ">> uploaded <<",
        "Change to 450 baud completed",
        "Temp password",
        "Operator paged",
        "SV!",
        "Automatic Lockout",
        "Exited to DOS",
        "Locked out attempt",
        "Password Attempt Failed",
        "Password changed to",
        "using ",
    },
    {0, 4, 0, 25, 9, 0, 0, 11, 3, 1, 4, 4, 0});

using ActivitySearch = KeywordSearch<activity_keywords>;

// The counter that each keyword but the two transfers counts under.
constexpr std::array<std::int64_t CallerStatistics::*, keyword_count> counter_of = {
    nullptr,  // downloaded: count_download_using
    &CallerStatistics::download_aborts,
    nullptr,  // uploaded: count_upload_using
    &CallerStatistics::calls_switched_450,
    &CallerStatistics::security_limit_changes,
    &CallerStatistics::operator_pages,
    &CallerStatistics::security_violations,
    &CallerStatistics::users_locked_out,
    &CallerStatistics::exits_to_dos,
    &CallerStatistics::locked_out_attempts,
    &CallerStatistics::password_failures,
    &CallerStatistics::password_changes,
};

constexpr std::size_t absent = ActivitySearch::no_position;
constexpr std::size_t protocol_marker_length = 6;  // "using "
constexpr std::size_t name_start = 7;              // position 8
constexpr std::size_t name_length = 12;

// 1 for XMODEM, 0 for ASCII: added to the two counters, so that the mix of protocols costs no
// mispredicted branches.
std::int64_t xmodem_count(char letter) {
  return letter == 'X' || letter == 'x' ? 1 : 0;
}

std::int64_t xmodem_count(const std::string& protocol_letter) {
  return protocol_letter.size() == 1 ? xmodem_count(protocol_letter[0]) : 0;
}

// The first letter a log's transfer lines give, or one after a line that emptied it.
[[gnu::noinline]] void set_letter(std::string& protocol_letter, char letter) {
  protocol_letter.assign(1, letter);
}

// A transfer line that says "using " sets the letter the caller chose; one that does not keeps
// the letter of the transfer line met before it. Gives the transfer's xmodem_count.
[[gnu::always_inline]] inline std::int64_t take_protocol_letter(std::string_view line,
                                                                std::size_t using_at,
                                                                CallerStatistics& statistics) {
  std::string& protocol_letter = statistics.protocol_letter;
  if (using_at == absent) return xmodem_count(protocol_letter);
  statistics.protocol_letter_known = true;
  const std::size_t at = using_at + protocol_marker_length;
  if (at >= line.size()) {
    protocol_letter.clear();
    return 0;
  }
  const char letter = line[at];
  if (protocol_letter.size() == 1) {
    protocol_letter[0] = letter;
  } else {
    set_letter(protocol_letter, letter);
  }
  return xmodem_count(letter);
}

// Positions 8 to 19, cut at the first "=", or else at the first blank. The "=" and the blanks
// are found as masks of the twelve positions (sixteen bytes compared at once where SSE2 is at
// hand), without a branch per character; the same sixteen bytes, cut, give the name's words for
// the download table.
[[gnu::always_inline]] inline ShortName download_file_name(std::string_view line) {
  if (line.size() <= name_start) return {{}, 0, 0};
  const std::string_view name = line.substr(name_start, name_length);
  unsigned equals = 0;
  unsigned blanks = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  if (line.size() >= name_start + 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data()));
    equals = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('='))));
    blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    const unsigned end = 1u << name_length;
    const auto cut = std::countr_zero(((equals & (end - 1)) != 0 ? equals : blanks) | end);
    const __m128i kept = _mm_and_si128(
        bytes, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(cut)),
                              _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)));
    return {name.substr(0, static_cast<std::size_t>(cut)),
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(kept)),
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(kept, kept)))};
  }
#endif
  for (std::size_t i = 0; i < name.size(); ++i) {
    equals |= static_cast<unsigned>(name[i] == '=') << i;
    blanks |= static_cast<unsigned>(name[i] == ' ') << i;
  }
  const unsigned end = 1u << name.size();
  equals &= end - 1;
  blanks &= end - 1;
  const auto cut =
      static_cast<std::size_t>(std::countr_zero((equals != 0 ? equals : blanks) | end));
  return short_name(name.substr(0, cut));
}

[[gnu::always_inline]] inline void count_download_named(std::string_view line, std::size_t using_at,
                                                        const ShortName& name,
                                                        CallerStatistics& statistics,
                                                        DownloadTable& table) {
  statistics.files_downloaded += 1;
  const std::int64_t xmodem = take_protocol_letter(line, using_at, statistics);
  statistics.downloads_xmodem += xmodem;
  statistics.downloads_ascii += 1 - xmodem;
  statistics.downloads_unsettled += statistics.protocol_letter_known ? 0 : 1;
  record_download(name.text, name.low, name.high, table);
}

[[gnu::always_inline]] inline void count_download_using(std::string_view line, std::size_t using_at,
                                                        CallerStatistics& statistics,
                                                        DownloadTable& table) {
  count_download_named(line, using_at, download_file_name(line), statistics, table);
}

void count_upload_using(std::string_view line, std::size_t using_at, CallerStatistics& statistics) {
  statistics.files_uploaded += 1;
  const std::int64_t xmodem = take_protocol_letter(line, using_at, statistics);
  statistics.uploads_xmodem += xmodem;
  statistics.uploads_ascii += 1 - xmodem;
  statistics.uploads_unsettled += statistics.protocol_letter_known ? 0 : 1;
}

std::size_t using_position(std::string_view line) {
  return ActivitySearch::first_positions(line).position[using_marker];
}

constexpr std::size_t record_size = 64;

// The first position of the mask where the text stands in full in the record, or absent.
template <std::size_t Size>
[[gnu::always_inline]] inline std::size_t first_holding(const char* record,
                                                        std::uint64_t candidates,
                                                        const char (&text)[Size]) {
  constexpr std::size_t length = Size - 1;
  for (; candidates != 0; candidates &= candidates - 1) {
    const auto position = static_cast<std::size_t>(std::countr_zero(candidates));
    if (position + length <= record_size && std::memcmp(record + position, text, length) == 0) {
      return position;
    }
  }
  return absent;
}

#if defined(__SSE2__)
// The first "using " of a record of 64 bytes, or absent: its "u" found sixteen positions at a
// time, the text compared only there (a download line's name and time hold capitals and digits).
std::size_t first_using(const char* record) {
  const auto block = [record](std::size_t from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + from));
    return std::uint64_t{static_cast<std::uint32_t>(
               _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('u'))))}
           << from;
  };
  const std::uint64_t u = block(0) | block(16) | block(32) | block(48);
  return first_holding(record, u, "using ");
}
#endif

#if defined(LWT_KEYWORD_AVX2)
// The keywords a record of 64 bytes holds, as bits, and where its first "using " stands: the
// list's buckets (KeywordSearch's) classify the record's anchor positions by three bytes, 32 at
// a time, and only the candidates are compared in full, first to last, so that the first
// "using " is the one kept. A record without a candidate is done after the two blocks.
struct RecordKeywords {
  unsigned keywords;
  std::size_t using_at;
};

constexpr KeywordBuckets activity_buckets = KeywordBuckets::of(activity_keywords);

__attribute__((target("avx2"), always_inline)) inline __m256i load_32(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// The buckets that the byte at each of 32 positions can stand for at place j of an anchor.
template <std::size_t J>
__attribute__((target("avx2"), always_inline)) inline __m256i buckets_at(const char* p) {
  const __m256i bytes = load_32(p + J);
  const __m256i halves = _mm256_set1_epi8(0x0f);
  const __m256i low = _mm256_and_si256(bytes, halves);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), halves);
  return _mm256_and_si256(_mm256_shuffle_epi8(load_32(activity_buckets.low[J].data()), low),
                          _mm256_shuffle_epi8(load_32(activity_buckets.high[J].data()), high));
}

// The buckets each of the 32 anchor positions from p on can stand for.
__attribute__((target("avx2"), always_inline)) inline __m256i buckets_of(const char* p) {
  static_assert(KeywordBuckets::places == 3);
  return _mm256_and_si256(_mm256_and_si256(buckets_at<0>(p), buckets_at<1>(p)), buckets_at<2>(p));
}

// A bit for every position with a bucket.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t any_bucket(__m256i in_buckets) {
  return std::uint64_t{~static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(in_buckets, _mm256_setzero_si256())))};
}

__attribute__((target("avx2"))) RecordKeywords record_keywords_avx2(const char* record) {
  constexpr std::size_t block = 32;
  constexpr std::size_t second = record_size - block - (KeywordBuckets::places - 1);  // 30
  const __m256i first = buckets_of(record);
  const __m256i last = buckets_of(record + second);
  std::uint64_t candidates = any_bucket(first) | any_bucket(last) << second;
  RecordKeywords found{0, absent};
  if (candidates == 0) return found;

  alignas(32) std::array<std::uint8_t, record_size> bits;
  _mm256_store_si256(reinterpret_cast<__m256i*>(bits.data()), first);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(bits.data() + second), last);
  for (; candidates != 0; candidates &= candidates - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(candidates));
    for (unsigned keywords = activity_buckets.keywords[bits[at]]; keywords != 0;
         keywords &= keywords - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(keywords));
      const std::size_t anchor = activity_keywords.anchor(k);
      if (at < anchor || at - anchor + activity_keywords.length(k) > record_size) continue;
      // The 32 bytes from the keyword's start on, or the last 32, against the keyword placed
      // where it stands in them.
      const std::size_t start = at - anchor;
      const std::size_t from = start < block ? start : block;
      const std::size_t offset = start - from;
      const auto equal = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
          load_32(record + from), load_32(activity_keywords.framed(k) + block - offset))));
      const std::uint32_t wanted = activity_keywords.length_mask(k) << offset;
      if ((equal & wanted) != wanted) continue;
      if (k == using_marker && (found.keywords >> using_marker & 1) == 0) found.using_at = start;
      found.keywords |= 1u << k;
    }
  }
  return found;
}

// The same with AVX-512 (F, BW, VL and VBMI): the record's 64 anchor positions in one register,
// each place's buckets from one look-up of its bytes (KeywordBuckets::below_128), and each
// candidate compared by a load of the keyword's bytes alone.
#define LWT_ACTIVITY_AVX512_TARGET "avx2,avx512f,avx512bw,avx512vl,avx512vbmi"
static_assert(activity_buckets.anchors_below_128);

template <std::size_t J>
__attribute__((target(LWT_ACTIVITY_AVX512_TARGET), always_inline)) inline __m512i buckets_at_512(
    const char* record) {
  // The bytes past the record are not read; the positions whose anchor they would end are
  // dropped below.
  const __m512i bytes = _mm512_maskz_loadu_epi8(~__mmask64{0} >> J, record + J);
  return _mm512_permutex2var_epi8(_mm512_load_si512(activity_buckets.below_128[J].data()), bytes,
                                  _mm512_load_si512(activity_buckets.below_128[J].data() + 64));
}

__attribute__((target(LWT_ACTIVITY_AVX512_TARGET))) RecordKeywords record_keywords_avx512(
    const char* record) {
  static_assert(KeywordBuckets::places == 3 && record_size == 64);
  const __m512i in_buckets =
      _mm512_and_si512(_mm512_and_si512(buckets_at_512<0>(record), buckets_at_512<1>(record)),
                       buckets_at_512<2>(record));
  std::uint64_t candidates =
      _mm512_test_epi8_mask(in_buckets, in_buckets) & ~__mmask64{0} >> (KeywordBuckets::places - 1);
  RecordKeywords found{0, absent};
  if (candidates == 0) return found;

  alignas(64) std::array<std::uint8_t, record_size> bits;
  _mm512_store_si512(bits.data(), in_buckets);
  for (; candidates != 0; candidates &= candidates - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(candidates));
    for (unsigned keywords = activity_buckets.keywords[bits[at]]; keywords != 0;
         keywords &= keywords - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(keywords));
      const std::size_t anchor = activity_keywords.anchor(k);
      if (at < anchor || at - anchor + activity_keywords.length(k) > record_size) continue;
      const std::size_t start = at - anchor;
      const __mmask32 wanted = activity_keywords.length_mask(k);
      const __m256i here = _mm256_maskz_loadu_epi8(wanted, record + start);
      if (_mm256_mask_cmpeq_epi8_mask(wanted, here, load_32(activity_keywords.padded(k))) !=
          wanted) {
        continue;
      }
      if (k == using_marker && (found.keywords >> using_marker & 1) == 0) found.using_at = start;
      found.keywords |= 1u << k;
    }
  }
  return found;
}
#undef LWT_ACTIVITY_AVX512_TARGET
#endif

// A line taken through the search of the whole list, out of the way of the download lines.
[[gnu::noinline]] void classify_by_keywords(std::string_view line, CallerStatistics& statistics,
                                            DownloadTable& table) {
  unsigned keywords = 0;
  std::size_t using_at = absent;
#if defined(LWT_KEYWORD_AVX2)
  if (line.size() == record_size && simd_path() == SimdPath::avx512) {
    const RecordKeywords found = record_keywords_avx512(line.data());
    keywords = found.keywords;
    using_at = found.using_at;
  } else if (line.size() == record_size && takes_avx2(simd_path())) {
    const RecordKeywords found = record_keywords_avx2(line.data());
    keywords = found.keywords;
    using_at = found.using_at;
  } else
#endif
  {
    const auto found = ActivitySearch::first_positions(line);
    keywords = found.keywords;
    using_at = found.position[using_marker];
  }
  constexpr unsigned listed = (1u << keyword_count) - 1;
  const auto first = static_cast<std::size_t>(std::countr_zero(keywords & listed));
  if (first == downloaded) {
    count_download_using(line, using_at, statistics, table);
  } else if (first == uploaded) {
    count_upload_using(line, using_at, statistics);
  } else {
    // Every other keyword adds one to its counter, a line without one to the count of such
    // lines: picked, not branched to, as lines of every kind follow each other.
    std::int64_t& counter =
        first < keyword_count ? statistics.*counter_of[first] : statistics.lines_without_keyword;
    counter += 1;
  }
}

// The run's way of searching. Its first reading calls out; kept apart, it leaves the lines'
// function free of the registers that call would need kept.
[[gnu::noinline]] SimdPath run_simd_path() {
  return simd_path();
}

}  // namespace

std::string_view transfer_file_name(std::string_view line) {
  return download_file_name(line).text;
}

void count_download(std::string_view line, CallerStatistics& statistics, DownloadTable& table) {
  count_download_using(line, using_position(line), statistics, table);
}

void count_upload(std::string_view line, CallerStatistics& statistics) {
  count_upload_using(line, using_position(line), statistics);
}

void classify_activity_line(std::string_view line, CallerStatistics& statistics,
                            DownloadTable& table) {
  // Most lines are downloads, and "Downloaded" is the first keyword of the list: a record that
  // holds it anywhere is a download line, whatever else it holds, and needs only its first
  // "using " besides. A download line names its file and says "Downloaded" after one blank:
  // that place is looked at first, with the name cut out as the table needs it. Any other line,
  // and every line the scalar way, is taken through the search of the whole list.
#if defined(__SSE2__)
  if (line.size() == record_size && run_simd_path() != SimdPath::scalar) {
    const ShortName name = download_file_name(line);
    if (std::memcmp(line.data() + name_start + name.text.size() + 1, "Downloaded", 10) == 0) {
      count_download_named(line, first_using(line.data()), name, statistics, table);
      return;
    }
  }
#endif
  classify_by_keywords(line, statistics, table);
}

}  // namespace lwt
