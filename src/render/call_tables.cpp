/*
 * Turns the gathered call statistics into rows and short phrases that a report can print. Ranked
 * lists go through one path: pointers to the entries are collected, sorted and cut by rank, and
 * only then copied into rows. Calls by period come from walking the day numbers from the first day
 * with calls to the last, adding each day's figures to the day, week, month or year it falls in.
 * The comparison phrases take the finished vector from periods and read its last two rows, so
 * those rows must stay in date order. Nothing here changes the statistics, and the only static
 * data are constant tables.
 */
#include "render/call_tables.hpp"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

namespace lwt::call_tables {

namespace {

// Count first, then name in byte order.
template <class Entry, class Name, class Count>
void rank(std::vector<const Entry*>& entries, std::size_t top, Name name_of, Count count_of) {
  // The names are compared as string views, which order chars as unsigned bytes, so names starting
  // with a byte from 0x80 up come after the ASCII ones whatever the locale.
  const auto before = [&](const Entry* a, const Entry* b) {
    if (count_of(*a) != count_of(*b)) return count_of(*a) > count_of(*b);
    return std::string_view(name_of(*a)) < std::string_view(name_of(*b));
  };
  // With a cut, only the leading entries are put in order, which is much cheaper than a full sort
  // when ten of many thousands are kept. A top of 0, or one no smaller than the list, sorts
  // everything.
  if (top != all && entries.size() > top) {
    const auto kept = entries.begin() + static_cast<std::ptrdiff_t>(top);
    std::partial_sort(entries.begin(), kept, entries.end(), before);
    // The partial sort leaves the entries behind the cut in no particular order, so they must go
    // before anyone reads the list.
    entries.erase(kept, entries.end());
  } else {
    std::sort(entries.begin(), entries.end(), before);
  }
}

// The pointers lead to the map's own entries: the map must outlive them and stay unchanged while
// they are in use. The loop has to bind by reference, since the address of a copy would be dead
// after each turn.
template <class Map>
std::vector<const typename Map::value_type*> entries_of(const Map& map) {
  std::vector<const typename Map::value_type*> entries;
  entries.reserve(map.size());
  for (const auto& entry : map) entries.push_back(&entry);
  return entries;
}

}  // namespace

CivilDate civil_of_day(std::int64_t day) {
  return civil_of_days(day);
}

namespace {

// Digits of a number at least `width` wide, with zeros in front (no snprintf: a list of a
// hundred thousand callers prints two of these a caller).
void append_digits(std::string& text, int value, int width) {
  char digits[12];
  int length = 0;
  const bool negative = value < 0;
  // The negation is done in unsigned arithmetic because the lowest int has no positive counterpart
  // and negating it would overflow.
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  // The body runs at least once, so that 0 gives the digit "0" and not an empty text.
  do {
    digits[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) text.push_back('-');
  // The digits were stored lowest first, so the zeros go in before them and they are then read
  // backwards: 7 at width 2 has length 1, gets one zero and becomes "07". A minus sign is not
  // counted in the width.
  for (int k = length; k < width; ++k) text.push_back('0');
  while (length > 0) text.push_back(digits[--length]);
}

}  // namespace

// The minute is counted from midnight, so one number gives both parts: 605 is 605 / 60 = 10 and
// 605 % 60 = 5, shown as "T10:05".
std::string iso_minute(const CalendarMinute& minute) {
  std::string text;
  text.reserve(16);
  append_iso_date(text, civil_of_day(minute.day));
  text.push_back('T');
  append_digits(text, minute.minute / 60, 2);
  text.push_back(':');
  append_digits(text, minute.minute % 60, 2);
  return text;
}

// The tables are static, so the reference returned stays valid for the whole run and callers may
// keep it.
const PeriodTable& period_table(bool by_month) {
  static constexpr PeriodTable by_day = {"days", "date", "CALLS BY DAY", "Date",    "Calls per day",
                                         "Day",  "Days", "day",          &iso_date, &day_rows};
  static constexpr PeriodTable by_calendar_month = {
      "months", "month",  "CALLS BY MONTH", "Month",    "Calls per month",
      "Month",  "Months", "month",          &iso_month, &month_rows};
  return by_month ? by_calendar_month : by_day;
}

namespace {

// Cuts the date text after four characters, "1994-01-01" to "1994", and so counts on a year of
// four digits.
std::string iso_year(const CivilDate& date) {
  return iso_date(date).substr(0, 4);
}

// Empty run dates are enough here: they affect only the count of covered days, which a DayRow does
// not carry, never the start or the figures.
std::vector<DayRow> rows_of_periods(const CallStatistics& calls, Period period) {
  std::vector<DayRow> rows;
  for (const PeriodRow& row : periods(calls, period, RunDates{})) {
    rows.push_back({row.start, row.figures});
  }
  return rows;
}

// A plain function with the period fixed, because the rows member of PeriodTable is a function
// pointer that takes the statistics alone.
std::vector<DayRow> week_rows(const CallStatistics& calls) {
  return rows_of_periods(calls, Period::week);
}

std::vector<DayRow> year_rows(const CallStatistics& calls) {
  return rows_of_periods(calls, Period::year);
}

// The first day of the period a day is in, and the first day of the period after it.
std::pair<std::int64_t, std::int64_t> period_around(std::int64_t day, Period period) {
  switch (period) {
    case Period::day:
      return {day, day + 1};
    // In C++ the remainder of a negative number is not positive, so 7 is added and the remainder
    // taken again. Day -4, a Sunday, gives -1, then 6, and its Monday is day -10; day 0 gives 3
    // and Monday -3.
    case Period::week: {
      // 1970-01-01 was a Thursday: its week's Monday is day -3.
      const std::int64_t monday = day - (((day + 3) % 7) + 7) % 7;
      return {monday, monday + 7};
    }
    case Period::month: {
      const CivilDate date = civil_of_day(day);
      // December has to roll over to January of the next year, as a month 13 is no date. The
      // length of the month then follows from the two first days, leap years included.
      const CivilDate next = date.month == 12 ? CivilDate{date.year + 1, 1, 1}
                                              : CivilDate{date.year, date.month + 1, 1};
      return {days_since_epoch({date.year, date.month, 1}), days_since_epoch(next)};
    }
    case Period::year:
      break;
  }
  const int year = civil_of_day(day).year;
  return {days_since_epoch({year, 1, 1}), days_since_epoch({year + 1, 1, 1})};
}

}  // namespace

// Days and months are passed on to the bool overload, so that each table exists once. A week is
// labelled with the full date of its Monday.
const PeriodTable& period_table(Period period) {
  static constexpr PeriodTable by_week = {"weeks",          "week",    "CALLS BY WEEK", "Week",
                                          "Calls per week", "Week",    "Weeks",         "week",
                                          &iso_date,        &week_rows};
  static constexpr PeriodTable by_year = {"years",          "year",    "CALLS BY YEAR", "Year",
                                          "Calls per year", "Year",    "Years",         "year",
                                          &iso_year,        &year_rows};
  switch (period) {
    case Period::day:
      return period_table(false);
    case Period::week:
      return by_week;
    case Period::month:
      return period_table(true);
    case Period::year:
      break;
  }
  return by_year;
}

// Works out the covered days first, then steps from period to period. The dates of the run change
// only days_covered; which rows appear and what they count depends on the days with calls.
std::vector<PeriodRow> periods(const CallStatistics& calls, Period period, const RunDates& dates) {
  std::vector<PeriodRow> rows;
  if (calls.days.empty()) return rows;
  const std::int64_t first = calls.days.first_day();
  const std::int64_t last = calls.days.last_day();
  // The days covered: the log's logon dates cut by the run's. Every day with a counted call
  // lies within them; they are never narrower than the days of the calls.
  std::int64_t covered_first = first;
  std::int64_t covered_last = last;
  if (!calls.logon_days.empty()) {
    covered_first = calls.logon_days.first;
    covered_last = calls.logon_days.last;
  }
  // The run's dates can only narrow the log's span: a --since before the first logon leaves the
  // start where it was, and likewise a --until after the last.
  if (dates.since) covered_first = std::max(covered_first, days_since_epoch(*dates.since));
  if (dates.until) covered_last = std::min(covered_last, days_since_epoch(*dates.until));
  // Widens the span again if the cuts went past a day with calls. Since every row overlaps the
  // days with calls, days_covered is therefore at least 1.
  covered_first = std::min(covered_first, first);
  covered_last = std::max(covered_last, last);
  // The first period may begin before the first day with calls: a first call on a Wednesday starts
  // the weekly rows on the Monday before.
  for (std::int64_t start = period_around(first, period).first; start <= last;) {
    const std::int64_t end = period_around(start, period).second;  // the day after the period
    PeriodRow row;
    row.start = civil_of_day(start);
    row.days = end - start;
    // Both ends are inclusive, hence end - 1 and the + 1. For a March covered up to the 17th: the
    // smaller of the 31st and the 17th, less the 1st, plus 1, gives 17 of 31 days.
    row.days_covered = std::min(end - 1, covered_last) - std::max(start, covered_first) + 1;
    // A period can reach past the calls on either side, so the walk is clipped to the days from
    // first to last.
    for (std::int64_t day = std::max(start, first); day < end && day <= last; ++day) {
      row.figures += calls.days.on(day);
    }
    rows.push_back(row);
    start = end;
  }
  return rows;
}

// A figure of zero before leaves percent_tenths empty, which also keeps the division below from
// dividing by zero; the difference is still given.
FigureChange change_of(std::int64_t before, std::int64_t now) {
  FigureChange change;
  change.delta = now - before;
  if (before == 0) return change;
  // The tenths of a percent, delta * 1000 / before, rounded half away from zero, in whole
  // numbers: exact where a double would round twice.
  __extension__ typedef __int128 Wide;
  // Widened before multiplying, since a large difference times 1000 may not fit in 64 bits.
  const Wide scaled = static_cast<Wide>(change.delta) * 1000;
  // Division cuts towards zero and the rest makes up for it. From 2845 to 2967 the delta is 122:
  // 122000 / 2845 is 42, rest 2510; twice that is at least 2845, so 43 tenths, 4.3%.
  Wide tenths = scaled / before;
  const Wide rest = scaled % before;
  const Wide rest_twice = (rest < 0 ? -rest : rest) * 2;
  const Wide whole = before < 0 ? -static_cast<Wide>(before) : before;
  // The direction comes from the signs of the operands because the quotient may already be 0. From
  // 1500 to 1499, -1000 / 1500 is 0 with rest -1000, and the step must go down to -1, shown as
  // -0.1%.
  if (rest_twice >= whole) tenths += ((scaled < 0) != (before < 0)) ? -1 : 1;
  change.percent_tenths = static_cast<std::int64_t>(tenths);
  return change;
}

PeriodChange change_between(const CallCounts& before, const CallCounts& now) {
  return {change_of(before.calls, now.calls), change_of(before.connect_tenths, now.connect_tenths),
          change_of(before.downloads, now.downloads), change_of(before.uploads, now.uploads)};
}

// The entries point into the change passed in, so it must outlive the array; a temporary would
// leave them dangling. Connect time keeps its delta in tenths of a second.
std::array<ChangeFigure, 4> change_figures(const PeriodChange& change) {
  return {{{"calls", &change.calls},
           {"connect_seconds", &change.connect_tenths},
           {"downloads", &change.downloads},
           {"uploads", &change.uploads}}};
}

std::string percent_words(const FigureChange& change) {
  if (!change.percent_tenths) return "n/a";
  const std::int64_t tenths = *change.percent_tenths;
  // The sign is written apart from the digits: -5 tenths divided by 10 is 0, which would lose the
  // minus of "-0.5%". The unsigned form also holds the magnitude of the lowest value.
  const std::uint64_t magnitude =
      tenths < 0 ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
  std::string text = tenths < 0 ? "-" : tenths > 0 ? "+" : "";
  text += std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10) + "%";
  return text;
}

std::vector<DayRow> day_rows(const CallStatistics& calls) {
  std::vector<DayRow> rows;
  if (calls.days.empty()) return rows;
  const std::int64_t first = calls.days.first_day();
  const std::int64_t last = calls.days.last_day();
  // The first and the last day both get a row, hence the + 1.
  rows.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int64_t day = first; day <= last; ++day) {
    rows.push_back(DayRow{civil_of_day(day), calls.days.on(day)});
  }
  return rows;
}

