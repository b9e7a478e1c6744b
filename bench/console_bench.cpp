// The console's cost where the program calls it most: the scan's progress number, printed and
// offered to the terminal for every record.

#include <benchmark/benchmark.h>

#include "terminal/console.hpp"
#include "interactive/progress_text.hpp"

namespace {

// A terminal that only counts, so that the console's own cost is measured.
class CountingTerminal : public lwt::Terminal {
 public:
  void present(const lwt::Screen&) override { ++presents; }
  std::string read_key(bool) override { return {}; }
  long presents = 0;
};

void BM_present_at_bounded_rate(benchmark::State& state) {
  CountingTerminal terminal;
  lwt::Console console(terminal);
  for (auto _ : state) console.present_at_bounded_rate();
  state.counters["presents"] = static_cast<double>(terminal.presents);
}
BENCHMARK(BM_present_at_bounded_rate);

// One record's progress: cursor to row 25, column 62, the number, the bounded-rate present.
void BM_progress_number(benchmark::State& state) {
  CountingTerminal terminal;
  lwt::Console console(terminal);
  console.hide_key_line();
  float record = 30000;
  for (auto _ : state) {
    console.move_cursor(25, 62);
    console.print_number(record);
    console.present_at_bounded_rate();
    record = record > 1 ? record - 1 : 30000;
  }
}
BENCHMARK(BM_progress_number);

// The same as the scan prints it: the text counted down by ProgressText.
void BM_progress_text(benchmark::State& state) {
  CountingTerminal terminal;
  lwt::Console console(terminal);
  console.hide_key_line();
  lwt::ProgressText progress;
  std::int64_t record = 30000;
  for (auto _ : state) {
    console.move_cursor(25, 62);
    console.print_text(progress.text_of(record));
    console.present_at_bounded_rate();
    record = record > 1 ? record - 1 : 30000;
  }
}
BENCHMARK(BM_progress_text);

void BM_print_text_scrolling(benchmark::State& state) {
  CountingTerminal terminal;
  lwt::Console console(terminal);
  const std::string line(60, 'x');
  for (auto _ : state) {
    console.print_text(line);
    console.print_line_end();
  }
}
BENCHMARK(BM_print_text_scrolling);

}  // namespace

BENCHMARK_MAIN();
