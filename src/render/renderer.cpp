/*
 * Decides what a renderer receives: a log to show, word of a log not shown, or the end with or
 * without a combined report. A refusal comes back as the renderer's reason.
 */
#include "render/renderer.hpp"

namespace lwt {

std::optional<std::string> hand_log(Renderer& renderer, const LogReport& report,
                                    bool combined_only) {
  // A throwaway count: without ready bytes it is never compared.
  std::size_t shown = 0;
  return hand_log(renderer, report, combined_only, nullptr, shown);
}

std::optional<std::string> hand_log(Renderer& renderer, const LogReport& report, bool combined_only,
                                    const RenderedLog* rendered, std::size_t& shown) {
  const bool shown_here = report.failed() || !combined_only;
  if (shown_here && !report.failed()) {
    if (std::optional<std::string> reason = renderer.cannot_show(report)) return reason;
  }
  if (!shown_here) {
    renderer.log_not_shown(report);
    return std::nullopt;
  }
  // A refused log does not raise the count, so later bytes may no longer fit: those made for place
  // 2 arriving at place 1 are passed over, and log makes the report anew.
  if (rendered != nullptr && rendered->shown_before == shown) {
    renderer.log_rendered(report, rendered->bytes);
  } else {
    renderer.log(report);
  }
  ++shown;
  return std::nullopt;
}

std::optional<std::string> hand_end(Renderer& renderer, const LogReport* combined) {
  if (combined != nullptr) {
    if (std::optional<std::string> reason = renderer.cannot_show(*combined)) {
      // Even when the combined report is refused the renderer must be ended, or its output would
      // stay unfinished.
      renderer.end(nullptr);
      return reason;
    }
  }
  renderer.end(combined);
  return std::nullopt;
}

void render_report(const BatchReport& report, Renderer& renderer) {
  for (const LogReport& log : report.logs) hand_log(renderer, log, report.combined_only);
  hand_end(renderer, report.combined ? &*report.combined : nullptr);
}

}  // namespace lwt
