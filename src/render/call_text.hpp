#pragma once
// The figures of the calls as the text report shows them after a log's report: the calls of the
// callers and of the sysop, then aligned tables with bar charts of UTF-8 block glyphs (calls by
// hour, by weekday, by day or month, by line speed and by connect time) and the lists of top
// callers, cities and files. Every line is at most 80 columns wide; log texts are shown as their
// code page 437 glyphs (control bytes included, as the screen shows them), cut with "…" where a
// column is too narrow for them, so that no byte of a log reaches the terminal raw.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "render/call_tables.hpp"
#include "tally/tally.hpp"

namespace lwt {

inline constexpr std::size_t call_text_columns = 80;

// A bar of count against the largest count, `width` columns at the most, in eighths of a column
// (▏▎▍▌▋▊▉█); any count above 0 shows at least ▏.
std::string count_bar(std::int64_t count, std::int64_t largest, std::size_t width);

// Each line of UTF-8 text, without its line end.
using TextLineOut = std::function<void(std::string_view)>;

// The section of a log that has calls; nothing for one without.
void write_call_text(const Tally& tally, const call_tables::Settings& settings,
                     const TextLineOut& line);

}  // namespace lwt
