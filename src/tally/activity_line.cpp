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
#if defined(__SSE2__)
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

[[gnu::always_inline]] inline void count_download_using(std::string_view line, std::size_t using_at,
                                                        CallerStatistics& statistics,
                                                        DownloadTable& table) {
  statistics.files_downloaded += 1;
  const std::int64_t xmodem = take_protocol_letter(line, using_at, statistics);
  statistics.downloads_xmodem += xmodem;
  statistics.downloads_ascii += 1 - xmodem;
  statistics.downloads_unsettled += statistics.protocol_letter_known ? 0 : 1;
  record_download(download_file_name(line), table);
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

// "Downloaded" and "using " found together in a record of 64 bytes: a mask of the positions 0
// to 58 where each one's first two bytes stand ("Do", "us"), made from the same loads, and the
// whole text compared only there. Capitals and digits fill names, times and cities, but rarely
// hold these pairs, so a record costs a few vector instructions and about one compare a text.
struct TransferPairs {
  std::uint64_t downloaded;
  std::uint64_t using_marker;
};

constexpr std::size_t record_size = 64;

#if defined(__SSE2__)
// Four blocks of 16 positions: 0, 16, 32 and 43 to 58; the loads end within the record.
TransferPairs transfer_pairs_sse2(const char* record) {
  const auto block = [record](std::size_t from, char first, char second) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + from));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + from + 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8(first)),
                                       _mm_cmpeq_epi8(next, _mm_set1_epi8(second)));
    return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(both))} << from;
  };
  TransferPairs pairs{0, 0};
  constexpr std::array<std::size_t, 4> blocks = {0, 16, 32, 43};
  for (const std::size_t from : blocks) {
    pairs.downloaded |= block(from, 'D', 'o');
    pairs.using_marker |= block(from, 'u', 's');
  }
  return pairs;
}
#endif

#if defined(LWT_KEYWORD_AVX2)
// Two blocks of 32 positions: 0 to 31 and 27 to 58.
__attribute__((target("avx2"))) TransferPairs transfer_pairs_avx2(const char* record) {
  const auto block = [record](std::size_t from) __attribute__((target("avx2"))) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(record + from));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(record + from + 1));
    const __m256i downloaded = _mm256_and_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8('D')),
                                                _mm256_cmpeq_epi8(next, _mm256_set1_epi8('o')));
    const __m256i using_marker = _mm256_and_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8('u')),
                                                  _mm256_cmpeq_epi8(next, _mm256_set1_epi8('s')));
    return TransferPairs{
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(downloaded))} << from,
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(using_marker))} << from};
  };
  constexpr std::size_t second = 27;
  const TransferPairs low = block(0);
  const TransferPairs high = block(second);
  return {low.downloaded | high.downloaded, low.using_marker | high.using_marker};
}
#endif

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

// A line taken through the search of the whole list, out of the way of the download lines.
[[gnu::noinline]] void classify_by_keywords(std::string_view line, CallerStatistics& statistics,
                                            DownloadTable& table) {
  const auto found = ActivitySearch::first_positions(line);
  const auto& at = found.position;
  constexpr unsigned listed = (1u << keyword_count) - 1;
  const auto first = static_cast<std::size_t>(std::countr_zero(found.keywords & listed));
  if (first == downloaded) {
    count_download_using(line, at[using_marker], statistics, table);
  } else if (first == uploaded) {
    count_upload_using(line, at[using_marker], statistics);
  } else {
    // Every other keyword adds one to its counter, a line without one to the count of such
    // lines: picked, not branched to, as lines of every kind follow each other.
    std::int64_t& counter =
        first < keyword_count ? statistics.*counter_of[first] : statistics.lines_without_keyword;
    counter += 1;
  }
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
  // "using " besides. The scalar way takes every line through the search of the whole list.
  const SimdPath path = simd_path();
  if (line.size() == record_size && path != SimdPath::scalar) {
    TransferPairs pairs{0, 0};
#if defined(LWT_KEYWORD_AVX2)
    if (path == SimdPath::avx2) pairs = transfer_pairs_avx2(line.data());
#endif
#if defined(__SSE2__)
    if (path == SimdPath::sse2) pairs = transfer_pairs_sse2(line.data());
#endif
    if (first_holding(line.data(), pairs.downloaded, "Downloaded") != absent) {
      count_download_using(line, first_holding(line.data(), pairs.using_marker, "using "),
                           statistics, table);
      return;
    }
  }
  classify_by_keywords(line, statistics, table);
}

}  // namespace lwt
