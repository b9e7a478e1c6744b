// Arbitrary bytes as a state file and as a kept tally with its addends: what reads as one writes
// back as the same bytes, and a kept tally that reads goes on with the records of a small log
// without a fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "io/memory_records.hpp"
#include "io/state_file.hpp"
#include "tally/resume.hpp"

namespace {

std::string small_log() {
  std::string log;
  const auto record = [&log](std::string text) {
    text.resize(64, ' ');
    log += text;
  };
  record("ADA on at 01-02-87, 10:00 PM from FAIRFAX, VA, 1200 BAUD, N,8,1");
  record("                                                        00:10:05");
  record("     C:GAME.ARC Downloaded at 10:05 PM using Xmodem");
  record("ALAN LOGON DENIED 01-02-87, 11:00 PM");
  record("");
  return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const lwt::StateContents contents = lwt::parse_state(bytes);
  if (contents.status == lwt::StateContents::Status::read &&
      lwt::format_state(contents.logs, contents.addends_bytes) != bytes) {
    std::abort();
  }
  // Also as a kept tally after its addends, the first two bytes telling how many bytes of
  // addends follow them (little-endian).
  if (size < 2) return 0;
  const std::size_t split = std::min(size, 2 + (std::size_t{data[0]} | std::size_t{data[1]} << 8));
  const std::string_view addends = bytes.substr(2, split - 2);
  const std::string_view tally = bytes.substr(split);
  std::optional<lwt::ResumePoint> point = lwt::decode_resume_point(tally, addends);
  if (!point) return 0;
  if (lwt::encode_resume_point(*point) != tally || point->kept_addends != addends) std::abort();
  static const auto log = std::make_shared<const std::string>(small_log());
  lwt::MemoryRecords source(log);
  if (point->start > source.record_count() + 1) return 0;  // the run reads the log whole then
  lwt::NoProgress none;
  lwt::Trace trace;
  try {
    lwt::resume_tally(source, lwt::DateRange{}, std::move(*point), none, trace, nullptr);
  } catch (const lwt::ProgramError&) {
  }
  return 0;
}
