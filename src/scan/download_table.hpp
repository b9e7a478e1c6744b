#pragma once
// The table of downloaded file names and their counts.

#include <string_view>

#include "scan/statistics.hpp"

namespace lwt {

// Counts the name, or adds it with a count of 1. A 501st different name sets
// download_overflow and throws DownloadTableOverflow.
void record_download(std::string_view name, DownloadTable& table);

}  // namespace lwt
