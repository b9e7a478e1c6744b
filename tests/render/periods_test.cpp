// The periods of the calls (days, ISO weeks, months, years), each beside the one before it, as
// the JSON report and the tables of rows give them, against a model counted here from the
// generator's own account of the calls it wrote: weeks across a year's end (ISO week 53 and a
// week of two years), February 29, months and years with empty ones between, a log of one day,
// a change against a period of zero, and --since/--until cutting a period. The day boundaries of
// the model come from std::chrono, not from the program's own arithmetic.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/json.hpp"
#include "render/report_tables.hpp"
#include "render/text.hpp"
#include "tests/render/render_fixture.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using call_tables::Period;
using test::Json;
using namespace std::chrono;

// ---------------------------------------------------------------------------------------------
// The model.

struct Figures {
  std::int64_t calls = 0, connect_seconds = 0, downloads = 0, uploads = 0;
  bool operator==(const Figures&) const = default;
};

struct ModelPeriod {
  std::string label;
  Figures figures;
  std::int64_t days = 0;          // of the period
  std::int64_t days_covered = 0;  // of them that the report covers
  bool operator==(const ModelPeriod&) const = default;
};

sys_days day_of(long day) {
  return sys_days{days{day}};
}

std::string iso(const year_month_day& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()), unsigned(date.month()),
                unsigned(date.day()));
  return text;
}

// The period of a day: its label and its length in days.
std::pair<std::string, std::int64_t> period_of(long day, Period period) {
  const year_month_day date{day_of(day)};
  switch (period) {
    case Period::day:
      return {iso(date), 1};
    case Period::week: {
      const unsigned from_monday = weekday{day_of(day)}.iso_encoding() - 1;
      return {iso(year_month_day{day_of(day) - days{from_monday}}), 7};
    }
    case Period::month: {
      const year_month_day_last last{date.year(), month_day_last{date.month()}};
      return {iso(date).substr(0, 7), unsigned(last.day())};
    }
    case Period::year:
      break;
  }
  return {iso(date).substr(0, 4), date.year().is_leap() ? 366 : 365};
}

// The days a report covers: from the earliest logon date of the logs' calls (the sysop's
// included, those the dates leave out too; a denied logon is no call) or --since, when later, to
// the latest or --until, when earlier.
struct Coverage {
  long first = 0, last = -1;
};

Coverage coverage_of(const std::vector<const tools::ExpectedCounts*>& accounts,
                     std::optional<long> since, std::optional<long> until) {
  Coverage covered{std::numeric_limits<long>::max(), std::numeric_limits<long>::min()};
  for (const tools::ExpectedCounts* account : accounts) {
    for (const tools::WrittenCall& call : account->calls) {
      covered.first = std::min(covered.first, call.minute / 1440);
      covered.last = std::max(covered.last, call.minute / 1440);
    }
  }
  if (since) covered.first = std::max(covered.first, *since);
  if (until) covered.last = std::min(covered.last, *until);
  return covered;
}

// Every period from the first counted day's to the last's, with the figures of its counted
// days and the number of its days covered.
std::vector<ModelPeriod> model_periods(const std::map<long, Figures>& by_day,
                                       const Coverage& covered, Period period) {
  std::vector<ModelPeriod> periods;
  if (by_day.empty()) return periods;
  const long first = by_day.begin()->first;
  const long last = by_day.rbegin()->first;
  const std::string first_label = period_of(first, period).first;
  const std::string last_label = period_of(last, period).first;
  // Labels of one kind sort as their periods do.
  for (long day = std::min(first, covered.first); day <= std::max(last, covered.last); ++day) {
    const auto [label, length] = period_of(day, period);
    if (label < first_label || label > last_label) continue;
    if (periods.empty() || periods.back().label != label) {
      periods.push_back({label, {}, length, 0});
    }
    ModelPeriod& p = periods.back();
    if (covered.first <= day && day <= covered.last) p.days_covered += 1;
    if (const auto found = by_day.find(day); found != by_day.end()) {
      p.figures.calls += found->second.calls;
      p.figures.connect_seconds += found->second.connect_seconds;
      p.figures.downloads += found->second.downloads;
      p.figures.uploads += found->second.uploads;
    }
  }
  return periods;
}

