// The one-pass keyword search must find exactly what a plain search for each keyword finds, on
// every path (byte by byte, SSE2, AVX2) and for every length of line, keywords at the very
// start and end, overlapping, sharing their anchor bytes or their bucket, or cut by the end of
// the line.

#include "tally/keyword_search.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lwt {
namespace {

// Keywords that share their first bytes ("SYSOP on", "SV!") or their anchor ("0 B" of both
// speeds, found at different places in them), the others found by their first three bytes.
constexpr std::array<std::string_view, 7> words = {"SYSOP on", "1200 BAUD", "300 BAUD",  "on at",
                                                   "N,8,1",    "SV!",       "Downloaded"};
constexpr KeywordList<7> keyword_list(words, {0, 3, 2, 0, 0, 0, 0});
using Search = lwt::KeywordSearch<keyword_list>;

// Pieces that make many near and real occurrences.
constexpr std::array<std::string_view, 16> pieces = {
    "SYSOP o", "SYSOP on", "1200 BAU", "1200 BAUD", "300 BAUD", "0 BAUD",     "on a", "on at",
    "N,8,",    "N,8,1",    "SV",       "SV!",       "Download", "Downloaded", " ",    "\0"};

// Ten different anchors, more than the eight buckets: some keywords share a bucket with others
// whose anchor bytes differ. One keyword begins another ("Abort", "Aborted"); two share an anchor
// found at different places ("oad").
constexpr std::array<std::string_view, 12> many_words = {
    "Downloaded", ">> uploaded <<", "Aborted",  "Abort", "SV!",   "on at",
    "SYSOP on",   "1200 BAUD",      "300 BAUD", "N,8,1", "E,7,1", "using "};
constexpr KeywordList<12> many_list(many_words, {5, 6, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0});
using ManySearch = lwt::KeywordSearch<many_list>;

constexpr std::array<std::string_view, 20> many_pieces = {
    "Downloaded", "Downlo",   ">> uploaded <<", "uploaded <<", "Abort", "Aborted",   "Abor",
    "SV!",        "SYSOP on", "SYSOP o",        "on at",       " on",   "1200 BAUD", "300 BAUD",
    "N,8,1",      "E,7,1",    "E,8,1",          "using ",      "usi",   " "};

template <std::size_t N>
std::string random_line(std::uint64_t& state, std::size_t length,
                        const std::array<std::string_view, N>& line_pieces) {
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  std::string line;
  while (line.size() < length) {
    if (next() % 3 == 0) {
      const std::string_view piece = line_pieces[next() % line_pieces.size()];
      line.append(piece.empty() ? std::string_view("\0", 1) : piece);
    } else {
      line += static_cast<char>(next() % 256);
    }
  }
  line.resize(length);
  return line;
}

template <std::size_t N>
struct Expected {
  std::array<std::size_t, N> position;
  std::size_t first_in_order;
};

template <typename Searching, std::size_t N>
Expected<N> plain_search(std::string_view line, const std::array<std::string_view, N>& list) {
  Expected<N> e{};
  e.first_in_order = Searching::not_found;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::size_t at = line.find(list[k]);
    e.position[k] = at == std::string_view::npos ? Searching::no_position : at;
    if (at != std::string_view::npos && e.first_in_order == Searching::not_found) {
      e.first_in_order = k;
    }
  }
  return e;
}

