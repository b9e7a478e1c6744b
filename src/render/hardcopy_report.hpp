#pragma once
// The hardcopy of a batch run: the bytes the interactive hardcopy writes for each log, one report
// after another, each ending with its 0x1A. A log the interactive program would not report (more
// names than its download table holds, dates its calendar cannot compute with) is not shown.

#include <optional>
#include <string>

#include "render/byte_sink.hpp"
#include "render/renderer.hpp"

namespace lwt {

class HardcopyReport final : public Renderer {
 public:
  explicit HardcopyReport(ByteSink& out) : out_(out) {}

  // The interactive program's message, its log bytes as their glyphs.
  std::optional<std::string> cannot_show(const LogReport& report) const override;
  // A log that could not be read has no hardcopy.
  void log(const LogReport& report) override;
  void end(const LogReport* combined) override;

 private:
  ByteSink& out_;
};

}  // namespace lwt
