#include "render/bulletin.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.hpp"
#include "base/number_format.hpp"
#include "render/call_tables.hpp"
#include "render/escape.hpp"
#include "render/figures.hpp"

namespace lwt {

namespace {

// What each part of the screen is; its colour is looked up by it.
enum class Role { plain, frame, title, label, figure, bar, busiest, hour, rank, name, count };

// The palette's colour numbers on the board's black screen.
constexpr int foreground_of(Role role) {
  switch (role) {
    case Role::plain:
      return 7;  // white
    case Role::frame:
      return 3;  // cyan
    case Role::title:
      return 14;  // yellow
    case Role::label:
      return 11;  // bright cyan
    case Role::figure:
      return 15;  // bright white
    case Role::bar:
      return 10;  // bright green
    case Role::busiest:
      return 14;
    case Role::hour:
      return 7;
    case Role::rank:
      return 7;
    case Role::name:
      return 15;
    case Role::count:
      return 14;
  }
  return 7;
}

// The SGR sequence of a palette colour. The palette's order of blue and red (and of cyan and
// brown) is the other way round from ANSI's; the bright colours 8 to 15 are the bold forms, as
// ANSI.SYS shows them. A leading 0 resets what the sequence before may have set.
std::string sgr(int palette_colour) {
  constexpr std::array<char, 8> ansi_of = {'0', '4', '2', '6', '1', '5', '3', '7'};
  std::string sequence = "\x1b[0;";
  if (palette_colour >= 8) sequence += "1;";
  sequence += '3';
  sequence += ansi_of[static_cast<std::size_t>(palette_colour & 7)];
  sequence += 'm';
  return sequence;
}

constexpr std::string_view reset_colours = "\x1b[0m";

// The glyphs the layout draws with.
struct Glyphs {
  char single_rule;
  char double_rule;
  char full_block;
  char lower_half_block;
  int bar_steps_per_cell;  // a bar grows by half a cell where there is a half block
};
constexpr Glyphs cp437_glyphs{'\xC4', '\xCD', '\xDB', '\xDC', 2};
constexpr Glyphs ascii_glyphs{'-', '=', '#', '#', 1};

// The plain letters of the accented letters 0x80 to 0xA5 of code page 437, one for each, so that
// a name keeps its width in ASCII.
constexpr std::string_view ascii_letters = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
static_assert(ascii_letters.size() == 0xA6 - 0x80);
constexpr unsigned char sharp_s = 0xE1;

// A byte of the screen as it may reach a caller's terminal: never a control byte.
char shown_byte(unsigned char byte, bool ascii) {
  if (byte < 0x20 || byte == 0x7F) return '.';
  if (byte < 0x80 || !ascii) return static_cast<char>(byte);
  if (byte - 0x80u < ascii_letters.size()) return ascii_letters[byte - 0x80u];
  if (byte == sharp_s) return 's';
  return '.';
}

// One line of the screen: runs of bytes in their roles, never wider than the screen's columns.
class ScreenLine {
 public:
  explicit ScreenLine(bool ascii) : ascii_(ascii) {}

  void put(Role role, std::string_view bytes) {
    for (const char byte : bytes) {
      if (columns_ == bulletin_columns) return;
      if (runs_.empty() || runs_.back().first != role) runs_.emplace_back(role, std::string());
      runs_.back().second.push_back(shown_byte(static_cast<unsigned char>(byte), ascii_));
      ++columns_;
    }
  }
  void put(Role role, char byte, int times) {
    for (int k = 0; k < times; ++k) put(role, std::string_view(&byte, 1));
  }
  // Blanks up to the column (counted from 0); at least one where the line is there already.
  void blanks_to(int column) { put(Role::plain, ' ', std::max(1, column - columns_)); }
  int columns() const { return columns_; }

  // The line's bytes, blanks at its end left out, and its CR LF.
  void write(std::string& out, bool colour) const {
    std::size_t last_run = runs_.size();
    std::size_t last_length = 0;
    while (last_run > 0) {
      const std::string& bytes = runs_[last_run - 1].second;
      last_length = bytes.find_last_not_of(' ') + 1;  // 0 for a run of blanks
      if (last_length > 0) break;
      --last_run;
    }
    int current = -1;
    for (std::size_t k = 0; k < last_run; ++k) {
      const auto& [role, bytes] = runs_[k];
      const std::string_view shown =
          k + 1 == last_run ? std::string_view(bytes).substr(0, last_length) : bytes;
      // Blanks look alike in every colour.
      if (colour && shown.find_first_not_of(' ') != std::string_view::npos &&
          foreground_of(role) != current) {
        current = foreground_of(role);
        out += sgr(current);
      }
      out += shown;
    }
    if (current != -1) out += reset_colours;
    out += "\r\n";
  }

