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

// The file name of a transfer line as the download table counts it: positions 8 to 19, cut at
// the first "=", or else at the first blank.
std::string_view transfer_file_name(std::string_view line);

}  // namespace lwt
