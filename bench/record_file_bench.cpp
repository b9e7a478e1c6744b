// The backward scan's reads: every record of a CALLERS-sized file, last to first, through
// RecordFile. The peak resident size is reported for a file of 1 record and one of 32767
// records (2 MiB): reading the larger file must not make the process larger.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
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
  const double peak_before = peak_resident_kib();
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
  state.counters["peak_rss_kib"] = peak_resident_kib();
  state.counters["peak_rss_growth_kib"] = peak_resident_kib() - peak_before;
}
// The small file runs first, so the peak size it reports is the baseline for the large one.
BENCHMARK(BM_ReadAllRecordsLastToFirst)->Arg(1)->Arg(32767)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