 private:
  bool ascii_;
  std::vector<std::pair<Role, std::string>> runs_;
  int columns_ = 0;
};

// A count with its thousands grouped: "12,345".
std::string count_text(std::int64_t count) {
  const std::string text = apply_template("#,###,###,###,###,###,###", count);
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// A text cut to a width; a long name of a log keeps its end, where its file name is.
std::string keep_end(std::string text, std::size_t width) {
  if (text.size() <= width) return text;
  return "..." + text.substr(text.size() - (width - 3));
}

// Where the parts of the screen stand (columns counted from 0).
constexpr int label_width = 11;
constexpr int files_figures_column = 50;
constexpr int chart_rows = 8;
constexpr int chart_left = 4;  // 24 hours of a bar two columns wide and a blank
constexpr int list_rows = 6;
constexpr int left_list = 1;
constexpr int right_list = 41;
constexpr int list_width = 37;

class Screen {
 public:
  explicit Screen(const BulletinSettings& settings)
      : settings_(settings), glyphs_(settings.ascii ? ascii_glyphs : cp437_glyphs) {}

  std::string write(const LogReport& report, std::string_view title) {
    const CallStatistics& calls = report.tally.calls;
    write_title(bulletin_name(title));
    write_period(report.tally);
    // The files share the calls' line, or take the blank line after it.
    if (write_calls(report.tally) == 1) write_comparison_or_blank(calls);
    write_hours(calls);
    blank_line();
    write_lists(report.tally);
    write_footer();
    return std::move(out_);
  }

 private:
  ScreenLine line() const { return ScreenLine(settings_.ascii); }
  void end(const ScreenLine& line) { line.write(out_, !settings_.ascii); }
  void blank_line() { end(line()); }

  void write_title(const std::string& name) {
    constexpr std::string_view heading = "Caller statistics";
    const std::size_t name_room = bulletin_columns - heading.size() - 10;
    const std::string shown = keep_end(name, name_room);
    ScreenLine title = line();
    title.put(Role::frame, glyphs_.double_rule, 2);
    title.put(Role::plain, " ");
    title.put(Role::title, heading);
    title.put(Role::plain, " ");
    const int rule = bulletin_columns - title.columns() - static_cast<int>(shown.size()) - 4;
    title.put(Role::frame, glyphs_.double_rule, rule);
    title.put(Role::plain, " ");
    title.put(Role::title, shown);
    title.put(Role::plain, " ");
    title.put(Role::frame, glyphs_.double_rule, 2);
    end(title);
  }

  void write_period(const Tally& tally) {
    ScreenLine period = line();
    period.put(Role::label, " Period");
    period.blanks_to(label_width);
    const CallerStatistics& statistics = tally.statistics;
    if (!has_logon(statistics)) {
      period.put(Role::plain, "no call logged");
      end(period);
      return;
    }
    period.put(Role::figure, statistics.first_logon_time);
    period.put(Role::plain, " on ");
    period.put(Role::figure, statistics.first_logon_date);
    period.put(Role::plain, " to ");
    period.put(Role::figure, statistics.last_logon_time);
    period.put(Role::plain, " on ");
    period.put(Role::figure, statistics.last_logon_date);
    if (!tally.calls.days.empty()) {
      const std::int64_t days = tally.calls.days.last_day() - tally.calls.days.first_day() + 1;
      period.put(Role::plain, "  (");
      period.put(Role::figure, count_text(days));
      period.put(Role::plain, days == 1 ? " day)" : " days)");
    }
    end(period);
  }

  // The calls, and the files moved at the right where they fit there whole: a year's figures may
  // not stand at their usual column, and a number is never cut. Where the two do not fit on one
  // line, the files take the blank line below. Returns the lines written.
  int write_calls(const Tally& tally) {
    ScreenLine calls = line();
    calls.put(Role::label, " Calls");
    calls.blanks_to(label_width);
    calls.put(Role::figure, count_text(tally.calls.user_calls));
    calls.put(Role::plain, " by callers, ");
    calls.put(Role::figure, count_text(tally.calls.sysop_calls));
    calls.put(Role::plain, " by the sysop");

    const std::string downloads = count_text(tally.statistics.files_downloaded);
    const std::string uploads = count_text(tally.statistics.files_uploaded);
    constexpr std::string_view downloads_label = "Downloads ";
    constexpr std::string_view uploads_label = "  Uploads ";
    const int files_width = static_cast<int>(downloads_label.size() + downloads.size() +
                                             uploads_label.size() + uploads.size());
    const int files_column = std::min(files_figures_column, bulletin_columns - files_width);
    const auto put_files = [&](ScreenLine& files) {
      files.put(Role::label, downloads_label);
      files.put(Role::figure, downloads);
      files.put(Role::label, uploads_label);
      files.put(Role::figure, uploads);
    };
    if (calls.columns() + 2 <= files_column) {
      calls.blanks_to(files_column);
      put_files(calls);
      end(calls);
      return 1;
    }
    end(calls);
    ScreenLine files = line();
    files.blanks_to(std::max(label_width, files_column));
    put_files(files);
    end(files);
    return 2;
  }

  // The last period against the one before, where it fits the line; a blank line else.
  void write_comparison_or_blank(const CallStatistics& calls) {
    const std::vector<call_tables::PeriodRow> rows =
        settings_.compare
            ? call_tables::periods(calls, settings_.period, {settings_.since, settings_.until})
            : std::vector<call_tables::PeriodRow>{};
    const std::optional<std::string> words = call_tables::last_period_words(rows, settings_.period);
    if (!words) {
      blank_line();
      return;
    }
    ScreenLine comparison = line();
    if (label_width + static_cast<int>(words->size()) <= bulletin_columns) {
      comparison.put(Role::label,
                     " " + std::string(call_tables::period_table(settings_.period).html_column));
      comparison.blanks_to(label_width);
    } else if (1 + static_cast<int>(words->size()) <= bulletin_columns) {
      comparison.put(Role::plain, " ");
    } else {
      blank_line();
      return;
    }
    comparison.put(Role::plain, *words);
    end(comparison);
  }

  void write_hours(const CallStatistics& calls) {
    const std::int64_t most = *std::max_element(calls.by_hour.begin(), calls.by_hour.end());
    ScreenLine heading = line();
    heading.put(Role::label, " Calls by hour of the day");
    if (most == 0) {
      heading.put(Role::plain, "  (no call with a readable time)");
    } else {
      const auto busiest = static_cast<int>(
          std::find(calls.by_hour.begin(), calls.by_hour.end(), most) - calls.by_hour.begin());
      char hours[16];
      std::snprintf(hours, sizeof hours, "%02d:00-%02d:59", busiest, busiest);
      heading.put(Role::plain, "   busiest ");
      heading.put(Role::busiest, hours);
      heading.put(Role::plain, ", ");
      heading.put(Role::figure, count_text(most));
      heading.put(Role::plain, most == 1 ? " call" : " calls");
    }
    end(heading);

    // Each bar as high as its count is of the busiest hour's, in steps of half a cell (a whole
    // cell in ASCII); a count above 0 is never a bar of nothing.
    const std::int64_t steps = std::int64_t{chart_rows} * glyphs_.bar_steps_per_cell;
    std::array<std::int64_t, 24> height{};
    for (std::size_t hour = 0; hour < height.size(); ++hour) {
      const std::int64_t count = calls.by_hour[hour];
      if (count == 0) continue;
      height[hour] = std::max<std::int64_t>(1, (count * steps * 2 + most) / (most * 2));
    }
    for (int row = chart_rows - 1; row >= 0; --row) {
      ScreenLine bars = line();
      bars.put(Role::plain, ' ', chart_left);
      for (std::size_t hour = 0; hour < height.size(); ++hour) {
        const std::int64_t filled = height[hour] - std::int64_t{row} * glyphs_.bar_steps_per_cell;
        const Role role = calls.by_hour[hour] == most ? Role::busiest : Role::bar;
        if (filled >= glyphs_.bar_steps_per_cell) {
          bars.put(role, glyphs_.full_block, 2);
        } else if (filled > 0) {
          bars.put(role, glyphs_.lower_half_block, 2);
        } else {
          bars.put(Role::plain, ' ', 2);
        }
        bars.put(Role::plain, " ");
      }
      end(bars);
    }
    ScreenLine hours = line();
    hours.put(Role::plain, ' ', chart_left);
    for (std::size_t hour = 0; hour < 24; ++hour) {
      char label[4];
      std::snprintf(label, sizeof label, "%02zu", hour);
      hours.put(most > 0 && calls.by_hour[hour] == most ? Role::busiest : Role::hour, label);
      hours.put(Role::plain, " ");
    }
    end(hours);
  }

  struct Entry {
    std::string name;  // code page 437 bytes
    std::int64_t count = 0;
  };

  // How many entries a list of this room may show: --top, at most what fits.
  std::size_t shown(std::size_t room) const {
    return settings_.top == call_tables::all ? room : std::min(settings_.top, room);
  }

  void write_lists(const Tally& tally) {
    // With --no-names the files take both columns.
    const std::size_t file_room = settings_.no_names ? 2 * list_rows : list_rows;
    std::vector<Entry> files;
    for (const auto& row : call_tables::top_files(tally.downloads, shown(file_room))) {
      files.push_back(Entry{row.name, row.count});
    }
    std::vector<Entry> callers;
    if (!settings_.no_names) {
      for (const auto& row : call_tables::top_callers(tally.calls, shown(list_rows))) {
        callers.push_back(Entry{row.name, row.figures.calls});
      }
    }

    ScreenLine headings = line();
    headings.blanks_to(left_list);
    headings.put(Role::label, "Top files");
    headings.blanks_to(left_list + list_width - 9);
    headings.put(Role::label, "Downloads");
    headings.blanks_to(right_list);
    if (settings_.no_names) {
      if (files.size() > list_rows) {
        headings.blanks_to(right_list + list_width - 9);
        headings.put(Role::label, "Downloads");
      }
    } else {
      headings.put(Role::label, "Top callers");
      headings.blanks_to(right_list + list_width - 5);
      headings.put(Role::label, "Calls");
    }
    end(headings);

    for (std::size_t row = 0; row < list_rows; ++row) {
      ScreenLine entries = line();
      write_entry(entries, left_list, files, row, "No file downloaded");
      if (settings_.no_names) {
        write_entry(entries, right_list, files, row + list_rows, "");
      } else {
        write_entry(entries, right_list, callers, row, "No call by a caller");
      }
      end(entries);
    }
  }

  void write_entry(ScreenLine& entries, int column, const std::vector<Entry>& list,
                   std::size_t index, std::string_view when_empty) {
    if (index >= list.size()) {
      if (index == 0 && !when_empty.empty()) {
        entries.blanks_to(column);
        entries.put(Role::plain, when_empty);
      }
      return;
    }
    const Entry& entry = list[index];
    const std::string count = count_text(entry.count);
    char rank[8];
    std::snprintf(rank, sizeof rank, "%2zu. ", index + 1);
    entries.blanks_to(column);
    entries.put(Role::rank, rank);
    const int name_room =
        list_width - entries.columns() + column - 1 - static_cast<int>(count.size());
    entries.put(
        Role::name,
        std::string_view(entry.name).substr(0, static_cast<std::size_t>(std::max(0, name_room))));
    entries.blanks_to(column + list_width - static_cast<int>(count.size()));
    entries.put(Role::count, count);
  }

  void write_footer() {
    ScreenLine footer = line();
    footer.put(Role::frame, glyphs_.single_rule, 2);
    if (settings_.since || settings_.until) {
      footer.put(Role::plain, " Sessions logged");
      if (settings_.since) footer.put(Role::plain, " from " + iso_date(*settings_.since));
      if (settings_.until) footer.put(Role::plain, " to " + iso_date(*settings_.until));
      footer.put(Role::plain, " only ");
    }
    footer.put(Role::frame, glyphs_.single_rule, bulletin_columns - footer.columns());
    end(footer);
  }

  const BulletinSettings& settings_;
  Glyphs glyphs_;
  std::string out_;
};

constexpr std::string_view combined_title = "All logs together";

}  // namespace

std::string bulletin_screen(const LogReport& report, std::string_view title,
                            const BulletinSettings& settings) {
  return Screen(settings).write(report, title);
}

BulletinReport::BulletinReport(ByteSink& sink, BulletinSettings settings)
    : sink_(sink), settings_(std::move(settings)) {}

void BulletinReport::log(const LogReport& report) {
  if (report.failed()) return;
  sink_.write(bulletin_screen(report, report.name, settings_));
}

void BulletinReport::end(const LogReport* combined) {
  if (combined != nullptr) sink_.write(bulletin_screen(*combined, combined_title, settings_));
  sink_.write("\x1A");
}

}  // namespace lwt
