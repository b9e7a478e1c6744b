// The whole backward scan as the program runs it: scan_callers_file over a 32767-record log on
// disk (2 MiB, the generator's realistic mix with 500 different file names), records read
// through the block buffer, every record number printed on the virtual screen, the screen
// presented at its bounded rate to a scripted terminal.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "terminal/console.hpp"
#include "interactive/program_state.hpp"
#include "terminal/scripted_terminal.hpp"
#include "interactive/title_screen.hpp"
#include "tools/callers_generator.hpp"

namespace {

std::filesystem::path write_log(int records) {
  lwt::tools::GeneratorOptions options;
  options.seed = 32767;
  options.records = records;
  options.distinct_files = 500;
  const std::string bytes = lwt::tools::generate_callers(options).bytes;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("lwt-scan-bench-" + std::to_string(getpid()) + "-" + std::to_string(records));
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

void scan_whole_log(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::filesystem::path path = write_log(records);
  for (auto _ : state) {
    state.PauseTiming();
    lwt::ScriptedTerminal terminal;
    lwt::Console console(terminal);
    lwt::ProgramState program(console);
    console.hide_key_line();
    program.tally.statistics.last_logon_date = " ";
    program.report_channel.open("SCRN:");
    program.callers_file.open(path.string());
    state.ResumeTiming();
    lwt::scan_callers_file(program);
    benchmark::DoNotOptimize(program.tally.statistics.files_downloaded);
  }
  state.SetBytesProcessed(state.iterations() * records * 64);
  std::filesystem::remove(path);
}
BENCHMARK(scan_whole_log)->Arg(32767)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
