// The whole backward scan of a 32767-record log on disk (2 MiB, the generator's realistic mix with
// 500 different file names), records read through the file's block buffer: the tally alone, with
// no observer, and as the interactive program runs it, with the title screen's observer printing
// every record number on the virtual screen and presenting it at its bounded rate to a scripted
// terminal.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/generated_logs.hpp"
#include "interactive/program_state.hpp"
#include "interactive/title_screen.hpp"
#include "io/record_file.hpp"
#include "tally/scan_records.hpp"
#include "terminal/console.hpp"
#include "terminal/scripted_terminal.hpp"

namespace {

void scan_without_observer(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::filesystem::path path = lwt::bench::write_generated_log("scan", records);
  for (auto _ : state) {
    state.PauseTiming();
    lwt::RecordFile file;
    file.open(path.string());
    lwt::Tally tally;
    lwt::Trace trace;
    lwt::NoProgress none;
    state.ResumeTiming();
    lwt::scan_records(file, trace, none, tally);
    benchmark::DoNotOptimize(tally.statistics.files_downloaded);
  }
  state.SetBytesProcessed(state.iterations() * records * 64);
  std::filesystem::remove(path);
}
BENCHMARK(scan_without_observer)->Arg(32767)->Unit(benchmark::kMicrosecond);

void scan_with_title_screen(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::filesystem::path path = lwt::bench::write_generated_log("scan", records);
  for (auto _ : state) {
    state.PauseTiming();
    lwt::ScriptedTerminal terminal;
    lwt::Console console(terminal);
    lwt::ProgramState program(console);
    console.hide_key_line();
    program.report_channel.open("SCRN:");
    program.callers_file.open(path.string());
    state.ResumeTiming();
    lwt::scan_callers_file(program);
    benchmark::DoNotOptimize(program.tally.statistics.files_downloaded);
  }
  state.SetBytesProcessed(state.iterations() * records * 64);
  std::filesystem::remove(path);
}
BENCHMARK(scan_with_title_screen)->Arg(32767)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