// Every length of line from 0 to 200, 40 random lines each; returns the number of lines that
// held a keyword.
template <typename Searching, std::size_t N, std::size_t P>
int expect_plain_search_results(typename Searching::Path path,
                                const std::array<std::string_view, N>& list,
                                const std::array<std::string_view, P>& line_pieces) {
  std::uint64_t state = 99;
  int found_somewhere = 0;
  for (std::size_t length = 0; length <= 200; ++length) {
    for (int round = 0; round < 40; ++round) {
      const std::string line = random_line(state, length, line_pieces);
      const Expected<N> e = plain_search<Searching>(line, list);
      const auto found = Searching::first_positions(line, path);
      unsigned keywords = 0;
      for (std::size_t k = 0; k < list.size(); ++k) {
        EXPECT_EQ(found.position[k], e.position[k]) << "keyword " << k << ", length " << length;
        if (e.position[k] != Searching::no_position) keywords |= 1u << k;
      }
      EXPECT_EQ(found.keywords, keywords) << "length " << length;
      EXPECT_EQ(Searching::first_in_order(line, path), e.first_in_order) << "length " << length;
      if (testing::Test::HasFailure()) return found_somewhere;
      found_somewhere += keywords != 0;
    }
  }
  return found_somewhere;
}

// The ways the candidates are found, the same for every keyword list.
enum class Way { bytes, sse2, avx2, avx512, fastest };

template <typename Searching>
typename Searching::Path path_of(Way way) {
  switch (way) {
    case Way::bytes:
      return Searching::Path::bytes;
    case Way::sse2:
      return Searching::Path::sse2;
    case Way::avx2:
      return Searching::Path::avx2;
    case Way::avx512:
      return Searching::Path::avx512;
    case Way::fastest:
      break;
  }
  return Searching::Path::fastest;
}

class KeywordSearch : public testing::TestWithParam<Way> {};

TEST_P(KeywordSearch, FindsWhatAPlainSearchFinds) {
  const Search::Path path = path_of<Search>(GetParam());
  if (!Search::has_path(path)) GTEST_SKIP() << "the processor lacks this path";
  const int found_somewhere = expect_plain_search_results<Search>(path, words, pieces);
  EXPECT_GT(found_somewhere, 4000);  // the lines do hold keywords
}

TEST_P(KeywordSearch, KeywordsSharingBucketsFindWhatAPlainSearchFinds) {
  const ManySearch::Path path = path_of<ManySearch>(GetParam());
  if (!ManySearch::has_path(path)) GTEST_SKIP() << "the processor lacks this path";
  const int found_somewhere =
      expect_plain_search_results<ManySearch>(path, many_words, many_pieces);
  EXPECT_GT(found_somewhere, 4000);
}

TEST_P(KeywordSearch, KeywordsAtTheEdgesOfTheLine) {
  const Search::Path path = path_of<Search>(GetParam());
  if (!Search::has_path(path)) GTEST_SKIP() << "the processor lacks this path";
  for (const std::size_t length :
       {10u, 16u, 17u, 31u, 32u, 33u, 34u, 35u, 63u, 64u, 65u, 127u, 128u, 129u}) {
    std::string at_end(length, ' ');
    at_end.replace(length - 10, 10, "Downloaded");
    EXPECT_EQ(Search::first_positions(at_end, path).position[6], length - 10) << length;
    std::string cut(length, ' ');
    cut.replace(length - 9, 9, "Downloade");
    EXPECT_EQ(Search::first_positions(cut, path).position[6], Search::no_position) << length;
    std::string at_start(length, ' ');
    at_start.replace(0, 10, "Downloaded");
    EXPECT_EQ(Search::first_in_order(at_start, path), 6u) << length;
    // A keyword whose anchor stands inside it: at the very end, and with its front cut off.
    std::string speed_at_end(length, ' ');
    speed_at_end.replace(length - 9, 9, "1200 BAUD");
    EXPECT_EQ(Search::first_positions(speed_at_end, path).position[1], length - 9) << length;
    std::string speed_cut(length, ' ');
    speed_cut.replace(0, 8, "200 BAUD");
    EXPECT_EQ(Search::first_positions(speed_cut, path).position[1], Search::no_position) << length;
  }
}

