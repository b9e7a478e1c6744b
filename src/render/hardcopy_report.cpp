/*
 * Writes the hardcopy of each log, and of the combined report if there is one, straight to one
 * byte sink through an adapter that ends lines with CR LF. Both log and end ask cannot_show first
 * and write nothing when it gives a message.
 */
#include "render/hardcopy_report.hpp"

#include <string_view>

#include "base/cp437.hpp"
#include "render/hardcopy.hpp"
#include "render/line_sink.hpp"
#include "tally/statistics.hpp"
#include "tally/trace.hpp"

namespace lwt {
namespace {

// Paper: the bytes as they are, CR LF line ends.
class PaperLines final : public LineSink {
 public:
  explicit PaperLines(ByteSink& out) : out_(out) {}
  void text(std::string_view bytes) override { out_.write(bytes); }
  void line_end() override { out_.write("\r\n"); }

 private:
  ByteSink& out_;
};

void write_report(const LogReport& report, ByteSink& out) {
  PaperLines lines(out);
  Trace trace;
  // The totals can be dereferenced because both callers stop when cannot_show gives a message, as
  // it does whenever they are absent.
  write_hardcopy(report.tally, *report.totals, lines, trace);
  out.write("\x1A");
}

}  // namespace

std::optional<std::string> HardcopyReport::cannot_show(const LogReport& report) const {
  if (report.tally.downloads.distinct_files > download_table_limit) {
    return "More than " + std::to_string(download_table_limit) + " different download files found";
  }
  if (report.totals) return std::nullopt;
  std::string message;
  for (const std::string& line : report.error_lines) {
    if (!message.empty()) message += " ";
    message += cp437_to_utf8(line);
  }
  // Even an empty message counts as a refusal, since the optional holds a value.
  return message;
}

void HardcopyReport::log(const LogReport& report) {
  if (report.failed() || cannot_show(report)) return;
  write_report(report, out_);
}

void HardcopyReport::end(const LogReport* combined) {
  if (combined == nullptr || cannot_show(*combined)) return;
  write_report(*combined, out_);
}

}  // namespace lwt
