#include "render/csv.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/call_tables.hpp"
#include "render/escape.hpp"
#include "render/figures.hpp"

namespace lwt {
namespace {

// The rows of one report, in the report's order: the logs read (unless only the combined report
// is asked for), then the combined one.
struct NamedLog {
  const LogReport* report;
  std::string_view name;
};

// A spreadsheet takes a field beginning with one of these as a formula (=HYPERLINK(...),
// @SUM(A1); a tab or a carriage return may stand before one): a text from a log or a name that
// begins so gets a leading ' and stays text. The numbers of the report are never changed.
bool starts_like_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// A log's or a member's name as a field holds it. The name - of standard input stands as it is:
// alone it is no formula.
std::string name_text(std::string_view name) {
  std::string text;
  if (name != "-" && starts_like_formula(name)) text.push_back('\'');
  append_name_text(text, name, QuoteMark::plain);
  return text;
}

class CsvWriter {
 public:
  explicit CsvWriter(ByteSink& sink) : sink_(sink) {}

  // A field already in its text form: quoted where RFC 4180 needs it. Control characters never
  // stand raw in a field (they are escaped), so a comma and a quotation mark are all that count.
  void field(std::string_view text) {
    separate();
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
      row_.append(text);
      return;
    }
    row_.push_back('"');
    for (const char c : text) {
      if (c == '"') row_.push_back('"');
      row_.push_back(c);
    }
    row_.push_back('"');
  }
  void name_field(std::string_view name) { field(name_text(name)); }
  void log_text_field(std::string_view cp437_bytes) {
    std::string text;
    if (starts_like_formula(cp437_bytes)) text.push_back('\'');
    append_log_text(text, cp437_bytes, QuoteMark::plain);
    field(text);
  }
  void number_field(std::int64_t value) { field(std::to_string(value)); }
  void optional_field(const std::optional<std::string>& text) { field(text ? *text : ""); }

  void end_row() {
    row_.append("\r\n");
    first_ = true;
    if (row_.size() >= flush_size) flush();
  }
  void flush() {
    sink_.write(row_);
    row_.clear();
  }

 private:
  static constexpr std::size_t flush_size = 64 * 1024;

  void separate() {
    if (!first_) row_.push_back(',');
    first_ = false;
  }

