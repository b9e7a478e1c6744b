#pragma once
// Activity lines: the first of twelve keywords found decides what a line counts as.

#include <string_view>

#include "tally/statistics.hpp"

namespace lwt {

// Classifies one 64-character activity line. A download hands its file name to
// record_download, which may raise the download table overflow.
void classify_activity_line(std::string_view line, CallerStatistics& statistics,
                            DownloadTable& table);

void count_download(std::string_view line, CallerStatistics& statistics, DownloadTable& table);
void count_upload(std::string_view line, CallerStatistics& statistics);

}  // namespace lwt
