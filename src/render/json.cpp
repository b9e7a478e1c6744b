/*
 * Turns log reports into one JSON document, written piece by piece. JsonReport's constructor opens
 * the document and its "logs" array, each log adds one element, and end closes the array, adds the
 * combined report and sends what is left. The write_ functions put keys and values on a shared
 * JsonWriter, which places commas, line breaks and indentation from its stack of open containers.
 * The writer checks nothing: containers must be closed in order and a key must be followed by one
 * value. render_apart uses a writer of its own and only reads the shared settings.
 */
#include "render/json.hpp"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/call_tables.hpp"
#include "render/escape.hpp"
#include "render/figures.hpp"
#include "render/notes.hpp"

namespace lwt {
namespace {

// A JSON document written as it goes, into a buffer handed to the sink in pieces, so that the
// report of a thousand logs never stands whole in memory. Containers are laid out one element a
// line, indented by two blanks a level, or, when asked, on one line (a download, a logon).
class JsonWriter {
 public:
  // The 4096 bytes above flush_size take what is added between two size checks; a longer stretch
  // makes the string grow.
  explicit JsonWriter(ByteSink& sink) : sink_(sink) { buffer_.reserve(flush_size + 4096); }
  // A writer that begins inside `depth` containers laid out a line an element, the innermost
  // holding elements before or none: an element's place, for its bytes made apart.
  JsonWriter(ByteSink& sink, std::size_t depth, bool elements_before) : sink_(sink) {
    // The outer levels serve for the indentation; the innermost one's empty flag decides whether
    // the first element starts with a comma.
    levels_.assign(depth, Level{false, false});
    if (depth > 0) levels_.back().empty = !elements_before;
  }

  void begin_object(bool on_one_line = false) { open('{', on_one_line); }
  void end_object() { close('}'); }
  void begin_array(bool on_one_line = false) { open('[', on_one_line); }
  void end_array() { close(']'); }

  // Keys are the format's own, plain ASCII.
  void key(std::string_view name) {
    before_element();
    buffer_.push_back('"');
    buffer_.append(name);
    buffer_.append("\": ");
    // The next value then follows on the same line: before_value sees the flag, clears it and adds
    // no separator.
    after_key_ = true;
  }

  // A key of the log's bytes (a speed).
  void log_key(std::string_view cp437_bytes) {
    before_element();
    buffer_.push_back('"');
    append_log_text(buffer_, cp437_bytes, QuoteMark::escaped);
    buffer_.append("\": ");
    after_key_ = true;
  }

  void null() {
    before_value();
    buffer_.append("null");
  }
  void number(std::int64_t value) {
    before_value();
    // The longest value, a minus sign and 19 digits, takes 20 bytes, so the conversion cannot run
    // out of room and its error code is not looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    buffer_.append(digits, end);
  }
  // A number already in JSON's form.
  void number_text(std::string_view text) {
    // The text goes in without quotes or escapes, so the caller answers for its being a valid JSON
    // value; true and false come this way too.
    before_value();
    buffer_.append(text);
  }
  void log_text(std::string_view cp437_bytes) {
    before_value();
    buffer_.push_back('"');
    append_log_text(buffer_, cp437_bytes, QuoteMark::escaped);
    buffer_.push_back('"');
  }
  // Log names and failure messages take append_name_text instead of the code page 437 decoding of
  // log_text, so the two methods cannot be swapped.
  void name_text(std::string_view name) {
    before_value();
    buffer_.push_back('"');
    append_name_text(buffer_, name, QuoteMark::escaped);
    buffer_.push_back('"');
  }
  // ASCII text reads the same in code page 437, so log_text can write it.
  void optional_text(const std::optional<std::string>& ascii) {
    if (ascii) {
      log_text(*ascii);
    } else {
      null();
    }
  }

  // An element of the innermost container, as the bytes a writer in its place made.
  void element_bytes(std::string_view bytes) {
    // The bytes already begin with their own comma, line break and indentation, so before_element
    // is not called. Clearing the flag still matters: the next element needs its comma, and close
    // must put the bracket on a line of its own. A container must be open.
    levels_.back().empty = false;
    buffer_.append(bytes);
    if (buffer_.size() >= flush_size) {
      sink_.write(buffer_);
      buffer_.clear();
    }
  }

  // Everything held handed to the sink.
  void flush() {
    sink_.write(buffer_);
    buffer_.clear();
  }

  // The document's line end, and everything held handed to the sink.
  void finish() {
    buffer_.push_back('\n');
    sink_.write(buffer_);
    buffer_.clear();
  }

 private:
  // A threshold, not a cap: size is checked when a container closes or ready bytes are added, and
  // the whole buffer goes out, so a piece may be longer.
  static constexpr std::size_t flush_size = 64 * 1024;

