#pragma once
// The one interface of the report formats. The run hands a renderer the reports of its logs in
// the order of the command line, then ends it with the combined report when there is one. The
// run alone decides what a renderer is given (render_report below is that decision for a report
// held whole): a renderer shows every log it is given, the way its format shows a log, and never
// asks which options chose them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "render/report.hpp"

namespace lwt {

class Renderer {
 public:
  virtual ~Renderer() = default;
  // The reason this format cannot show a log that was read (the hardcopy of a log the
  // interactive program would not report), for standard error; none for a log it shows.
  virtual std::optional<std::string> cannot_show(const LogReport& report) const {
    (void)report;
    return std::nullopt;
  }
  // A log to show, read or failed.
  virtual void log(const LogReport& report) = 0;
  // A format whose log is the same bytes wherever they are made, given its place (how many logs
  // were shown before it), makes them here: in any thread, side by side with other logs and with
  // this renderer's own calls, changing nothing of it. None: the log is made by log() in turn
  // (every format that does not make its logs apart).
  virtual std::optional<std::string> render_apart(const LogReport& report,
                                                  std::size_t shown_before) const {
    (void)report;
    (void)shown_before;
    return std::nullopt;
  }
  // A log to show whose bytes render_apart made for the place it has now: shown as log() would.
  virtual void log_rendered(const LogReport& report, std::string_view bytes) {
    (void)bytes;
    log(report);
  }
  // A log of the run that is not shown (only the combined report is): a format that counts the
  // logs of the run counts it.
  virtual void log_not_shown(const LogReport& report) { (void)report; }
  // After the last log; the combined report when the run has one, else none.
  virtual void end(const LogReport* combined) = 0;
};

// What the run gives a renderer of one log: with only the combined report asked for, a log that
// was read is in it and not shown; a failed log is shown, being in no figure. The reason a log
// cannot be shown when the renderer refuses it (it is then not given).
std::optional<std::string> hand_log(Renderer& renderer, const LogReport& report,
                                    bool combined_only);

// A log's bytes made apart (Renderer::render_apart), and the place they were made for.
struct RenderedLog {
  std::size_t shown_before = 0;
  std::string bytes;
};
// hand_log for a run that keeps the count of the logs shown (`shown`, counted on here): a log
// shown in the place its bytes were made for is shown by them, any other the way hand_log shows
// it.
std::optional<std::string> hand_log(Renderer& renderer, const LogReport& report, bool combined_only,
                                    const RenderedLog* rendered, std::size_t& shown);
// The combined report, or none; the reason when the renderer refuses it.
std::optional<std::string> hand_end(Renderer& renderer, const LogReport* combined);

// A report held whole, through a renderer: its logs, then its end.
void render_report(const BatchReport& report, Renderer& renderer);

}  // namespace lwt
