#pragma once
// The hardcopy: the report text as plain lines (header, both statistics pages) and the download
// list in pages of 66 lines without form feeds. The sink ends the lines (CR LF) and the
// destination's close adds the final 0x1A.

#include "render/line_sink.hpp"
#include "tally/tally.hpp"
#include "tally/trace.hpp"

namespace lwt {

// Steps 1170 to 1420 for the report text, then write_download_pages.
void write_hardcopy(const Tally& tally, const ReportTotals& totals, LineSink& sink, Trace& trace);
// How the two durations are printed: the board's six characters ("1234:5"), or whole
// ("1234:56") for the batch reports that are read rather than kept as the board's paper.
enum class DurationForm { board, whole };

// The report text up to its last count: steps 1170 (header), 1180 and 1200 (page 1), and page
// 2's counts (step 1420), without the three lines of the totals.
void write_report_counts(const Tally& tally, LineSink& sink, Trace& trace);
// The 36 lines of the report text: steps 1170 (header), 1180 and 1200 (page 1), 1420 (page 2).
void write_report_text(const Tally& tally, const ReportTotals& totals, LineSink& sink, Trace& trace,
                       DurationForm durations = DurationForm::board);
// Step 2619: the first page filled with blank lines; step 2620: the list pages.
void write_download_pages(const Tally& tally, LineSink& sink, Trace& trace);

}  // namespace lwt