  // What must be remembered of an open container to separate its elements and place its closing
  // bracket.
  struct Level {
    bool on_one_line;
    bool empty;
  };

  void open(char bracket, bool on_one_line) {
    // Must come before the new level is pushed: the comma and indentation belong to the enclosing
    // container.
    before_value();
    buffer_.push_back(bracket);
    // One-line layout is inherited, so a container opened with the default inside a one-line
    // container stays on that line.
    const bool inside_one_line = !levels_.empty() && levels_.back().on_one_line;
    levels_.push_back({on_one_line || inside_one_line, true});
  }

  void close(char bracket) {
    // The level is removed before new_line, so the bracket is indented like the line that opened
    // the container: with two levels open, the inner one's bracket gets two blanks, its elements
    // four. An empty container closes at once, as [] or {}.
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.empty && !level.on_one_line) new_line();
    buffer_.push_back(bracket);
    if (buffer_.size() >= flush_size) {
      sink_.write(buffer_);
      buffer_.clear();
    }
  }

  // A value stands after its key, or is an element of an array.
  void before_value() {
    // The key has already placed the comma and line break, so the flag is used up and nothing is
    // added.
    if (after_key_) {
      after_key_ = false;
      return;
    }
    before_element();
  }

  void before_element() {
    // The outermost value has no container, so the document starts with its bracket and no line
    // break.
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (!level.empty) buffer_.push_back(',');
    // In a one-line array the values 3, 0 and 5 give [3, 0, 5]: nothing before the first, a comma
    // and a blank before the others. Otherwise the comma ends the line before.
    if (level.on_one_line) {
      if (!level.empty) buffer_.push_back(' ');
    } else {
      new_line();
    }
    level.empty = false;
  }

  void new_line() {
    buffer_.push_back('\n');
    buffer_.append(2 * levels_.size(), ' ');
  }

