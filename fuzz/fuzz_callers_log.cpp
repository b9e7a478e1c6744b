// Arbitrary bytes as a CALLERS log: the whole program runs on it in a scratch folder, through
// the scan, the totals, the pager's keys and the hardcopy.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "interactive/program.hpp"
#include "terminal/scripted_terminal.hpp"

namespace {

// Truncation makes each input replace the previous one entirely, and binary mode keeps the bytes
// exactly as given, which the later comparison relies on.
void write_file(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as empty
// content.
std::string read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // mkdtemp fills in the six X characters in place, so the path has to be a mutable string. After
  // chdir the bare file names used here resolve inside the new folder.
  std::string folder = (std::filesystem::temp_directory_path() / "lwt-fuzz-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) std::abort();
  write_file("CONFIG.LWT", "\"C\",\"CALLERS\",\"HARDCOPY.TXT\"\r\n\x1a");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string log(reinterpret_cast<const char*>(data), size);
  write_file("CALLERS", log);
  std::filesystem::remove("HARDCOPY.TXT");

  lwt::ScriptedTerminal terminal;
  for (const std::string& key : {lwt::key::f1, lwt::key::page_down, lwt::key::end, lwt::key::page_up,
                                 lwt::key::f1, lwt::key::home, lwt::key::page_down}) {
    terminal.queue_key(key);
  }
  terminal.queue_key(lwt::key::escape);
  terminal.type_line("Y");
  const lwt::ProgramResult result = lwt::run_program(terminal);

  if (read_file("CALLERS") != log) std::abort();  // the log is never written
  if (result.exit_status == 0) {
    const std::string hardcopy = read_file("HARDCOPY.TXT");
    if (hardcopy.empty() || hardcopy.back() != '\x1a') std::abort();
  } else if ((result.exit_status != 1 && result.exit_status != 2) || result.error_lines.empty()) {
    // 2: bytes of an archive that holds no CALLERS member, or several.
    std::abort();
  }
  return 0;
}
