#pragma once
// The text report, for reading in a terminal or a pager: UTF-8 with LF line ends, no colour, at
// most 80 columns (a longer line goes on in the next), and never a control byte from a log: log
// bytes are shown as their code page 437 glyphs, as the screen shows them (ESC as ←), and the
// control characters of names likewise.
//
// Per log: its name, the report text (the hardcopy's 36 lines), the download list whole (no
// paper pages), for a log with calls their figures as tables and bar charts (render/call_text.hpp;
// --top and --by as the settings say), the notes. A log that could not be read is one line with the
// reason. Logs follow one another with a blank line between; the combined report comes last.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "render/byte_sink.hpp"
#include "render/call_tables.hpp"
#include "render/renderer.hpp"
#include "render/report.hpp"

namespace lwt {

inline constexpr int text_report_columns = 80;

void write_text(const BatchReport& report, ByteSink& sink);

// The same text written as the reports come, one log after another.
class TextReport final : public Renderer {
 public:
  TextReport(ByteSink& sink, const std::optional<CivilDate>& since,
             const std::optional<CivilDate>& until, const call_tables::Settings& tables = {});
  ~TextReport() override;
  TextReport(const TextReport&) = delete;
  TextReport& operator=(const TextReport&) = delete;

  void log(const LogReport& report) override;
  std::optional<std::string> render_apart(const LogReport& report,
                                          std::size_t shown_before) const override;
  void log_rendered(const LogReport& report, std::string_view bytes) override;
  void end(const LogReport* combined) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lwt