  // Held by reference, so the sink must outlive the writer.
  ByteSink& sink_;
  std::string buffer_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// Without a logon the key still appears, with null, so a reader finds the same keys in each log
// that was read.
void write_logon(JsonWriter& json, std::string_view key, const CallerStatistics& statistics,
                 const std::string& date, const std::string& time) {
  json.key(key);
  if (!has_logon(statistics)) {
    json.null();
    return;
  }
  json.begin_object(true);
  json.key("date");
  json.log_text(date);
  json.key("time");
  json.log_text(time);
  json.key("iso");
  // Null when the date and time give no ISO form; the texts as logged stand beside it either way.
  json.optional_text(figures::iso_minute(date, time));
  json.end_object();
}

// Both branches write the same five keys in the same order, taken from one array; a key added to
// it needs its figure in the second branch as well.
void write_totals(JsonWriter& json, const std::optional<ReportTotals>& totals) {
  const std::string_view keys[] = {"utilisation_minutes", "elapsed_minutes", "utilisation_text",
                                   "elapsed_text", "utilisation_percent"};
  if (!totals) {
    for (const std::string_view key : keys) {
      json.key(key);
      json.null();
    }
    return;
  }
  const figures::TotalsFigures f = figures::totals_figures(*totals);
  json.key(keys[0]);
  json.number(f.utilisation_minutes);
  json.key(keys[1]);
  json.number(f.elapsed_minutes);
  json.key(keys[2]);
  json.log_text(f.utilisation_text);
  json.key(keys[3]);
  json.log_text(f.elapsed_text);
  json.key(keys[4]);
  json.log_text(f.utilisation_percent);
}

void write_downloads(JsonWriter& json, const DownloadTable& table) {
  json.key("downloads");
  json.begin_array();
  for (const DownloadEntry entry : table.entries()) {
    json.begin_object(true);
    json.key("name");
    json.log_text(entry.name);
    json.key("count");
    json.number(entry.count);
    json.end_object();
  }
  json.end_array();
}

// Only the position in the array tells which hour or weekday a count belongs to, so zeros are
// written too.
void write_counts(JsonWriter& json, std::string_view key, const auto& counts) {
  json.key(key);
  json.begin_array(true);
  for (const std::int64_t count : counts) json.number(count);
  json.end_array();
}

void write_optional_minute(JsonWriter& json, std::string_view key,
                           const std::optional<CalendarMinute>& minute) {
  json.key(key);
  if (minute) {
    json.log_text(call_tables::iso_minute(*minute));
  } else {
    json.null();
  }
}

// The figures a day and a caller both have: calls, connect time, downloads and uploads.
void write_call_counts(JsonWriter& json, const auto& counts) {
  // Adds its keys to the object the caller has open, and takes any type with these four fields,
  // such as the figures of a period or of a caller.
  json.key("calls");
  json.number(counts.calls);
  json.key("connect_seconds");
  // Connect time is held in tenths of a second: 73845 is written as 7384.5.
  json.number_text(figures::seconds_text(counts.connect_tenths));
  json.key("downloads");
  json.number(counts.downloads);
  json.key("uploads");
  json.number(counts.uploads);
}

// The caller names the figure: "calls" for cities, "count" for files.
void write_named_counts(JsonWriter& json, std::string_view key,
                        const std::vector<call_tables::CountRow>& rows,
                        std::string_view count_key) {
  json.key(key);
  json.begin_array();
  for (const call_tables::CountRow& row : rows) {
    json.begin_object(true);
    json.key("name");
    json.log_text(row.name);
    json.key(count_key);
    json.number(row.count);
    json.end_object();
  }
  json.end_array();
}

// A period's change against the one before: each figure's difference and percentage.
void write_change(JsonWriter& json, const call_tables::PeriodChange& change) {
  json.begin_object(true);
  for (const call_tables::ChangeFigure& figure : call_tables::change_figures(change)) {
    json.key(figure.key);
    json.begin_object(true);
    json.key("delta");
    // The figure is recognised by its address, because connect time alone is in tenths and needs a
    // decimal point. This relies on change_figures pointing into the change passed in, not into a
    // copy.
    if (figure.change == &change.connect_tenths) {
      json.number_text(figures::seconds_text(figure.change->delta));
    } else {
      json.number(figure.change->delta);
    }
    json.key("percent");
    if (figure.change->percent_tenths) {
      // Percentages are in tenths as well, so the text for seconds serves them: 125 becomes 12.5.
      json.number_text(figures::seconds_text(*figure.change->percent_tenths));
    } else {
      json.null();
    }
    json.end_object();
  }
  json.end_object();
}

// The periods of --by, every one from the first to the last, each with the days it covers and,
// with --compare, its change against the one before.
void write_periods(JsonWriter& json, const CallStatistics& calls,
                   const call_tables::Settings& settings) {
  const call_tables::PeriodTable& period = call_tables::period_table(settings.period());
  const std::vector<call_tables::PeriodRow> rows =
      call_tables::periods(calls, settings.period(), settings.dates);
  json.key(period.key);
  json.begin_array();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const call_tables::PeriodRow& row = rows[k];
    json.begin_object(true);
    json.key(period.column);
    json.log_text(period.label(row.start));
    write_call_counts(json, row.figures);
    json.key("complete");
    json.number_text(row.complete() ? "true" : "false");
    json.key("days_covered");
    json.number(row.days_covered);
    if (settings.compare) {
      json.key("change");
      // The first period has none before it, so its change is null; this also keeps rows[k - 1] in
      // range.
      if (k == 0) {
        json.null();
      } else {
        write_change(json, call_tables::change_between(rows[k - 1].figures, row.figures));
      }
    }
    json.end_object();
  }
  json.end_array();
}

// When, who and what: the figures of the calls, in the order of the schema.
void write_call_figures(JsonWriter& json, const Tally& tally,
                        const call_tables::Settings& settings) {
  const CallStatistics& calls = tally.calls;
  json.key("calls");
  json.begin_object(true);
  json.key("user");
  json.number(calls.user_calls);
  json.key("sysop");
  json.number(calls.sysop_calls);
  json.end_object();
  write_counts(json, "calls_by_hour", calls.by_hour);
  write_counts(json, "calls_by_weekday", calls.by_weekday);

  write_periods(json, calls, settings);

  json.key("speeds");
  // The keys of this object come from the data, hence log_key; the writer does not look for
  // duplicates, so speed_rows must give each name once.
  json.begin_object(true);
  for (const call_tables::CountRow& row : call_tables::speed_rows(calls)) {
    json.log_key(row.name);
    json.number(row.count);
  }
  json.end_object();

  json.key("top_callers");
  json.begin_array();
  for (const call_tables::CallerRow& row : call_tables::top_callers(calls, settings.top)) {
    json.begin_object(true);
    json.key("name");
    json.log_text(row.name);
    write_call_counts(json, row.figures);
    write_optional_minute(json, "first_call", row.figures.first_call);
    write_optional_minute(json, "last_call", row.figures.last_call);
    json.end_object();
  }
  json.end_array();
  write_named_counts(json, "top_cities", call_tables::top_cities(calls, settings.top), "calls");
  write_named_counts(json, "top_files", call_tables::top_files(tally.downloads, settings.top),
                     "count");

  json.key("durations");
  json.begin_object(true);
  // Labels and counts are matched by index alone, so duration_rows must keep the order of
  // calls.durations.
  for (std::size_t k = 0; k < duration_buckets; ++k) {
    json.key(call_tables::duration_rows[k].key);
    json.number(calls.durations[k]);
  }
  json.end_object();
}

// The name is passed apart from the report because the combined report goes out under
// figures::combined_name.
void write_log_report(JsonWriter& json, const LogReport& report, std::string_view name,
                      const call_tables::Settings& settings) {
  // A failed log gets its name and error and nothing else; its tally is never read.
  if (report.failed()) {
    json.begin_object(true);
    json.key("name");
    json.name_text(name);
    json.key("error");
    json.name_text(report.failure);
    json.end_object();
    return;
  }
  const Tally& tally = report.tally;
  const CallerStatistics& s = tally.statistics;
  json.begin_object();
  json.key("name");
  json.name_text(name);
  json.key("records");
  json.number(tally.records);
  json.key("tail_bytes");
  json.number(static_cast<std::int64_t>(tally.tail_bytes));
  write_logon(json, "first_logon", s, s.first_logon_date, s.first_logon_time);
  write_logon(json, "last_logon", s, s.last_logon_date, s.last_logon_time);
  json.key("counters");
  json.begin_object();
  for (const figures::Counter& counter : figures::counters(tally)) {
    json.key(counter.key);
    json.number(counter.value);
  }
  json.end_object();
  json.key("session_seconds");
  json.number_text(figures::session_seconds_text(s));
  write_totals(json, report.totals);
  write_downloads(json, tally.downloads);
  write_call_figures(json, tally, settings);
  json.key("notes");
  json.begin_array();
  for (const std::string& note : report_notes(report)) json.log_text(note);
  json.end_array();
  json.end_object();
}

// Wrapping iso_date in std::optional gives both arms of the conditional one type; no date becomes
// null.
void write_date(JsonWriter& json, std::string_view key, const std::optional<CivilDate>& date) {
  json.key(key);
  json.optional_text(date ? std::optional(iso_date(*date)) : std::nullopt);
}

}  // namespace