// The counted calls of the generator's logs by day, those of the days from since to until, then
// their periods.
std::vector<ModelPeriod> model_periods(const std::vector<const tools::ExpectedCounts*>& accounts,
                                       Period period, std::optional<long> since = std::nullopt,
                                       std::optional<long> until = std::nullopt) {
  std::map<long, Figures> by_day;
  for (const tools::ExpectedCounts* account : accounts) {
    for (const tools::WrittenCall& call : account->calls) {
      const long day = call.minute / 1440;
      if (!call.counted || (since && day < *since) || (until && day > *until)) continue;
      Figures& f = by_day[day];
      f.calls += 1;
      f.connect_seconds += call.duration_seconds;
      f.downloads += call.downloads;
      f.uploads += call.uploads;
    }
  }
  return model_periods(by_day, coverage_of(accounts, since, until), period);
}

// The percentage in tenths of the change from before to now, rounded half away from zero, by
// the long double quotient; none from zero.
std::optional<std::int64_t> model_percent(std::int64_t before, std::int64_t now) {
  if (before == 0) return std::nullopt;
  return std::llround(static_cast<long double>(now - before) * 1000 / before);
}

// ---------------------------------------------------------------------------------------------
// What the report says.

Json json_of(const BatchReport& report) {
  const std::string text = test::rendered([&](ByteSink& sink) { write_json(report, sink); });
  EXPECT_EQ(test::schema_complaint(text), "");
  return Json::parse(text);
}

call_tables::Settings settings_by(Period period, bool compare) {
  call_tables::Settings settings;
  settings.top = 0;
  settings.by_week = period == Period::week;
  settings.by_month = period == Period::month;
  settings.by_year = period == Period::year;
  settings.compare = compare;
  return settings;
}

constexpr std::array<const char*, 4> array_keys = {"days", "weeks", "months", "years"};
constexpr std::array<const char*, 4> label_keys = {"date", "week", "month", "year"};

std::vector<ModelPeriod> periods_in(const Json& log, Period period) {
  const auto k = static_cast<std::size_t>(period);
  std::vector<ModelPeriod> periods;
  for (const Json& p : log[array_keys[k]]) {
    const Figures f{p["calls"], p["connect_seconds"], p["downloads"], p["uploads"]};
    const std::int64_t covered = p["days_covered"];
    // A complete period covers all its days; the report gives no length of a partial one.
    periods.push_back({p[label_keys[k]], f, p["complete"].get<bool>() ? covered : -1, covered});
  }
  return periods;
}

// The model's periods as the report can tell them: a partial period's length is not given.
std::vector<ModelPeriod> as_told(std::vector<ModelPeriod> periods) {
  for (ModelPeriod& p : periods) {
    if (p.days_covered != p.days) p.days = -1;
  }
  return periods;
}

void expect_changes(const Json& log, Period period, const std::vector<ModelPeriod>& model) {
  const Json& entries = log[array_keys[static_cast<std::size_t>(period)]];
  ASSERT_EQ(entries.size(), model.size());
  for (std::size_t k = 0; k < model.size(); ++k) {
    const Json& change = entries[k]["change"];
    if (k == 0) {
      EXPECT_TRUE(change.is_null());
      continue;
    }
    const Figures& before = model[k - 1].figures;
    const Figures& now = model[k].figures;
    const std::array<std::pair<const char*, std::pair<std::int64_t, std::int64_t>>, 4> figures = {
        {{"calls", {before.calls, now.calls}},
         {"connect_seconds", {before.connect_seconds, now.connect_seconds}},
         {"downloads", {before.downloads, now.downloads}},
         {"uploads", {before.uploads, now.uploads}}}};
    for (const auto& [key, values] : figures) {
      SCOPED_TRACE(model[k].label + " " + key);
      EXPECT_EQ(change[key]["delta"].get<std::int64_t>(), values.second - values.first);
      const std::optional<std::int64_t> percent = model_percent(values.first, values.second);
      if (percent) {
        EXPECT_EQ(std::llround(change[key]["percent"].get<double>() * 10), *percent);
      } else {
        EXPECT_TRUE(change[key]["percent"].is_null());
      }
    }
  }
}

