/*
 * Turns the call figures of a Tally into lines of text, section by section, each a heading
 * followed by a table or a line saying there is nothing to show. A section fills a Table, whose
 * write measures the rows before it sends out a line, since widths and bar scale depend on them
 * together. Cells stay code page 437 bytes until line_of converts them, so a string's size is its
 * width in columns; converted earlier, they would no longer line up.
 */
#include "render/call_text.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "base/cp437.hpp"

namespace lwt {
namespace {

// Indexed by the eighths left over after the full blocks, 0 to 7. Entry 0 must stay empty, so that
// a bar ending on a whole column adds nothing.
constexpr std::array<std::string_view, 8> part_blocks = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
constexpr std::string_view full_block = "█";
constexpr std::string_view cut_mark = "…";
constexpr std::size_t indent = 2;
constexpr std::size_t bar_gap = 2;
constexpr std::size_t least_bar = 10;  // a narrower bar is no chart
constexpr std::size_t least_text = 8;  // a log text is cut to no fewer columns
constexpr std::size_t widest_bar = 50;

enum class Align { left, right };

struct Column {
  std::string_view header;
  Align align = Align::right;
  bool log_text = false;  // may be cut to make room for the others
};

// A table of cells of code page 437 bytes (the figures are ASCII, which is the same there), one
// column each, with a bar after each row when bars are given. The columns are as wide as their
// widest cell; where the line would pass 80 columns the column of log texts gives way.
class Table {
 public:
  // Needs at least one column: write counts the gaps as columns minus one, which would wrap round
  // at none.
  explicit Table(std::vector<Column> columns, std::size_t gap = 2, bool headed = true)
      : columns_(std::move(columns)), gap_(gap), headed_(headed) {}

  // Cells belong to columns by position and are read without a bounds test, so a row must bring a
  // cell for each column. A bar of 0 still makes the table one with bars; a missing bar does not.
  void row(std::vector<std::string> cells, std::optional<std::int64_t> bar = std::nullopt) {
    rows_.push_back(Row{std::move(cells), bar});
  }
  bool empty() const { return rows_.empty(); }

  void write(const TextLineOut& out) const {
    std::vector<std::size_t> widths(columns_.size());
    std::int64_t largest = 0;
    bool bars = false;
    // The header sets the least width of its column, and the cut below keeps to it too, so headers
    // are never shortened.
    for (std::size_t c = 0; c < columns_.size(); ++c) widths[c] = columns_[c].header.size();
    for (const Row& row : rows_) {
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        widths[c] = std::max(widths[c], row.cells[c].size());
      }
      if (row.bar) {
        bars = true;
        largest = std::max(largest, *row.bar);
      }
    }
    // With bars, 80 - (2 + 10) = 68 columns are left for the cells; without them, the full 80.
    const std::size_t room = call_text_columns - (bars ? bar_gap + least_bar : 0);
    std::size_t used = indent + gap_ * (columns_.size() - 1);
    for (const std::size_t width : widths) used += width;
    for (std::size_t c = 0; c < columns_.size() && used > room; ++c) {
      if (!columns_[c].log_text) continue;
      const std::size_t least = std::max(least_text, columns_[c].header.size());
      // The inner min keeps the unsigned subtraction from wrapping where a column is already below
      // its least width. Names of 90 columns beside counts of 5 use 2 + 2 + 90 + 5 = 99; with bars
      // that is 31 over 68, so the names come down to 59.
      const std::size_t cut = std::min(used - room, widths[c] - std::min(widths[c], least));
      widths[c] -= cut;
      used -= cut;
    }
    // Taken after the cut, so narrow columns leave a longer bar, up to 50. In the example above it
    // gets 80 - 68 - 2 = 10. The test comes first because the subtraction would wrap on a line
    // already full.
    const std::size_t bar_width = bars && used + bar_gap < call_text_columns
                                      ? std::min(widest_bar, call_text_columns - used - bar_gap)
                                      : 0;

    if (headed_) {
      std::vector<std::string> headers;
      for (const Column& column : columns_) headers.emplace_back(column.header);
      out(line_of(headers, widths, std::nullopt, largest, bar_width));
    }
    for (const Row& row : rows_) out(line_of(row.cells, widths, row.bar, largest, bar_width));
  }

 private:
  struct Row {
    std::vector<std::string> cells;
    std::optional<std::int64_t> bar;
  };