// Kept out of the header so that JsonWriter can stay private to this code. The settings are a
// copy, since the constructor changes their dates.
struct JsonReport::State {
  State(ByteSink& sink, const call_tables::Settings& tables) : json(sink), settings(tables) {}
  JsonWriter json;
  call_tables::Settings settings;
};

JsonReport::JsonReport(ByteSink& sink, const std::optional<CivilDate>& since,
                       const std::optional<CivilDate>& until, const call_tables::Settings& tables)
    : state_(std::make_unique<State>(sink, tables)) {
  // Replaces the dates held in tables, and must be done before the first log, as write_periods
  // passes them on.
  state_->settings.dates = {since, until};
  JsonWriter& json = state_->json;
  json.begin_object();
  json.key("format");
  json.log_text("logwatchtally-report");
  json.key("version");
  json.number(1);
  write_date(json, "since", since);
  write_date(json, "until", until);
  json.key("logs");
  // Left open for the logs: two containers are now open, the document and this array, the depth
  // render_apart counts on.
  json.begin_array();
}

// Defined where State is complete, as unique_ptr needs to delete it. It writes nothing; only end
// closes the document.
JsonReport::~JsonReport() = default;

void JsonReport::log(const LogReport& report) {
  write_log_report(state_->json, report, report.name, state_->settings);
}

// A log's element of "logs", made in its place: within the document and the array.
std::optional<std::string> JsonReport::render_apart(const LogReport& report,
                                                    std::size_t shown_before) const {
  StringSink bytes;
  // The depth of 2 must match what the constructor leaves open. With no log shown before, the
  // bytes begin with a line break and four blanks; after one or more, with a comma first.
  JsonWriter json(bytes, 2, shown_before > 0);
  write_log_report(json, report, report.name, state_->settings);
  // The writer does not flush on destruction, so without this the bytes still held would be lost.
  // finish would add a line end inside the array.
  json.flush();
  return bytes.take();
}

void JsonReport::log_rendered(const LogReport& report, std::string_view bytes) {
  (void)report;
  // The bytes must have been made for this very place, or a comma would be missing or extra;
  // hand_log compares the counts before calling.
  state_->json.element_bytes(bytes);
}

void JsonReport::end(const LogReport* combined) {
  JsonWriter& json = state_->json;
  // The array is closed first so that "combined" becomes a key of the document; no log can be
  // added after this.
  json.end_array();
  if (combined != nullptr) {
    json.key("combined");
    write_log_report(json, *combined, figures::combined_name, state_->settings);
  }
  json.end_object();
  json.finish();
}

void write_json(const BatchReport& report, ByteSink& sink) {
  JsonReport json(sink, report.since, report.until, report.tables);
  render_report(report, json);
}

}  // namespace lwt