std::vector<DayRow> month_rows(const CallStatistics& calls) {
  std::vector<DayRow> rows;
  if (calls.days.empty()) return rows;
  // The days run in order, so each month's follow one another.
  for (std::int64_t day = calls.days.first_day(); day <= calls.days.last_day(); ++day) {
    const CivilDate date = civil_of_day(day);
    // The test for no rows must come first, as back() on an empty vector is undefined. Days
    // without calls are walked too, so a month with none still gets its row, with zero figures.
    if (rows.empty() || rows.back().date.month != date.month ||
        rows.back().date.year != date.year) {
      rows.push_back(DayRow{CivilDate{date.year, date.month, 1}, CallCounts{}});
    }
    rows.back().figures += calls.days.on(day);
  }
  return rows;
}

// Only by_month is looked at here; weeks and years are reached through period_table with a Period.
std::vector<DayRow> period_rows(const CallStatistics& calls, const Settings& settings) {
  return period_table(settings.by_month).rows(calls);
}

std::vector<CountRow> speed_rows(const CallStatistics& calls) {
  std::vector<CountRow> rows;
  for (const auto& [speed, count] : calls.speeds) rows.push_back(CountRow{speed, count});
  // By number: shorter digit strings are smaller numbers; "unknown" has no digits and comes last.
  const auto key = [](const CountRow& row) {
    // The key sorts known speeds first (false before true), then by length, then by digits: "2400"
    // comes before "14400", which plain byte order would reverse. An empty name counts as not
    // known and, being shorter, precedes "unknown".
    const bool known = !row.name.empty() && row.name != "unknown";
    return std::make_tuple(!known, row.name.size(), std::string_view(row.name));
  };
  std::sort(rows.begin(), rows.end(),
            [&](const CountRow& a, const CountRow& b) { return key(a) < key(b); });
  return rows;
}

