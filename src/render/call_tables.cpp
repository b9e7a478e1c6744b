#include "render/call_tables.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>
#include <tuple>

namespace lwt::call_tables {

namespace {

// Count first, then name in byte order.
template <class Row, class Count>
void rank(std::vector<Row>& rows, Count count_of) {
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    if (count_of(a) != count_of(b)) return count_of(a) > count_of(b);
    return std::string_view(a.name) < std::string_view(b.name);
  });
}

template <class Row>
void cut(std::vector<Row>& rows, std::size_t top) {
  if (top != all && rows.size() > top) rows.resize(top);
}

void add(DayFigures& into, const DayFigures& figures) {
  into.calls += figures.calls;
  into.connect_tenths += figures.connect_tenths;
  into.downloads += figures.downloads;
  into.uploads += figures.uploads;
}

}  // namespace

CivilDate civil_of_day(std::int64_t day) {
  return civil_of_days(day);
}

std::string iso_minute(const CalendarMinute& minute) {
  const CivilDate date = civil_of_day(minute.day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", date.year, date.month, date.day,
                minute.minute / 60, minute.minute % 60);
  return text;
}

std::vector<DayRow> day_rows(const CallStatistics& calls) {
  std::vector<DayRow> rows;
  if (calls.days.empty()) return rows;
  std::int64_t first = calls.days.begin()->first;
  std::int64_t last = first;
  for (const auto& [day, figures] : calls.days) {
    first = std::min(first, day);
    last = std::max(last, day);
  }
  rows.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int64_t day = first; day <= last; ++day) {
    DayRow row;
    row.date = civil_of_day(day);
    if (const auto found = calls.days.find(day); found != calls.days.end()) {
      row.figures = found->second;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<DayRow> month_rows(const CallStatistics& calls) {
  std::map<std::int64_t, DayFigures> months;  // by year * 12 + month - 1
  for (const auto& [day, figures] : calls.days) {
    const CivilDate date = civil_of_day(day);
    add(months[std::int64_t{date.year} * 12 + date.month - 1], figures);
  }
  std::vector<DayRow> rows;
  if (months.empty()) return rows;
  for (std::int64_t month = months.begin()->first; month <= months.rbegin()->first; ++month) {
    DayRow row;
    row.date = CivilDate{static_cast<int>(month / 12), static_cast<int>(month % 12) + 1, 1};
    if (const auto found = months.find(month); found != months.end()) row.figures = found->second;
    rows.push_back(row);
  }
  return rows;
}

std::vector<CountRow> speed_rows(const CallStatistics& calls) {
  std::vector<CountRow> rows;
  for (const auto& [speed, count] : calls.speeds) rows.push_back(CountRow{speed, count});
  // By number: shorter digit strings are smaller numbers; "unknown" has no digits and comes last.
  const auto key = [](const CountRow& row) {
    const bool known = !row.name.empty() && row.name != "unknown";
    return std::make_tuple(!known, row.name.size(), std::string_view(row.name));
  };
  std::sort(rows.begin(), rows.end(),
            [&](const CountRow& a, const CountRow& b) { return key(a) < key(b); });
  return rows;
}

std::vector<CallerRow> top_callers(const CallStatistics& calls, std::size_t top) {
  std::vector<CallerRow> rows;
  rows.reserve(calls.callers.size());
  for (const auto& [name, figures] : calls.callers) rows.push_back(CallerRow{name, figures});
  rank(rows, [](const CallerRow& row) { return row.figures.calls; });
  cut(rows, top);
  return rows;
}

std::vector<CountRow> top_cities(const CallStatistics& calls, std::size_t top) {
  std::vector<CountRow> rows;
  rows.reserve(calls.cities.size());
  for (const auto& [name, count] : calls.cities) rows.push_back(CountRow{name, count});
  rank(rows, [](const CountRow& row) { return row.count; });
  cut(rows, top);
  return rows;
}

std::vector<CountRow> top_files(const DownloadTable& downloads, std::size_t top) {
  std::vector<CountRow> rows;
  rows.reserve(static_cast<std::size_t>(downloads.distinct_files));
  for (int slot = 1; slot <= downloads.distinct_files; ++slot) {
    const auto at = static_cast<std::size_t>(slot);
    rows.push_back(CountRow{downloads.download_names[at], downloads.download_counts[at]});
  }
  rank(rows, [](const CountRow& row) { return row.count; });
  cut(rows, top);
  return rows;
}

}  // namespace lwt::call_tables
