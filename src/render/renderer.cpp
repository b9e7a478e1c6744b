#include "render/renderer.hpp"

namespace lwt {

std::optional<std::string> hand_log(Renderer& renderer, const LogReport& report,
                                    bool combined_only) {
  if (report.failed()) {
    renderer.log(report);
    return std::nullopt;
  }
  if (combined_only) {
    renderer.log_not_shown(report);
    return std::nullopt;
  }
  if (std::optional<std::string> reason = renderer.cannot_show(report)) return reason;
  renderer.log(report);
  return std::nullopt;
}

std::optional<std::string> hand_end(Renderer& renderer, const LogReport* combined) {
  if (combined != nullptr) {
    if (std::optional<std::string> reason = renderer.cannot_show(*combined)) {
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