std::vector<CallerRow> top_callers(const CallStatistics& calls, std::size_t top) {
  auto entries = entries_of(calls.callers);
  // The lambda names its return type to hand back a reference; without it every comparison would
  // copy two names.
  rank(
      entries, top, [](const auto& entry) -> const std::string& { return entry.first; },
      [](const auto& entry) { return entry.second.calls; });
  std::vector<CallerRow> rows;
  rows.reserve(entries.size());
  for (const auto* entry : entries) rows.push_back(CallerRow{entry->first, entry->second});
  return rows;
}

std::vector<CountRow> top_cities(const CallStatistics& calls, std::size_t top) {
  auto entries = entries_of(calls.cities);
  rank(
      entries, top, [](const auto& entry) -> const std::string& { return entry.first; },
      [](const auto& entry) { return entry.second; });
  std::vector<CountRow> rows;
  rows.reserve(entries.size());
  for (const auto* entry : entries) rows.push_back(CountRow{entry->first, entry->second});
  return rows;
}

std::vector<CountRow> top_files(const DownloadTable& downloads, std::size_t top) {
  // The slots of the table, ranked by their name and count.
  struct Slot {
    const std::string* name;
    std::int64_t count;
  };
  // Table entries are first gathered as slots, because rank works on pointers to objects that stay
  // in place while it sorts.
  std::vector<Slot> slots;
  slots.reserve(downloads.entries().size());
  for (const DownloadEntry entry : downloads.entries()) slots.push_back({&entry.name, entry.count});
  std::vector<const Slot*> entries;
  // Taken only once the slots are complete: from here on that vector must not grow, or the
  // pointers into it could dangle.
  entries.reserve(slots.size());
  for (const Slot& slot : slots) entries.push_back(&slot);
  rank(
      entries, top, [](const Slot& slot) -> const std::string& { return *slot.name; },
      [](const Slot& slot) { return slot.count; });
  std::vector<CountRow> rows;
  rows.reserve(entries.size());
  for (const Slot* slot : entries) rows.push_back(CountRow{*slot->name, slot->count});
  return rows;
}