  // Serves the header line and the rows alike. Spaces at the end go last of all, so a left-aligned
  // final column leaves no padding behind.
  std::string line_of(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths,
                      std::optional<std::int64_t> bar, std::int64_t largest,
                      std::size_t bar_width) const {
    std::string line(indent, ' ');
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (c != 0) line.append(gap_, ' ');
      const std::string& cell = cells[c];
      // Happens only in a column that write has narrowed, whose width is then at least 8, so the
      // minus one cannot wrap. A width of 59 shows 58 bytes and the mark, which fills the column
      // and needs no padding.
      if (cell.size() > widths[c]) {
        line += cp437_to_utf8(std::string_view(cell).substr(0, widths[c] - 1));
        // Added after the conversion: the mark is UTF-8 already, and its bytes would be taken for
        // separate code page 437 characters.
        line += cut_mark;
        continue;
      }
      const std::size_t pad = widths[c] - cell.size();
      if (columns_[c].align == Align::right) line.append(pad, ' ');
      line += cp437_to_utf8(cell);
      if (columns_[c].align == Align::left) line.append(pad, ' ');
    }
    if (bar && bar_width != 0) {
      line.append(bar_gap, ' ');
      line += count_bar(*bar, largest, bar_width);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  std::vector<Column> columns_;
  std::size_t gap_;
  bool headed_;
  std::vector<Row> rows_;
};

std::string number(std::int64_t value) {
  return std::to_string(value);
}

// H:MM:SS of tenths of a second, the tenths dropped.
std::string connect_time(std::int64_t tenths) {
  std::string text;
  append_hours_minutes_seconds(text, tenths, false);
  return text;
}

// "YYYY-MM-DD HH:MM", or "-" for none.
std::string minute_text(const std::optional<CalendarMinute>& minute) {
  if (!minute) return "-";
  std::string text = call_tables::iso_minute(*minute);
  // The date fills the first ten characters, so index 10 is the separator before the time.
  text[10] = ' ';
  return text;
}

void heading(const TextLineOut& out, std::string_view text) {
  out("");
  out(text);
}

// "TOP CALLERS", or "TOP CALLERS: 10 of 345" where --top cut the list.
std::string top_heading(std::string_view what, std::size_t shown, std::size_t all) {
  std::string text = "TOP " + std::string(what);
  if (shown < all) text += ": " + std::to_string(shown) + " of " + std::to_string(all);
  return text;
}

void write_periods(const CallStatistics& calls, const call_tables::Settings& settings,
                   const TextLineOut& out) {
  const call_tables::Period kind = settings.period();
  const call_tables::PeriodTable& period = call_tables::period_table(kind);
  heading(out, period.text_heading);
  const std::vector<call_tables::PeriodRow> rows =
      call_tables::periods(calls, kind, settings.dates);
  if (rows.empty()) {
    out("  No call with a readable date");
    return;
  }
  if (settings.compare) {
    // The return for empty rows must stay ahead of this, as the result is dereferenced without a
    // test.
    out("  " + *call_tables::last_period_words(rows, kind));
    if (const auto others = call_tables::last_period_other_words(rows)) out("  " + *others);
    out("");
  }
  // A partial period is marked (a day never is); with --compare each period's calls stand
  // against the period before.
  std::vector<Column> columns = {
      {period.text_column, Align::left}, {"Calls"}, {"Connect"}, {"Downloads"}, {"Uploads"}};
  // This column and the extra cell in the loop below hang on the same setting; they must change
  // together, or rows and columns fall out of step.
  if (settings.compare) columns.push_back({"Change"});
  Table table(std::move(columns));
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const call_tables::PeriodRow& row = rows[k];
    std::string label = period.label(row.start);
    if (!row.complete()) label += " " + call_tables::partial_mark(row);
    std::vector<std::string> cells = {label, number(row.figures.calls),
                                      connect_time(row.figures.connect_tenths),
                                      number(row.figures.downloads), number(row.figures.uploads)};
    if (settings.compare) {
      // The first row has nothing to stand against. The others are measured against row k - 1, so
      // the result relies on the order in which periods returns the rows.
      cells.push_back(k == 0 ? "-"
                             : call_tables::percent_words(call_tables::change_of(
                                   rows[k - 1].figures.calls, row.figures.calls)));
    }
    table.row(std::move(cells), row.figures.calls);
  }
  table.write(out);
}

void write_callers(const CallStatistics& calls, const call_tables::Settings& settings,
                   const TextLineOut& out) {
  const std::vector<call_tables::CallerRow> rows = call_tables::top_callers(calls, settings.top);
  heading(out, top_heading("CALLERS", rows.size(), calls.callers.size()));
  if (rows.empty()) {
    out("  None");
    return;
  }
  // The gap of 1 is there for the name. Two minutes of 16 columns, figures as wide as their
  // headers (5 + 7 + 4 + 2), the indent and six gaps make 58, leaving 22 of 80; gaps of 2 would
  // leave 16.
  Table table({{"Caller", Align::left, true},
               {"Calls"},
               {"Connect"},
               {"Down"},
               {"Up"},
               {"First call", Align::left},
               {"Last call", Align::left}},
              1);
  for (const call_tables::CallerRow& row : rows) {
    table.row({row.name, number(row.figures.calls), connect_time(row.figures.connect_tenths),
               number(row.figures.downloads), number(row.figures.uploads),
               minute_text(row.figures.first_call), minute_text(row.figures.last_call)});
  }
  table.write(out);
}

void write_ranked(std::string_view what, std::string_view name_header,
                  std::string_view count_header, const std::vector<call_tables::CountRow>& rows,
                  std::size_t all, const TextLineOut& out) {
  heading(out, top_heading(what, rows.size(), all));
  if (rows.empty()) {
    out("  None");
    return;
  }
  Table table({{name_header, Align::left, true}, {count_header}});
  for (const call_tables::CountRow& row : rows) table.row({row.name, number(row.count)}, row.count);
  table.write(out);
}

}  // namespace

