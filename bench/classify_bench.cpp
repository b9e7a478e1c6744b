// Classification of a whole CALLERS log of 32767 records (2 MiB), done the way the backward scan
// does it: from the last record to the first, activity lines, empty records and logon pairs
// told apart by positions 1-3 and 5-7. The goal is at most 2 ms for the whole log (1 GB/s).
//
// For a figure that can be compared from one machine to the next, the same bytes are written
// to a file and `grep -c Downloaded FILE` is timed as a whole process; the ratio of the two is
// printed at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../tools/callers_generator.hpp"
#include "base/error.hpp"
#include "tally/activity_line.hpp"
#include "tally/download_table.hpp"
#include "tally/logon_line.hpp"
#include "tally/statistics.hpp"

// Times the classification of a generated log in memory, single lines of each kind, and a grep
// process over the same bytes in a temporary file. One shared string feeds both the classification
// and the file, so the two times belong to the same input. The reporter keeps the time of each run
// without an error as it is reported, and divides the two once the last run is done. The ratio is
// therefore printed only when both benchmarks ran and succeeded.
extern char** environ;

namespace {

constexpr std::size_t record_length = 64;

const std::string& sample_log() {
  // The lambda runs on the first call only; later callers share the same string by reference.
  // BM_ClassifyLog makes that call before its loop, so generating the log is not timed.
  static const std::string bytes = [] {
    lwt::tools::GeneratorOptions options;
    options.seed = 2024;
    options.records = 32767;
    options.distinct_files = 500;
    return lwt::tools::generate_callers(options).bytes;
  }();
  return bytes;
}

// The record kinds and the pairing of the backward scan, without its screen.
void classify_log(std::string_view log, lwt::CallerStatistics& statistics,
                  lwt::DownloadTable& table) {
  std::array<char, 2 * record_length> pair{};
  // Record numbers start at 1, so record n begins at byte (n - 1) * 64. The division drops an
  // incomplete record at the end, and an empty log gives 0 and skips the loop.
  auto number = log.size() / record_length;
  while (number >= 1) {
    const char* record = log.data() + (number - 1) * record_length;
    if (record[0] == ' ' && record[1] == ' ' && record[2] == ' ') {
      lwt::classify_activity_line(std::string_view(record, record_length), statistics, table);
      --number;
    } else if (record[4] == '\0' && record[5] == '\0' && record[6] == '\0') {
      --number;
    } else {
      // The scan meets the second half of a pair first. At record 1 no first half precedes it, and
      // the copy below would read before the start of the log.
      if (number == 1) break;
      std::memcpy(pair.data(), record - record_length, record_length);
      std::memcpy(pair.data() + record_length, record, record_length);
      // The earlier record fills bytes 0-63 and the later one bytes 64-127, so the parser gets the
      // pair in log order although the walk is backward.
      lwt::parse_logon_pair(std::string_view(pair.data(), pair.size()), statistics);
      // Both halves are used up: from record 10 the scan goes on at 8. The number is at least 2
      // here, so the unsigned value cannot wrap.
      number -= 2;
    }
  }
}

void BM_ClassifyLog(benchmark::State& state) {
  const std::string& log = sample_log();
  for (auto _ : state) {
    // Statistics and table are made anew for each pass, so that nothing carries over from the last
    // one; making them is part of the measured time.
    auto statistics = std::make_unique<lwt::CallerStatistics>();
    statistics->last_logon_date = " ";
    auto table = std::make_unique<lwt::DownloadTable>();
    classify_log(log, *statistics, *table);
    benchmark::DoNotOptimize(statistics->session_seconds);
    benchmark::DoNotOptimize(table->distinct_files);
    // The generator was asked for 500 names, so another count means the work timed was not the
    // work intended. The error also keeps this run out of the ratio.
    if (table->distinct_files != 500) state.SkipWithError("the log should hold 500 names");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
  state.counters["records"] = static_cast<double>(log.size() / record_length);
}
BENCHMARK(BM_ClassifyLog)->Unit(benchmark::kMicrosecond);

// The parts, one line at a time.
std::string line(std::string text, std::size_t length = record_length) {
  // Shorter text is padded with blanks to the length; longer text would be cut.
  text.resize(length, ' ');
  return text;
}

void BM_ClassifyDownloadLine(benchmark::State& state) {
  const std::string download = line("     B:GAME12.ZIP Downloaded at  9:05 PM using X");
  lwt::CallerStatistics statistics;
  auto table = std::make_unique<lwt::DownloadTable>();
  // The table outlives the iterations, so from the second one on the name is already in it.
  for (auto _ : state) lwt::classify_activity_line(download, statistics, *table);
  benchmark::DoNotOptimize(statistics.files_downloaded);
}
BENCHMARK(BM_ClassifyDownloadLine);

void BM_ClassifyLineWithoutKeyword(benchmark::State& state) {
  const std::string other = line("   Scanned messages 100 to 180 in CONFERENCE PASCAL AND ASM");
  lwt::CallerStatistics statistics;
  auto table = std::make_unique<lwt::DownloadTable>();
  for (auto _ : state) lwt::classify_activity_line(other, statistics, *table);
  benchmark::DoNotOptimize(statistics.files_downloaded);
}
BENCHMARK(BM_ClassifyLineWithoutKeyword);

void BM_ParseLogonPair(benchmark::State& state) {
  // 120 characters and the 8 of the duration make 128, the two records of a pair.
  const std::string pair =
      line("DOUGLAS CAMPBELL on at 02-03-85,  5:21 PM from SILVER SPRING, MD, 1200 BAUD, N,8,1",
           120) +
      "00:05:28";
  lwt::CallerStatistics statistics;
  statistics.last_logon_date = " ";
  for (auto _ : state) lwt::parse_logon_pair(pair, statistics);
  benchmark::DoNotOptimize(statistics.session_seconds);
}
BENCHMARK(BM_ParseLogonPair);

void BM_RecordDownloadInFullTable(benchmark::State& state) {
  auto table = std::make_unique<lwt::DownloadTable>();
  std::vector<std::string> names;
  for (int i = 1; i <= lwt::download_table_limit; ++i)
    names.push_back("FILE" + std::to_string(i) + ".ZIP");
  // The table is filled before the timed loop, so each timed call looks for a name that was
  // already recorded.
  for (const std::string& name : names) lwt::record_download(name, *table);
  std::size_t i = 0;
  for (auto _ : state) {
    lwt::record_download(names[i], *table);
    // Steps of 97 (0, 97, 194 and so on, wrapping at the end) keep successive lookups from going
    // through the names in the order they were recorded.
    i = (i + 97) % names.size();
  }
  benchmark::DoNotOptimize(table->download_counts[1]);
}
BENCHMARK(BM_RecordDownloadInFullTable);

// `grep -c Downloaded FILE` over the same bytes, as a whole process.
class TempLogFile {
 public:
  TempLogFile() {
    // The process id in the name keeps two benchmark runs at the same time from writing to one
    // file.
    path_ = std::filesystem::temp_directory_path() /
            ("lwt-classify-bench-" + std::to_string(::getpid()) + ".log");
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    const std::string& log = sample_log();
    out.write(log.data(), static_cast<std::streamsize>(log.size()));
    if (!out) throw std::runtime_error("cannot write " + path_.string());
  }
  ~TempLogFile() {
    // With an error code, remove reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  // A copy would remove the same file a second time, perhaps while the other object still needs
  // it.
  TempLogFile(const TempLogFile&) = delete;
  TempLogFile& operator=(const TempLogFile&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Returns grep's exit status, or -1 when it could not be started or waited for, or was ended by a
// signal.
int run_grep(const std::string& file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The argument array needs writable char pointers, so the words are local strings that outlive
  // the spawn call.
  std::string program = "grep", count = "-c", pattern = "Downloaded", name = file;
  std::array<char*, 5> argv = {program.data(), count.data(), pattern.data(), name.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_GrepCountDownloaded(benchmark::State& state) {
  // Made before the loop, so writing the file is not timed.
  const TempLogFile file;
  for (auto _ : state) {
    // grep ends with 0 when it found the word.
    if (run_grep(file.path().string()) != 0) state.SkipWithError("grep did not run");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample_log().size()));
}
// The work is done in a child process, which this process's own CPU time would miss. UseRealTime
// also adds "/real_time" to the name, which Finalize looks up.
BENCHMARK(BM_GrepCountDownloaded)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints the ratio of the classification's time to grep's after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates such as means are left out. With repetitions, a later run replaces the earlier
      // one of the same name.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        real_times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto classify = real_times_.find("BM_ClassifyLog");
    const auto grep = real_times_.find("BM_GrepCountDownloaded/real_time");
    if (classify != real_times_.end() && grep != real_times_.end() && grep->second > 0) {
      // Both benchmarks report in microseconds, so the times divide directly: 1500 over 1000
      // prints 1.5.
      std::cout << "classification of the log / grep -c Downloaded over it: "
                << classify->second / grep->second << '\n';
    }
  }

 private:
  std::map<std::string, double> real_times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows; whatever is left is reported and ends the program
  // with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