std::string grouped_count(std::int64_t count) {
  const std::string digits = std::to_string(count < 0 ? -count : count);
  std::string text = count < 0 ? "-" : "";
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes where the digits still to come are a multiple of three: in 2967 at k = 1 three
    // are left, giving "2,967". The test on k keeps 123 from becoming ",123".
    if (k != 0 && (digits.size() - k) % 3 == 0) text.push_back(',');
    text.push_back(digits[k]);
  }
  return text;
}

std::string partial_mark(const PeriodRow& row) {
  if (row.complete()) return "";
  return "(" + std::to_string(row.days_covered) + " of " + std::to_string(row.days) + " days)";
}

namespace {

// Indexed by month - 1, so a date's month must be 1 to 12.
constexpr std::array<std::string_view, 12> month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

std::string month_words(const CivilDate& date) {
  return std::string(month_names[static_cast<std::size_t>(date.month - 1)]) + " " +
         std::to_string(date.year);
}

// The period before, as the comparison names it: "February" (of the same year), "December
// 1993", "1993", "the week before", "the day before".
std::string before_words(const PeriodRow& before, const PeriodRow& now, Period period) {
  switch (period) {
    case Period::day:
      return "the day before";
    case Period::week:
      return "the week before";
    case Period::month:
      // The year is dropped only when both periods share it; January 1994 is set against "December
      // 1993".
      if (before.start.year == now.start.year) {
        return std::string(month_names[static_cast<std::size_t>(before.start.month - 1)]);
      }
      return month_words(before.start);
    case Period::year:
      break;
  }
  return std::to_string(before.start.year);
}

}  // namespace