// Whether each keyword stands anywhere, and where one of them stands first: the same as the plain
// search, whichever keyword is the one whose position is wanted.
template <typename Searching, std::size_t First, std::size_t N, std::size_t P>
void expect_plain_presence(typename Searching::Path path,
                           const std::array<std::string_view, N>& list,
                           const std::array<std::string_view, P>& line_pieces) {
  std::uint64_t state = 7 + First;
  int with_first = 0;
  for (const std::size_t length : {0u, 5u, 31u, 63u, 64u, 65u, 100u, 127u, 128u, 129u}) {
    for (int round = 0; round < 400; ++round) {
      const std::string line = random_line(state, length, line_pieces);
      const Expected<N> e = plain_search<Searching>(line, list);
      unsigned keywords = 0;
      for (std::size_t k = 0; k < list.size(); ++k) {
        if (e.position[k] != Searching::no_position) keywords |= 1u << k;
      }
      const auto found = Searching::template presence<First>(line, path);
      EXPECT_EQ(found.keywords, keywords) << "length " << length << ": " << line;
      EXPECT_EQ(found.first, e.position[First]) << "length " << length << ": " << line;
      if (testing::Test::HasFailure()) return;
      with_first += e.position[First] != Searching::no_position;
    }
  }
  EXPECT_GT(with_first, 400);  // the lines do hold the keyword whose position counts
}

TEST_P(KeywordSearch, PresenceIsWhatAPlainSearchFinds) {
  const Search::Path path = path_of<Search>(GetParam());
  if (!Search::has_path(path)) GTEST_SKIP() << "the processor lacks this path";
  expect_plain_presence<Search, 3>(path, words, pieces);  // "on at"
  expect_plain_presence<Search, 1>(path, words, pieces);  // "1200 BAUD", anchored inside
  const ManySearch::Path many_path = path_of<ManySearch>(GetParam());
  expect_plain_presence<ManySearch, 5>(many_path, many_words, many_pieces);
  expect_plain_presence<ManySearch, 2>(many_path, many_words,
                                       many_pieces);  // "Aborted", not "Abort"
}

// Named after the way, so that a skip (a processor without SSE2 or AVX2) says which.
std::string way_name(const testing::TestParamInfo<Way>& way) {
  const char* const names[] = {"bytes", "sse2", "avx2", "avx512", "fastest"};
  return names[static_cast<int>(way.param)];
}

INSTANTIATE_TEST_SUITE_P(Paths, KeywordSearch,
                         testing::Values(Way::bytes, Way::sse2, Way::avx2, Way::avx512,
                                         Way::fastest),
                         way_name);

// Keywords with the same anchor bytes stand in one bucket; there are never more than eight, and
// every keyword is in one of them.
TEST(KeywordBuckets, SameAnchorsShareABucketAndAtMostEightAreUsed) {
  constexpr KeywordBuckets few = KeywordBuckets::of(keyword_list);
  EXPECT_EQ(few.used, 6u);  // "0 B" is shared
  constexpr KeywordBuckets many = KeywordBuckets::of(many_list);
  EXPECT_EQ(many.used, KeywordBuckets::bucket_count);
  for (const KeywordBuckets* buckets : {&few, &many}) {
    unsigned every_keyword = 0;
    for (std::size_t b = 0; b < buckets->used; ++b) {
      const unsigned in_bucket = buckets->keywords[1u << b];
      EXPECT_NE(in_bucket, 0u) << b;
      EXPECT_EQ(every_keyword & in_bucket, 0u) << "a keyword in two buckets";
      every_keyword |= in_bucket;
    }
    EXPECT_EQ(buckets->keywords[(1u << buckets->used) - 1], every_keyword);
  }
  const auto bucket_of = [](const KeywordBuckets& buckets, std::size_t k) {
    for (std::size_t b = 0; b < buckets.used; ++b) {
      if ((buckets.keywords[1u << b] >> k & 1) != 0) return b;
    }
    return KeywordBuckets::bucket_count;
  };
  EXPECT_EQ(bucket_of(few, 1), bucket_of(few, 2));    // the two speeds
  EXPECT_EQ(bucket_of(many, 0), bucket_of(many, 1));  // "oad"
  EXPECT_EQ(bucket_of(many, 2), bucket_of(many, 3));  // "Abo"
}

}  // namespace
}  // namespace lwt
