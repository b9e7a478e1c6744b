#pragma once
// The download summary's order: names ascending, byte by byte, counts moving with their names.

#include "tally/statistics.hpp"

namespace lwt {

void sort_download_table(DownloadTable& table);
// The same order for a table of any size (the sort's positions are 16-bit whole numbers).
void sort_by_name(DownloadTable& table);

// One partition of entries left to right (at least eleven of them) around the middle entry;
// returns the pivot's final position. Part of sort_download_table, open to its tests.
int partition_download_range(DownloadTable& table, int left, int right);

}  // namespace lwt
