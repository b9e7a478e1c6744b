// The backward scan's reads: every record of a CALLERS-sized file, last to first, through
// RecordFile. The peak resident size of a process is its lifetime's, so it is measured in a
// process of its own for each size: `record_file_bench --peak-rss RECORDS` makes a file of that
// many records, reads it once last to first and prints the process's peak resident size in KiB
// (compare 1 and 32767 records: reading the larger file must not make the process larger).
// The reads it makes: `strace -f -c -e trace=pread64 build/bench/record_file_bench --peak-rss
// 32767` (the file is written with write, read back with pread64 only).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/record_file.hpp"

namespace {

// A file of count records of 64 bytes in a scratch folder, removed when the bench ends.
class RecordFixture {
 public:
  explicit RecordFixture(std::int64_t count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lwt-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    path_ = (folder_ / "CALLERS").string();
    std::ofstream out(path_, std::ios::binary);
    std::string record(64, ' ');
    for (std::int64_t k = 1; k <= count; ++k) {
      const std::string number = std::to_string(k);
      record.replace(3, number.size(), number);
      out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
  }
  ~RecordFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  RecordFixture(const RecordFixture&) = delete;
  RecordFixture& operator=(const RecordFixture&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

double peak_resident_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);
}

void BM_ReadAllRecordsLastToFirst(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const RecordFixture fixture(count);
  std::uint64_t checksum = 0;
  for (auto _ : state) {
    lwt::RecordFile file;
    file.open(fixture.path());
    const auto records = static_cast<std::int64_t>(file.file_length() / 64);
    for (std::int64_t k = records; k >= 1; --k) {
      const std::string_view record = file.read_record(k);
      checksum += static_cast<unsigned char>(record[3]);
      benchmark::DoNotOptimize(record.data());
    }
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * count * 64);
}
BENCHMARK(BM_ReadAllRecordsLastToFirst)->Arg(1)->Arg(32767)->Unit(benchmark::kMicrosecond);

// One read of a file of `count` records, last to first, and the process's peak resident size.
int peak_rss_run(std::int64_t count) {
  const RecordFixture fixture(count);
  lwt::RecordFile file;
  file.open(fixture.path());
  std::uint64_t checksum = 0;
  for (std::int64_t k = static_cast<std::int64_t>(file.file_length() / 64); k >= 1; --k) {
    checksum += static_cast<unsigned char>(file.read_record(k)[3]);
  }
  benchmark::DoNotOptimize(checksum);
  std::printf("records=%lld peak_rss_kib=%.0f\n", static_cast<long long>(count),
              peak_resident_kib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak-rss") {
    return peak_rss_run(std::strtoll(argv[2], nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
