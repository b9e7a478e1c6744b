// Arbitrary bytes as a log of a batch run: tallied with or without a date filter, with the
// figures of the calls, and written in every format. The JSON must parse, and the text must hold
// no control byte but the line end, whatever the log holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "batch/batch.hpp"
#include "io/memory_records.hpp"
#include "render/byte_sink.hpp"
#include "render/csv.hpp"
#include "render/json.hpp"
#include "render/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the dates: none, or a range of days around 1986.
  lwt::TallySettings settings;
  if ((data[0] & 1) != 0)
    settings.dates.since = lwt::CivilDate{1985 + data[0] % 4, 1 + data[1] % 12, 1};
  if ((data[0] & 2) != 0) settings.dates.until = lwt::CivilDate{1986 + data[1] % 20, 12, 31};
  const std::string log(reinterpret_cast<const char*>(data + 2), size - 2);

  lwt::LogItem item;
  item.name = "fuzz\x1b[2J!log";
  item.size = log.size();
  item.open = [&log] { return std::make_unique<lwt::MemoryRecords>(std::string_view(log)); };
  const lwt::LogReport report = lwt::tally_log(item, settings);

  lwt::CombinedReport combined;
  combined.add(report);
  combined.add(report);
  const lwt::LogReport whole = combined.finish();

  lwt::StringSink json_bytes;
  {
    lwt::JsonReport json(json_bytes, settings.dates.since, settings.dates.until, false);
    json.log(report);
    json.finish(&whole);
  }
  const nlohmann::json parsed = nlohmann::json::parse(json_bytes.bytes());  // throws if malformed
  if (!report.failed() && parsed["logs"][0]["counters"]["files_downloaded"].get<std::int64_t>() !=
                              report.tally.statistics.files_downloaded) {
    std::abort();
  }

  lwt::StringSink text_bytes;
  {
    lwt::TextReport text(text_bytes, settings.dates.since, settings.dates.until, false);
    text.log(report);
    text.finish(&whole);
  }
  for (const char c : text_bytes.bytes()) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) std::abort();
  }

  lwt::StringSink csv_bytes;
  {
    lwt::CsvReport csv(csv_bytes, lwt::CsvRows::downloads);
    csv.log(report);
    csv.finish(&whole);
  }
  return 0;
}
