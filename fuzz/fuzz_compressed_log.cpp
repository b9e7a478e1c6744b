// Arbitrary bytes as a log named on the command line of a batch run, where they may be taken for
// a compressed stream or an archive (gzip expanded and checked here, the rest by libarchive):
// every log found is read whole, every failure has a reason, and nothing grows past the largest
// member size allowed.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "io/log_inputs.hpp"
#include "io/record_source.hpp"
#include "tally/scan_records.hpp"

namespace {

constexpr std::uint64_t largest_member = 4 << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string folder = (std::filesystem::temp_directory_path() / "lwt-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out("LOG", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  lwt::InputSettings settings;
  settings.memory_limit = 64 << 10;  // larger members go on in temporary files
  settings.max_member_size = largest_member;
  settings.temporary_folder = ".";
  lwt::LogInputs inputs({"LOG"}, settings);
  int items = 0;
  while (std::optional<lwt::LogItem> item = inputs.next()) {
    if (++items > 10000) std::abort();  // an archive never gives members without end
    if (item->failed()) {
      if (item->open) std::abort();
      continue;
    }
    if (!item->open || item->size > largest_member) std::abort();
    const std::unique_ptr<lwt::RecordSource> records = item->open();
    if (records->byte_length() != item->size) std::abort();
    lwt::Tally tally;
    lwt::Trace trace;
    lwt::NoProgress none;
    try {
      lwt::scan_records(*records, trace, none, tally);
    } catch (const lwt::ProgramError&) {
      // A logon half at record 1 and the like: the scan's own errors.
    } catch (const lwt::DownloadTableOverflow&) {
    }
  }
  if (items == 0) std::abort();  // a named file is a log or a failure
  return 0;
}
