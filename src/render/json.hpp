#pragma once
// The JSON report: one document of format "logwatchtally-report", version 1, its keys fixed and
// described in doc/report.schema.json. Within version 1 keys may be added, never removed or
// changed in meaning. UTF-8, LF line ends, keys always in the same order; log bytes decoded as
// code page 437 with control bytes as \u00XX (render/escape.hpp).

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

// {"format", "version", "since", "until", "logs": [REPORT or {"name", "error"}], "combined"}:
// "combined" only when the report has one; with combined_only, "logs" holds only the logs that
// could not be read (they are not in the combined figures).
void write_json(const BatchReport& report, ByteSink& sink);

// The same document written as the reports come, one log after another, so that a run over many
// logs holds only the report in hand.
class JsonReport final : public Renderer {
 public:
  JsonReport(ByteSink& sink, const std::optional<CivilDate>& since,
             const std::optional<CivilDate>& until, const call_tables::Settings& tables = {});
  ~JsonReport() override;
  JsonReport(const JsonReport&) = delete;
  JsonReport& operator=(const JsonReport&) = delete;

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
