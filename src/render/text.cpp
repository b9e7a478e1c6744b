#include "render/text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp437.hpp"
#include "base/number_format.hpp"
#include "render/call_text.hpp"
#include "render/escape.hpp"
#include "render/figures.hpp"
#include "render/hardcopy.hpp"
#include "render/header_line.hpp"
#include "render/notes.hpp"
#include "render/report_lines.hpp"

namespace lwt {
namespace {

// Lines of UTF-8 text, broken at 80 columns, each ended with LF; never a control byte in them.
class TextLines {
 public:
  explicit TextLines(ByteSink& sink) : sink_(sink) {}

  void text(std::string_view utf8) {
    std::size_t at = 0;
    while (at < utf8.size()) {
      const std::size_t begin = at;
      const auto byte = static_cast<unsigned char>(utf8[at]);
      if (byte < 0x80) {  // most of a report is ASCII
        if (columns_ == text_report_columns) line_end();
        // The texts come here as glyphs already; a control byte that did not stays a glyph.
        if (byte < 0x20 || byte == 0x7F) {
          append_utf8(buffer_, cp437_code_point(byte));
        } else {
          buffer_.push_back(static_cast<char>(byte));
        }
        ++at;
        ++columns_;
        continue;
      }
      const std::optional<char32_t> cp = next_code_point(utf8, at);
      const int width = cp ? column_width(*cp) : 1;
      if (columns_ + width > text_report_columns) line_end();
      if (cp) {
        buffer_.append(utf8.substr(begin, at - begin));
      } else {
        // Text from this file's own decoders is UTF-8; should a byte not be, it shows as U+FFFD.
        append_utf8(buffer_, 0xFFFD);
        ++at;
      }
      columns_ += width;
    }
  }
  void line_end() {
    buffer_.push_back('\n');
    columns_ = 0;
    if (buffer_.size() >= flush_size) flush();
  }
  void line(std::string_view utf8) {
    text(utf8);
    line_end();
  }
  void flush() {
    sink_.write(buffer_);
    buffer_.clear();
  }
  // Whole lines another writer made, at the start of a line.
  void lines_made(std::string_view utf8) {
    buffer_.append(utf8);
    if (buffer_.size() >= flush_size) flush();
  }
  bool at_line_start() const { return columns_ == 0; }

 private:
  static constexpr std::size_t flush_size = 64 * 1024;

  ByteSink& sink_;
  std::string buffer_;
  int columns_ = 0;
};

// The report's lines in code page 437, as their glyphs.
class GlyphLines final : public LineSink {
 public:
  explicit GlyphLines(TextLines& lines) : lines_(lines) {}
  void text(std::string_view bytes) override { lines_.text(cp437_to_utf8(bytes)); }
  void line_end() override { lines_.line_end(); }

 private:
  TextLines& lines_;
};

constexpr std::string_view not_computed = "(not computed)";

// The 36 lines of the report text where the totals could not be computed: the same lines, the
// three figures of the totals shown as not computed.
void write_report_without_totals(const Tally& tally, LineSink& sink) {
  Trace trace;
  write_report_counts(tally, sink, trace);
  sink.text(report_lines::utilisation_label);
  sink.line(not_computed);
  sink.text(report_lines::elapsed_label);
  sink.line(not_computed);
  // "Percentage of utilization" and its blanks, as wide as the two labels above.
  std::string percentage_label(
      report_lines::percentage_template.substr(0, report_lines::percentage_template.find('#')));
  percentage_label.resize(report_lines::utilisation_label.size(), ' ');
  sink.text(percentage_label);
  sink.line(not_computed);
}

void write_downloads(const DownloadTable& table, TextLines& lines) {
  lines.line("DOWNLOAD FILE STATISTICS");
  lines.line_end();
  if (table.distinct_files == 0) {
    lines.line("No files downloaded");
    return;
  }
  constexpr std::size_t name_width = 12;
  for (const DownloadEntry entry : table.entries()) {
    lines.text(cp437_to_utf8(entry.name));
    if (entry.name.size() < name_width)
      lines.text(std::string(name_width - entry.name.size(), ' '));
    lines.line(apply_template("     ###,###", entry.count));
  }
}

void write_log(const LogReport& report, std::string_view name,
               const call_tables::Settings& settings, TextLines& lines) {
  if (report.failed()) {
    lines.text(readable_name(name));
    lines.text(": could not be read: ");
    lines.line(readable_name(report.failure));
    return;
  }
  lines.line(readable_name(name));
  GlyphLines glyphs(lines);
  if (report.totals) {
    Trace trace;
    write_report_text(report.tally, *report.totals, glyphs, trace, DurationForm::whole);
  } else {
    write_report_without_totals(report.tally, glyphs);
  }
  lines.line_end();
  write_downloads(report.tally.downloads, lines);
  bool first_line = true;
  write_call_text(report.tally, settings, [&lines, &first_line](std::string_view line) {
    if (first_line) lines.line_end();
    first_line = false;
    lines.line(line);
  });
  const std::vector<std::string> notes = report_notes(report);
  if (notes.empty()) return;
  lines.line_end();
  lines.line("Notes:");
  for (const std::string& note : notes) {
    lines.text("  ");
    lines.line(cp437_to_utf8(note));
  }
}

void write_dates(const std::optional<CivilDate>& since, const std::optional<CivilDate>& until,
                 TextLines& lines) {
  if (!since && !until) return;
  lines.text("Sessions logged on");
  if (since) lines.text(" from " + iso_date(*since));
  if (until) lines.text(" to " + iso_date(*until));
  lines.line(" only");
  lines.line_end();
}

}  // namespace

struct TextReport::State {
  State(ByteSink& sink, const call_tables::Settings& tables) : lines(sink), settings(tables) {}
  TextLines lines;
  call_tables::Settings settings;
  bool first = true;

  void write(const LogReport& report, std::string_view name) {
    if (!first) lines.line_end();
    first = false;
    write_log(report, name, settings, lines);
  }
};

// A log's lines, the blank line before it when a log was shown before it; none should a log end
// inside a line (a log's lines are made on from a line's start).
std::optional<std::string> TextReport::render_apart(const LogReport& report,
                                                    std::size_t shown_before) const {
  StringSink bytes;
  TextLines lines(bytes);
  if (shown_before > 0) lines.line_end();
  write_log(report, report.name, state_->settings, lines);
  if (!lines.at_line_start()) return std::nullopt;
  lines.flush();
  return bytes.take();
}

void TextReport::log_rendered(const LogReport& report, std::string_view bytes) {
  if (!state_->lines.at_line_start()) return log(report);  // made for a line's start
  state_->first = false;
  state_->lines.lines_made(bytes);
}

TextReport::TextReport(ByteSink& sink, const std::optional<CivilDate>& since,
                       const std::optional<CivilDate>& until, const call_tables::Settings& tables)
    : state_(std::make_unique<State>(sink, tables)) {
  state_->settings.dates = {since, until};
  write_dates(since, until, state_->lines);
}

TextReport::~TextReport() = default;

void TextReport::log(const LogReport& report) {
  state_->write(report, report.name);
}

void TextReport::end(const LogReport* combined) {
  if (combined != nullptr) state_->write(*combined, figures::combined_name);
  state_->lines.flush();
}

void write_text(const BatchReport& report, ByteSink& sink) {
  TextReport text(sink, report.since, report.until, report.tables);
  render_report(report, text);
}

}  // namespace lwt