  ByteSink& sink_;
  std::string row_;
  bool first_ = true;
};

std::optional<std::string> logon_iso(const CallerStatistics& s, const std::string& date,
                                     const std::string& time) {
  if (!figures::has_logon(s)) return std::nullopt;
  return figures::iso_minute(date, time);
}

void write_summary_header(CsvWriter& csv) {
  for (const std::string_view column :
       {"name", "records", "tail_bytes", "first_logon", "last_logon"}) {
    csv.field(column);
  }
  for (const figures::Counter& counter : figures::counters(Tally{})) csv.field(counter.key);
  for (const std::string_view column :
       {"session_seconds", "utilisation_minutes", "elapsed_minutes"}) {
    csv.field(column);
  }
  csv.end_row();
}

void write_summary(const std::vector<NamedLog>& logs, CsvWriter& csv) {
  for (const NamedLog& log : logs) {
    const Tally& tally = log.report->tally;
    const CallerStatistics& s = tally.statistics;
    csv.name_field(log.name);
    csv.number_field(tally.records);
    csv.number_field(static_cast<std::int64_t>(tally.tail_bytes));
    csv.optional_field(logon_iso(s, s.first_logon_date, s.first_logon_time));
    csv.optional_field(logon_iso(s, s.last_logon_date, s.last_logon_time));
    for (const figures::Counter& counter : figures::counters(tally)) {
      csv.number_field(counter.value);
    }
    csv.field(figures::session_seconds_text(s));
    if (log.report->totals) {
      const figures::TotalsFigures totals = figures::totals_figures(*log.report->totals);
      csv.number_field(totals.utilisation_minutes);
      csv.number_field(totals.elapsed_minutes);
    } else {
      csv.field("");
      csv.field("");
    }
    csv.end_row();
  }
}

void write_downloads_header(CsvWriter& csv) {
  csv.field("log");
  csv.field("name");
  csv.field("count");
  csv.end_row();
}

void write_downloads(const std::vector<NamedLog>& logs, CsvWriter& csv) {
  for (const NamedLog& log : logs) {
    const DownloadTable& table = log.report->tally.downloads;
    const std::string name = name_text(log.name);
    for (int slot = 1; slot <= table.distinct_files; ++slot) {
      const auto at = static_cast<std::size_t>(slot);
      csv.field(name);
      csv.log_text_field(table.download_names[at]);
      csv.number_field(table.download_counts[at]);
      csv.end_row();
    }
  }
}

void write_header(CsvWriter& csv, std::initializer_list<std::string_view> columns) {
  for (const std::string_view column : columns) csv.field(column);
  csv.end_row();
}

void write_figures_header(CsvRows rows, const call_tables::Settings& settings, CsvWriter& csv) {
  switch (rows) {
    case CsvRows::summary:
      write_summary_header(csv);
      return;
    case CsvRows::downloads:
      write_downloads_header(csv);
      return;
    case CsvRows::hours:
      write_header(csv, {"log", "hour", "calls"});
      return;
    case CsvRows::weekdays:
      write_header(csv, {"log", "weekday", "calls"});
      return;
    case CsvRows::days:
      write_header(csv, {"log", settings.by_month ? "month" : "date", "calls", "connect_seconds",
                         "downloads", "uploads"});
      return;
    case CsvRows::speeds:
      write_header(csv, {"log", "speed", "calls"});
      return;
    case CsvRows::callers:
      write_header(csv, {"log", "name", "calls", "connect_seconds", "downloads", "uploads",
                         "first_call", "last_call"});
      return;
    case CsvRows::cities:
      write_header(csv, {"log", "name", "calls"});
      return;
    case CsvRows::files:
      write_header(csv, {"log", "name", "count"});
      return;
  }
}

std::optional<std::string> optional_minute(const std::optional<CalendarMinute>& minute) {
  if (!minute) return std::nullopt;
  return call_tables::iso_minute(*minute);
}

// The rows of one log's figures of the calls, each beginning with the log's name.
// The figures a day and a caller both have: calls, connect time, downloads and uploads.
void call_count_fields(CsvWriter& csv, const auto& counts) {
  csv.number_field(counts.calls);
  csv.field(figures::seconds_text(counts.connect_tenths));
  csv.number_field(counts.downloads);
  csv.number_field(counts.uploads);
}

void write_call_rows(const NamedLog& log, CsvRows rows, const call_tables::Settings& settings,
                     CsvWriter& csv) {
  const Tally& tally = log.report->tally;
  const CallStatistics& calls = tally.calls;
  const std::string name = name_text(log.name);
  const auto count_rows = [&](const std::vector<call_tables::CountRow>& counts) {
    for (const call_tables::CountRow& row : counts) {
      csv.field(name);
      csv.log_text_field(row.name);
      csv.number_field(row.count);
      csv.end_row();
    }
  };
  switch (rows) {
    case CsvRows::summary:
    case CsvRows::downloads:
      return;
    case CsvRows::hours:
      for (std::size_t hour = 0; hour < calls.by_hour.size(); ++hour) {
        csv.field(name);
        csv.number_field(static_cast<std::int64_t>(hour));
        csv.number_field(calls.by_hour[hour]);
        csv.end_row();
      }
      return;
    case CsvRows::weekdays:
      for (std::size_t day = 0; day < calls.by_weekday.size(); ++day) {
        csv.field(name);
        csv.field(call_tables::weekday_names[day]);
        csv.number_field(calls.by_weekday[day]);
        csv.end_row();
      }
      return;
    case CsvRows::days:
      for (const call_tables::DayRow& row : call_tables::period_rows(calls, settings)) {
        csv.field(name);
        csv.field(settings.by_month ? call_tables::iso_month(row.date)
                                    : call_tables::iso_day(row.date));
        call_count_fields(csv, row.figures);
        csv.end_row();
      }
      return;
    case CsvRows::speeds:
      count_rows(call_tables::speed_rows(calls));
      return;
    case CsvRows::callers:
      for (const call_tables::CallerRow& row : call_tables::top_callers(calls, settings.top)) {
        csv.field(name);
        csv.log_text_field(row.name);
        call_count_fields(csv, row.figures);
        csv.optional_field(optional_minute(row.figures.first_call));
        csv.optional_field(optional_minute(row.figures.last_call));
        csv.end_row();
      }
      return;
    case CsvRows::cities:
      count_rows(call_tables::top_cities(calls, settings.top));
      return;
    case CsvRows::files:
      count_rows(call_tables::top_files(tally.downloads, settings.top));
      return;
  }
}

}  // namespace

struct CsvReport::State {
  State(ByteSink& sink, CsvRows table, const call_tables::Settings& tables)
      : csv(sink), rows(table), settings(tables) {}
  CsvWriter csv;
  CsvRows rows;
  call_tables::Settings settings;

  void write(const std::vector<NamedLog>& logs) {
    if (rows == CsvRows::summary) {
      write_summary(logs, csv);
    } else if (rows == CsvRows::downloads) {
      write_downloads(logs, csv);
    } else {
      for (const NamedLog& log : logs) write_call_rows(log, rows, settings, csv);
    }
  }
};

CsvReport::CsvReport(ByteSink& sink, CsvRows rows, const call_tables::Settings& tables)
    : state_(std::make_unique<State>(sink, rows, tables)) {
  write_figures_header(rows, tables, state_->csv);
}

CsvReport::~CsvReport() = default;

void CsvReport::log(const LogReport& report) {
  if (report.failed()) return;
  state_->write({NamedLog{&report, report.name}});
}

void CsvReport::finish(const LogReport* combined) {
  if (combined != nullptr && !combined->failed()) {
    state_->write({NamedLog{combined, figures::combined_name}});
  }
  state_->csv.flush();
}

void write_csv(const BatchReport& report, CsvRows rows, ByteSink& sink) {
  CsvReport csv(sink, rows, report.tables);
  for (const LogReport& log : report.logs) {
    if (!report.combined_only) csv.log(log);
  }
  csv.finish(report.combined ? &*report.combined : nullptr);
}

}  // namespace lwt
