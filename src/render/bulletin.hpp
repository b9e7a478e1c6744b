#pragma once
// The board bulletin: the statistics as a screen the board shows its callers, the way boards
// show their bulletins. Code page 437 text with ANSI colour (SGR sequences only, no cursor
// movement: a caller's terminal needs nothing beyond ANSI.SYS), CR LF line ends and one 0x1A at
// the end of the file, where a board stops showing it.
//
// Each screen is 23 lines, so that it fits a caller's 24-row screen with the board's prompt:
// the title with the log's name, the period, the calls, the calls by hour of the day as a bar
// chart of block glyphs, and the top files beside the top callers (--no-names: the top files in
// both columns, no caller named). A line holds at most 79 columns: a terminal that wraps as soon
// as the 80th column is written would take the CR LF after it for an empty line and scroll the
// screen.
//
// Several logs: one screen for each log reported, in the order of the command line, and the
// combined screen last, one after another; a board that stops every 23 lines for its prompt
// shows one log on each page. A log that could not be read has no screen (standard error and the
// exit status say so).
//
// Log bytes are code page 437 already and are shown as they are, but for the control bytes
// (0x00 to 0x1F and 0x7F), which a caller's terminal would obey: they are shown as '.'. --ascii
// gives the same screen in plain ASCII without colour: the glyphs of the layout as ASCII
// characters, the letters 0x80 to 0xA5 and 0xE1 of names as the plain letter, other bytes from
// 0x80 as '.'.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/date_time.hpp"
#include "render/byte_sink.hpp"
#include "render/call_tables.hpp"
#include "render/renderer.hpp"
#include "render/report.hpp"

namespace lwt {

inline constexpr int bulletin_lines = 23;
inline constexpr int bulletin_columns = 79;

struct BulletinSettings {
  bool ascii = false;                          // plain ASCII, no colour
  bool no_names = false;                       // no caller named
  std::size_t top = call_tables::default_top;  // files and callers at most (0: as many as fit)
  std::optional<CivilDate> since;
  std::optional<CivilDate> until;
  // --compare: the last period of --by against the one before it, on the line below the calls
  // where the files leave it free.
  bool compare = false;
  call_tables::Period period = call_tables::Period::day;
};

// One screen: its 23 lines, each ended with CR LF (no 0x1A). The title is the log's name as
// shown (UTF-8).
std::string bulletin_screen(const LogReport& report, std::string_view title,
                            const BulletinSettings& settings);

// The bulletin written as the reports come: a screen for each log reported, the combined one
// when there is one, and the final 0x1A.
class BulletinReport final : public Renderer {
 public:
  BulletinReport(ByteSink& sink, BulletinSettings settings);
  BulletinReport(const BulletinReport&) = delete;
  BulletinReport& operator=(const BulletinReport&) = delete;

  void log(const LogReport& report) override;
  void end(const LogReport* combined) override;

 private:
  ByteSink& sink_;
  BulletinSettings settings_;
};

}  // namespace lwt
