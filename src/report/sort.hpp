#pragma once
// The download summary's order: names ascending, byte by byte, counts moving with their names.

#include "scan/statistics.hpp"

namespace lwt {

void sort_download_table(DownloadTable& table);

}  // namespace lwt