// The rows of a table as texts, for the tables of periods.
class RecordedRows final : public RowSink {
 public:
  void begin_table(std::string_view, std::span<const Column> columns) override {
    for (const Column& column : columns) header.emplace_back(column.name);
  }
  void row(std::span<const RowValue> values) override {
    std::vector<std::string> cells;
    for (const RowValue& value : values) {
      switch (value.type()) {
        case ValueType::null:
          cells.emplace_back("null");
          break;
        case ValueType::integer:
          cells.push_back(std::to_string(value.integer_value()));
          break;
        case ValueType::real:
          cells.push_back(std::to_string(value.tenths_value()) + "/10");
          break;
        case ValueType::boolean:
          cells.emplace_back(value.boolean_value() ? "true" : "false");
          break;
        case ValueType::text:
        case ValueType::log_text:
          cells.emplace_back(value.text_value());
          break;
      }
    }
    rows.push_back(std::move(cells));
  }
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// The table of a period holds the model's periods, row for row, and with --compare the same
// changes.
void expect_table(const LogReport& log, Period period, const std::vector<ModelPeriod>& model,
                  const call_tables::RunDates& dates = {}) {
  const CsvTable table = period == Period::week    ? CsvTable::weeks
                         : period == Period::month ? CsvTable::months
                                                   : CsvTable::years;
  // Its own period whatever --by says.
  call_tables::Settings settings = settings_by(Period::day, true);
  settings.dates = dates;
  RecordedRows rows;
  const std::vector<Column> columns = table_columns(table, settings);
  rows.begin_table(table_name(table), columns);
  write_table_rows(table, log, "L", settings, rows);
  ASSERT_EQ(rows.header.size(), 16u);
  EXPECT_EQ(rows.header[6], "complete");
  EXPECT_EQ(rows.header[8], "calls_delta");
  EXPECT_EQ(rows.header[12], "calls_percent");
  ASSERT_EQ(rows.rows.size(), model.size());
  for (std::size_t k = 0; k < model.size(); ++k) {
    const std::vector<std::string>& row = rows.rows[k];
    const ModelPeriod& p = model[k];
    SCOPED_TRACE(p.label);
    EXPECT_EQ(row[1], p.label);
    EXPECT_EQ(row[2], std::to_string(p.figures.calls));
    EXPECT_EQ(row[3], std::to_string(p.figures.connect_seconds * 10) + "/10");
    EXPECT_EQ(row[6], p.days_covered == p.days ? "true" : "false");
    EXPECT_EQ(row[7], std::to_string(p.days_covered));
    if (k == 0) {
      EXPECT_EQ(row[8], "null");
      EXPECT_EQ(row[12], "null");
      continue;
    }
    const std::int64_t before = model[k - 1].figures.calls;
    EXPECT_EQ(row[8], std::to_string(p.figures.calls - before));
    const std::optional<std::int64_t> percent = model_percent(before, p.figures.calls);
    EXPECT_EQ(row[12], percent ? std::to_string(*percent) + "/10" : "null");
  }
}

tools::GeneratedLog generated_from(int year, int month, int day, std::uint64_t seed,
                                   int records = 3000) {
  tools::GeneratorOptions options;
  options.seed = seed;
  options.records = records;
  options.first_day = tools::generator_detail::days_from_civil(year, month, day);
  return tools::generate_callers(options);
}

// ---------------------------------------------------------------------------------------------

TEST(Periods, GeneratedLogsGiveThePeriodsOfTheirCalls) {
  // A month from 2020-12-20: ISO week 53 of 2020 (2020-12-28 to 2021-01-03), a week of two
  // years. A month from 2024-02-10: February 29. Logs of three months of 1994 and one of 1996:
  // empty months between them, and 1995 a year without a call.
  const tools::GeneratedLog year_end = generated_from(2020, 12, 20, 31);
  const tools::GeneratedLog leap = generated_from(2024, 2, 10, 32);
  const tools::GeneratedLog january = generated_from(1994, 1, 3, 33);
  const tools::GeneratedLog june = generated_from(1994, 6, 1, 34, 2000);
  const tools::GeneratedLog march_1996 = generated_from(1996, 3, 1, 35, 2000);

  struct Case {
    const char* what;
    std::vector<const tools::GeneratedLog*> logs;
    std::vector<std::string> labels;  // that the model must hold, so the case tests its point
  };
  const std::vector<Case> cases = {
      {"across the end of 2020", {&year_end}, {"2020-12-28", "2020-12", "2021-01", "2021"}},
      {"over February 29 2024", {&leap}, {"2024-02-26", "2024-02-29", "2024-02", "2024"}},
      {"combined, with months and a year between",
       {&january, &june, &march_1996},
       {"1994-03", "1995-07", "1995"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BatchReport report;
    std::vector<const tools::ExpectedCounts*> accounts;
    for (const tools::GeneratedLog* log : c.logs) {
      report.logs.push_back(
          test::batch_report_of("L" + std::to_string(report.logs.size()), log->bytes));
      accounts.push_back(&log->expected);
    }
    const bool combined = report.logs.size() > 1;
    if (combined) report.combined = test::batch_combined_of(report.logs);
    const LogReport& shown = combined ? *report.combined : report.logs.front();
    std::set<std::string> labels_seen;
    for (const Period period : {Period::day, Period::week, Period::month, Period::year}) {
      SCOPED_TRACE(array_keys[static_cast<std::size_t>(period)]);
      const std::vector<ModelPeriod> model = model_periods(accounts, period);
      for (const ModelPeriod& p : model) labels_seen.insert(p.label);
      for (const bool compare : {false, true}) {
        report.tables = settings_by(period, compare);
        const Json json = json_of(report);
        const Json& log = combined ? json["combined"] : json["logs"][0];
        for (const char* key : array_keys) {
          EXPECT_EQ(log.contains(key), key == array_keys[static_cast<std::size_t>(period)]);
        }
        EXPECT_EQ(periods_in(log, period), as_told(model));
        if (compare) {
          expect_changes(log, period, model);
        } else {
          EXPECT_FALSE(log[array_keys[static_cast<std::size_t>(period)]][0].contains("change"));
        }
      }
      if (period != Period::day) expect_table(shown, period, model);
    }
    for (const std::string& label : c.labels) EXPECT_EQ(labels_seen.count(label), 1u) << label;
  }
}

// --since and --until count the calls of their days only: the periods they cut are partial and
// hold only the kept days' calls, the account of the generator's date filter.
TEST(Periods, DatesCutThePeriodsTheyFallIn) {
  tools::GeneratorOptions options;
  options.seed = 41;
  options.records = 6000;
  options.first_day = tools::generator_detail::days_from_civil(1994, 1, 20);
  const tools::GeneratedLog whole = tools::generate_callers(options);
  // From the 10th of February to the 24th of the same month: February cut at both ends, a week
  // cut at its Thursday.
  const long since = tools::generator_detail::days_from_civil(1994, 2, 10);
  const long until = tools::generator_detail::days_from_civil(1994, 2, 24);
  ASSERT_GT(whole.expected.calls.back().minute / 1440, until);
  tools::GeneratorOptions counted = options;
  counted.counted_days = std::make_pair(since, until);
  const tools::GeneratedLog account = tools::generate_callers(counted);
  ASSERT_EQ(account.bytes, whole.bytes);

  BatchReport report;
  report.since = CivilDate{1994, 2, 10};
  report.until = CivilDate{1994, 2, 24};
  report.logs.push_back(
      test::batch_report_of("L", whole.bytes, DateRange{report.since, report.until}));
  for (const Period period : {Period::week, Period::month, Period::year}) {
    SCOPED_TRACE(array_keys[static_cast<std::size_t>(period)]);
    const std::vector<ModelPeriod> model = model_periods({&account.expected}, period, since, until);
    report.tables = settings_by(period, true);
    const Json log = json_of(report)["logs"][0];
    EXPECT_EQ(periods_in(log, period), as_told(model));
    expect_changes(log, period, model);
    expect_table(report.logs.front(), period, model, {report.since, report.until});
  }
  // February: the 15 days kept of its 28, and not complete.
  report.tables = settings_by(Period::month, false);
  const Json months = json_of(report)["logs"][0]["months"];
  ASSERT_EQ(months.size(), 1u);
  EXPECT_EQ(months[0]["month"], "1994-02");
  EXPECT_EQ(months[0]["days_covered"], 15);
  EXPECT_EQ(months[0]["complete"], false);
}

// The log's first and last logon dates bound the days covered, not only the days with counted
// calls: a combined report's from the earliest first logon of its logs to the latest last, cut by
// --since and --until. A log of January 1994 and one from 10 June: --until between them ends the
// combined report's coverage there (the June log's logons are later), the January log's alone at
// its last logon; --since between them begins it there, before the June log's first call.
TEST(Periods, CoverageRunsFromTheLogonDatesCutByTheRunsDates) {
  const tools::GeneratedLog january = generated_from(1994, 1, 3, 33);
  const tools::GeneratedLog june = generated_from(1994, 6, 10, 34, 2000);
  const long march_15 = tools::generator_detail::days_from_civil(1994, 3, 15);
  const long april_15 = tools::generator_detail::days_from_civil(1994, 4, 15);
  ASSERT_LT(january.expected.calls.back().minute / 1440, march_15);
  ASSERT_GT(june.expected.calls.front().minute / 1440, april_15);
  struct Case {
    const char* what;
    std::vector<const tools::GeneratedLog*> logs;
    std::optional<CivilDate> since, until;
    std::optional<long> since_day, until_day;
  };
  const std::vector<Case> cases = {
      {"one log, --until after its last logon",
       {&january},
       {},
       CivilDate{1994, 3, 15},
       {},
       march_15},
      {"combined, --until between the logs",
       {&january, &june},
       {},
       CivilDate{1994, 3, 15},
       {},
       march_15},
      {"combined, --since between the logs",
       {&january, &june},
       CivilDate{1994, 4, 15},
       {},
       april_15,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<const tools::ExpectedCounts*> accounts;
    BatchReport report;
    report.since = c.since;
    report.until = c.until;
    for (const tools::GeneratedLog* log : c.logs) {
      report.logs.push_back(test::batch_report_of("L" + std::to_string(report.logs.size()),
                                                  log->bytes, DateRange{c.since, c.until}));
      accounts.push_back(&log->expected);
    }
    const bool combined = report.logs.size() > 1;
    if (combined) report.combined = test::batch_combined_of(report.logs);
    const LogReport& shown = combined ? *report.combined : report.logs.front();
    for (const Period period : {Period::week, Period::month, Period::year}) {
      SCOPED_TRACE(array_keys[static_cast<std::size_t>(period)]);
      const std::vector<ModelPeriod> model =
          model_periods(accounts, period, c.since_day, c.until_day);
      ASSERT_FALSE(model.empty());
      report.tables = settings_by(period, true);
      const Json json = json_of(report);
      const Json& log = combined ? json["combined"] : json["logs"][0];
      EXPECT_EQ(periods_in(log, period), as_told(model));
      expect_table(shown, period, model, {report.since, report.until});
    }
  }
}

// A hand-made log: a call whose date the calendar cannot read (the log's first logon, but not a
// readable date), a denied logon (no call, and no logon date of the log's), the sysop's call (a
// call), callers' calls, and a denied logon after the last call. --since and --until on days
// without a call cut the periods there, not at the next or the last day with one.
TEST(Periods, LogonsAndDatesWithoutCallsBoundTheDaysCovered) {
  struct Line {
    const char* date;  // MM-DD-86
    enum { caller, sysop, denied, unreadable } kind;
  };
  const std::vector<Line> lines = {{"02-30-86", Line::unreadable}, {"01-05-86", Line::denied},
                                   {"01-08-86", Line::sysop},      {"01-15-86", Line::caller},
                                   {"01-20-86", Line::caller},     {"02-03-86", Line::caller},
                                   {"02-10-86", Line::denied}};
  std::string bytes;
  for (const Line& line : lines) {
    const std::string date = line.date;
    switch (line.kind) {
      case Line::caller:
      case Line::unreadable:
        bytes += test::call(date, "09:00 PM");
        break;
      case Line::sysop:
        bytes += test::logon("SYSOP on at " + date +
                             ", 09:00 PM from REMOTE, 1200 BAUD, N,8,1 and the rest of the line");
        break;
      case Line::denied:
        bytes += test::logon("PAT KING on at " + date +
                             ", 09:00 PM ***** LOGON DENIED ***** and the rest of the line ....");
        break;
    }
  }
  const auto day_of_text = [](const char* date) {
    const int month = (date[0] - '0') * 10 + (date[1] - '0');
    const int day = (date[3] - '0') * 10 + (date[4] - '0');
    return long(sys_days{year{1986} / month / day}.time_since_epoch().count());
  };
  struct Case {
    const char* what;
    std::optional<CivilDate> since, until;
    std::string text_mark;  // of the text report's table of months
  };
  const std::vector<Case> cases = {
      {"the whole log", {}, {}, "1986-01 (24 of 31 days)"},
      {"--since on a day without calls", CivilDate{1986, 1, 17}, {}, "1986-01 (15 of 31 days)"},
      {"--since and --until on days without calls", CivilDate{1986, 1, 17}, CivilDate{1986, 1, 25},
       "1986-01 (9 of 31 days)"},
      {"--until after the last call, before the last denied logon", CivilDate{1986, 1, 10},
       CivilDate{1986, 2, 8}, "1986-01 (22 of 31 days)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto day_number = [](const std::optional<CivilDate>& date) -> std::optional<long> {
      if (!date) return std::nullopt;
      return long(sys_days{year{date->year} / date->month / date->day}.time_since_epoch().count());
    };
    const std::optional<long> since = day_number(c.since);
    const std::optional<long> until = day_number(c.until);
    std::map<long, Figures> by_day;
    Coverage covered{std::numeric_limits<long>::max(), std::numeric_limits<long>::min()};
    for (const Line& line : lines) {
      if (line.kind == Line::denied || line.kind == Line::unreadable) continue;
      const long day = day_of_text(line.date);
      covered.first = std::min(covered.first, day);
      covered.last = std::max(covered.last, day);
      if ((since && day < *since) || (until && day > *until)) continue;
      by_day[day].calls += 1;
      by_day[day].connect_seconds += 600;
    }
    if (since) covered.first = std::max(covered.first, *since);
    if (until) covered.last = std::min(covered.last, *until);

    BatchReport report;
    report.since = c.since;
    report.until = c.until;
    report.logs.push_back(test::batch_report_of("L", bytes, DateRange{c.since, c.until}));
    for (const Period period : {Period::week, Period::month, Period::year}) {
      SCOPED_TRACE(array_keys[static_cast<std::size_t>(period)]);
      const std::vector<ModelPeriod> model = model_periods(by_day, covered, period);
      report.tables = settings_by(period, true);
      EXPECT_EQ(periods_in(json_of(report)["logs"][0], period), as_told(model));
      expect_table(report.logs.front(), period, model, {report.since, report.until});
    }
    // The log's first logon, as the report gives it, is the one without a readable date.
    if (!c.since && !c.until) {
      EXPECT_EQ(json_of(report)["logs"][0]["first_logon"]["date"], "02-30-86");
    }
    // The text report marks the month by the same days.
    report.tables = settings_by(Period::month, true);
    const std::string text = test::rendered([&](ByteSink& sink) { write_text(report, sink); });
    EXPECT_NE(text.find("  " + c.text_mark + " "), std::string::npos) << text;
  }
}

// Hand-made logs: one day; and a month without a call between two with calls, so that the
// month after it has no percentage and the empty one falls by 100%.
TEST(Periods, OneDayAndAChangeAgainstZero) {
  const std::string one_day =
      test::call("03-10-86", "09:00 AM") + test::call("03-10-86", "10:00 PM");
  const std::string gap = test::call("01-15-86", "09:00 AM") + test::call("01-16-86", "09:00 AM") +
                          test::call("03-02-86", "09:00 AM", "00:20:00");
  BatchReport report;
  report.logs = {test::batch_report_of("ONE", one_day), test::batch_report_of("GAP", gap)};
  report.tables = settings_by(Period::month, true);
  const Json json = json_of(report);
  EXPECT_EQ(json["logs"][0]["months"], Json::parse(R"([
    {"month": "1986-03", "calls": 2, "connect_seconds": 1200, "downloads": 0, "uploads": 0,
     "complete": false, "days_covered": 1, "change": null}])"));
  EXPECT_EQ(json["logs"][1]["months"], Json::parse(R"([
    {"month": "1986-01", "calls": 2, "connect_seconds": 1200, "downloads": 0, "uploads": 0,
     "complete": false, "days_covered": 17, "change": null},
    {"month": "1986-02", "calls": 0, "connect_seconds": 0, "downloads": 0, "uploads": 0,
     "complete": true, "days_covered": 28, "change": {
       "calls": {"delta": -2, "percent": -100}, "connect_seconds": {"delta": -1200, "percent": -100},
       "downloads": {"delta": 0, "percent": null}, "uploads": {"delta": 0, "percent": null}}},
    {"month": "1986-03", "calls": 1, "connect_seconds": 1200, "downloads": 0, "uploads": 0,
     "complete": false, "days_covered": 2, "change": {
       "calls": {"delta": 1, "percent": null}, "connect_seconds": {"delta": 1200, "percent": null},
       "downloads": {"delta": 0, "percent": null}, "uploads": {"delta": 0, "percent": null}}}])"));
  // The week and the year of one day.
  report.tables = settings_by(Period::week, false);
  EXPECT_EQ(json_of(report)["logs"][0]["weeks"], Json::parse(R"([
    {"week": "1986-03-10", "calls": 2, "connect_seconds": 1200, "downloads": 0, "uploads": 0,
     "complete": false, "days_covered": 1}])"));
  report.tables = settings_by(Period::year, false);
  EXPECT_EQ(json_of(report)["logs"][0]["years"][0]["days_covered"], 1);
  // The last period in words, as text and HTML begin with it.
  const std::vector<call_tables::PeriodRow> months =
      call_tables::periods(report.logs[1].tally.calls, Period::month, {});
  EXPECT_EQ(call_tables::last_period_words(months, Period::month),
            "March 1986: 1 call, n/a on February (2 of 31 days)");
  EXPECT_EQ(call_tables::last_period_other_words(months),
            "Connect time n/a, downloads n/a, uploads n/a");
  const std::vector<call_tables::PeriodRow> one =
      call_tables::periods(report.logs[0].tally.calls, Period::year, {});
  EXPECT_EQ(call_tables::last_period_words(one, Period::year), "1986: 2 calls (1 of 365 days)");
  EXPECT_EQ(call_tables::last_period_other_words(one), std::nullopt);
}

// The percentage is the exact ratio rounded half away from zero to one decimal, never "-0.0".
TEST(Periods, PercentagesRoundHalfAwayFromZero) {
  struct Case {
    std::int64_t before, now;
    std::optional<std::int64_t> tenths;
    const char* words;
  };
  const Case cases[] = {
      {2845, 2967, 43, "+4.3%"},
      {100, 100, 0, "0.0%"},
      {16, 17, 63, "+6.3%"},
      {16, 15, -63, "-6.3%"},
      {2000, 1999, -1, "-0.1%"},
      {2000, 2001, 1, "+0.1%"},
      {3000, 2999, 0, "0.0%"},
      {3000, 3001, 0, "0.0%"},
      {3, 2, -333, "-33.3%"},
      {1, 0, -1000, "-100.0%"},
      {1, 250, 249000, "+24900.0%"},
      {0, 5, std::nullopt, "n/a"},
      {0, 0, std::nullopt, "n/a"},
      // A difference whose thousandfold passes 64 bits: 2^61 against 2^60.
      {std::int64_t{1} << 60, std::int64_t{1} << 61, 1000, "+100.0%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.now));
    const call_tables::FigureChange change = call_tables::change_of(c.before, c.now);
    EXPECT_EQ(change.delta, c.now - c.before);
    EXPECT_EQ(change.percent_tenths, c.tenths);
    EXPECT_EQ(call_tables::percent_words(change), c.words);
  }
}

}  // namespace
}  // namespace lwt