std::string period_words(const PeriodRow& row, Period period) {
  switch (period) {
    case Period::day:
      return iso_date(row.start);
    case Period::week:
      return "Week of " + iso_date(row.start);
    case Period::month:
      return month_words(row.start);
    case Period::year:
      break;
  }
  return std::to_string(row.start.year);
}

// Expects rows in the order periods gives them, for the same period. After a period without calls
// the comparison reads "n/a on February".
std::optional<std::string> last_period_words(const std::vector<PeriodRow>& rows, Period period) {
  if (rows.empty()) return std::nullopt;
  const PeriodRow& last = rows.back();
  std::string text = period_words(last, period) + ": " + grouped_count(last.figures.calls) +
                     (last.figures.calls == 1 ? " call" : " calls");
  if (rows.size() > 1) {
    const PeriodRow& before = rows[rows.size() - 2];
    text += ", " + percent_words(change_of(before.figures.calls, last.figures.calls)) + " on " +
            before_words(before, last, period);
  }
  // The mark matters for reading the percentage: a partial period's count is set against the one
  // before as it stands, not scaled to the days covered.
  if (!last.complete()) text += " " + partial_mark(last);
  return text;
}

// Connect times are compared in tenths of a second on both sides, so the unit drops out of the
// percentage.
std::optional<std::string> last_period_other_words(const std::vector<PeriodRow>& rows) {
  if (rows.size() < 2) return std::nullopt;
  const CallCounts& before = rows[rows.size() - 2].figures;
  const CallCounts& now = rows.back().figures;
  return "Connect time " + percent_words(change_of(before.connect_tenths, now.connect_tenths)) +
         ", downloads " + percent_words(change_of(before.downloads, now.downloads)) + ", uploads " +
         percent_words(change_of(before.uploads, now.uploads));
}

}  // namespace lwt::call_tables