std::string count_bar(std::int64_t count, std::int64_t largest, std::size_t width) {
  // Also guards the division: largest stays 0 in a table whose bars are all 0.
  if (count <= 0 || largest <= 0 || width == 0) return {};
  // Floating point, since count times width times 8 could overflow 64 bits. The added half rounds
  // to the nearest eighth: 1 of 3 at width 10 is 26.67, so 27, drawn as three full blocks and ▍.
  const auto eighths_wide = static_cast<long double>(width) * 8;
  auto eighths = static_cast<std::uint64_t>(
      static_cast<long double>(count) * eighths_wide / static_cast<long double>(largest) + 0.5L);
  // 1 of 1000 at width 50 rounds to 0 eighths and is raised to 1, so it differs from none. The
  // upper bound holds a count above largest to the width.
  eighths = std::clamp<std::uint64_t>(eighths, 1, static_cast<std::uint64_t>(width) * 8);
  std::string bar;
  for (std::uint64_t k = 0; k < eighths / 8; ++k) bar += full_block;
  bar += part_blocks[eighths % 8];
  return bar;
}

void write_call_text(const Tally& tally, const call_tables::Settings& settings,
                     const TextLineOut& out) {
  const CallStatistics& calls = tally.calls;
  if (calls.user_calls + calls.sysop_calls == 0) return;

  out("CALLS");
  Table counts({{"", Align::left}, {""}}, 2, false);
  counts.row({"Callers' calls, every speed", number(calls.user_calls)});
  counts.row({"The sysop's calls", number(calls.sysop_calls)});
  counts.write(out);

  heading(out, "CALLS BY HOUR");
  Table hours({{"Hour", Align::left}, {"Calls"}});
  for (std::size_t hour = 0; hour < calls.by_hour.size(); ++hour) {
    // Tens and units apart keep the labels two digits wide: hour 7 gives "07".
    hours.row({std::string{static_cast<char>('0' + hour / 10), static_cast<char>('0' + hour % 10)},
               number(calls.by_hour[hour])},
              calls.by_hour[hour]);
  }
  hours.write(out);

  heading(out, "CALLS BY WEEKDAY");
  Table weekdays({{"Weekday", Align::left}, {"Calls"}});
  for (std::size_t day = 0; day < calls.by_weekday.size(); ++day) {
    weekdays.row({std::string(call_tables::weekday_names[day]), number(calls.by_weekday[day])},
                 calls.by_weekday[day]);
  }
  weekdays.write(out);

  write_periods(calls, settings, out);

  heading(out, "CALLERS' CALLS BY LINE SPEED");
  const std::vector<call_tables::CountRow> speeds = call_tables::speed_rows(calls);
  if (speeds.empty()) {
    out("  None");
  } else {
    Table table({{"Speed", Align::left, true}, {"Calls"}});
    for (const call_tables::CountRow& row : speeds)
      table.row({row.name, number(row.count)}, row.count);
    table.write(out);
  }

  write_callers(calls, settings, out);
  write_ranked("CITIES", "City", "Calls", call_tables::top_cities(calls, settings.top),
               calls.cities.size(), out);
  write_ranked("FILES", "File", "Downloads", call_tables::top_files(tally.downloads, settings.top),
               static_cast<std::size_t>(tally.downloads.distinct_files), out);

  heading(out, "CALLS BY CONNECT TIME");
  Table durations({{"Connect time", Align::left}, {"Calls"}});
  // Labels and counts are paired by index, so duration_rows and calls.durations must keep the
  // buckets in the same order.
  for (std::size_t k = 0; k < duration_buckets; ++k) {
    durations.row(
        {std::string(call_tables::duration_rows[k].text_label), number(calls.durations[k])},
        calls.durations[k]);
  }
  durations.write(out);
}

}  // namespace lwt
