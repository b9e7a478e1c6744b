#pragma once
// The table of downloaded file names and their counts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tally/statistics.hpp"

namespace lwt {

// A file name of at most 16 bytes as a line's reading cuts it: its bytes, and the same bytes as
// two words with zeros past its end, from which its hash is made without reading it again.
struct ShortName {
  std::string_view text;
  std::uint64_t low;   // bytes 0 to 7
  std::uint64_t high;  // bytes 8 to 15
};
inline constexpr std::size_t short_name_limit = 16;

// The words of a name of at most short_name_limit bytes.
ShortName short_name(std::string_view name);

// Counts the name, or adds it with a count of 1. A 501st different name sets
// download_overflow and throws DownloadTableOverflow.
void record_download(std::string_view name, DownloadTable& table);
// The same for a name already cut into its words: a name met before is counted with one hash
// of the words and one probe of the index. The words are handed over in registers.
void record_download(std::string_view name, std::uint64_t low, std::uint64_t high,
                     DownloadTable& table);
inline void record_download(const ShortName& name, DownloadTable& table) {
  record_download(name.text, name.low, name.high, table);
}
// The same for a name counted count times elsewhere (tallies combined by name).
void add_download(std::string_view name, std::int64_t count, DownloadTable& table);
// Takes out the entries whose count is 0 (names counted only in sessions a date filter left
// out), keeping the others in their order.
void drop_unused_downloads(DownloadTable& table);

}  // namespace lwt
