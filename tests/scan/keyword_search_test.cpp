// The one-pass keyword search must find exactly what a plain search for each keyword finds, on
// every path (byte by byte, SSE2, AVX2) and for every length of line, keywords at the very
// start and end, overlapping, sharing their anchor bytes, or cut by the end of the line.

#include "scan/keyword_search.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lwt {
namespace {

// Anchors inside the keywords, some shared: "0 B" by the two speeds, "on" by both "on" words.
constexpr std::array<std::string_view, 7> words = {"SYSOP on", "1200 BAUD", "300 BAUD",  "on at",
                                                   "N,8,1",    "SV!",       "Downloaded"};
constexpr KeywordSet<7, 5> search(words, {6, 3, 2, 0, 0, 0, 0});
using Search = decltype(search);

// Pieces that make many near and real occurrences.
constexpr std::array<std::string_view, 16> pieces = {
    "SYSOP o", "SYSOP on", "1200 BAU", "1200 BAUD", "300 BAUD", "0 BAUD",     "on a", "on at",
    "N,8,",    "N,8,1",    "SV",       "SV!",       "Download", "Downloaded", " ",    "\0"};

std::string random_line(std::uint64_t& state, std::size_t length) {
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  std::string line;
  while (line.size() < length) {
    if (next() % 3 == 0) {
      const std::string_view piece = pieces[next() % pieces.size()];
      line.append(piece.empty() ? std::string_view("\0", 1) : piece);
    } else {
      line += static_cast<char>(next() % 256);
    }
  }
  line.resize(length);
  return line;
}

struct Expected {
  std::array<std::size_t, 7> position;
  std::size_t first_in_order;
};

Expected plain_search(std::string_view line) {
  Expected e{};
  e.first_in_order = Search::not_found;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::size_t at = line.find(words[k]);
    e.position[k] = at == std::string_view::npos ? Search::no_position : at;
    if (at != std::string_view::npos && e.first_in_order == Search::not_found) e.first_in_order = k;
  }
  return e;
}

class KeywordSearch : public testing::TestWithParam<Search::Path> {};

TEST_P(KeywordSearch, FindsWhatAPlainSearchFinds) {
  const Search::Path path = GetParam();
  if (!Search::has_path(path)) GTEST_SKIP() << "the processor lacks this path";
  std::uint64_t state = 99;
  int found_somewhere = 0;
  for (std::size_t length = 0; length <= 200; ++length) {
    for (int round = 0; round < 40; ++round) {
      const std::string line = random_line(state, length);
      const Expected e = plain_search(line);
      const auto found = search.first_positions(line, path);
      unsigned keywords = 0;
      for (std::size_t k = 0; k < words.size(); ++k) {
        ASSERT_EQ(found.position[k], e.position[k]) << "keyword " << k << ", length " << length;
        if (e.position[k] != Search::no_position) keywords |= 1u << k;
      }
      ASSERT_EQ(found.keywords, keywords) << "length " << length;
      ASSERT_EQ(search.first_in_order(line, path), e.first_in_order) << "length " << length;
      found_somewhere += keywords != 0;
    }
  }
  EXPECT_GT(found_somewhere, 4000);  // the lines do hold keywords
}

TEST_P(KeywordSearch, KeywordsAtTheEdgesOfTheLine) {
  const Search::Path path = GetParam();
  if (!Search::has_path(path)) GTEST_SKIP() << "the processor lacks this path";
  for (const std::size_t length : {10u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u}) {
    std::string at_end(length, ' ');
    at_end.replace(length - 10, 10, "Downloaded");
    EXPECT_EQ(search.first_positions(at_end, path).position[6], length - 10) << length;
    std::string cut(length, ' ');
    cut.replace(length - 9, 9, "Downloade");
    EXPECT_EQ(search.first_positions(cut, path).position[6], Search::no_position) << length;
    std::string at_start(length, ' ');
    at_start.replace(0, 10, "Downloaded");
    EXPECT_EQ(search.first_in_order(at_start, path), 6u) << length;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, KeywordSearch,
                         testing::Values(Search::Path::bytes, Search::Path::sse2,
                                         Search::Path::avx2, Search::Path::fastest));

}  // namespace
}  // namespace lwt
