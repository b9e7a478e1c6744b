#pragma once
// The table of downloaded file names and their counts.

#include <cstdint>
#include <string_view>

#include "tally/statistics.hpp"

namespace lwt {

// Counts the name, or adds it with a count of 1. A 501st different name sets
// download_overflow and throws DownloadTableOverflow.
void record_download(std::string_view name, DownloadTable& table);
// The same for a name counted count times elsewhere (tallies combined by name).
void add_download(std::string_view name, std::int64_t count, DownloadTable& table);
// Takes out the entries whose count is 0 (names counted only in sessions a date filter left
// out), keeping the others in their order.
void drop_unused_downloads(DownloadTable& table);

}  // namespace lwt
