// Two ways of reading a large log out of a warm page cache, for the choice between them: pread
// into a buffer of 64 KiB or 1 MiB (as the record file reads), and the file mapped (plain, with
// MAP_POPULATE, with MADV_SEQUENTIAL and MADV_WILLNEED), each map made and unmade every pass as
// a run makes it once. Every pass touches two bytes of every 64-byte record, as the scan's kind
// test does. The file is 256 MiB of records written to a scratch folder, removed at the end;
// LWT_READ_FILE names another file to read instead (a generated log).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t record = 64;

class ReadFixture {
 public:
  ReadFixture() {
    if (const char* named = std::getenv("LWT_READ_FILE")) {
      path_ = named;
    } else {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "lwt-read-bench-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      folder_ = pattern;
      path_ = folder_ + "/CALLERS";
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) std::abort();
      std::string block(std::size_t{1} << 20, ' ');
      for (std::size_t at = 0; at < block.size(); at += record) block[at + 4] = 'x';
      for (int k = 0; k < 256; ++k) {
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
          std::abort();
        }
      }
      ::close(fd);
    }
    fd_ = ::open(path_.c_str(), O_RDONLY);
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) std::abort();
    size_ = static_cast<std::size_t>(status.st_size);
  }
  ~ReadFixture() {
    ::close(fd_);
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  ReadFixture(const ReadFixture&) = delete;
  ReadFixture& operator=(const ReadFixture&) = delete;

  int fd() const { return fd_; }
  std::size_t size() const { return size_; }

 private:
  std::string folder_;
  std::string path_;
  int fd_ = -1;
  std::size_t size_ = 0;
};

ReadFixture& fixture() {
  static ReadFixture file;
  return file;
}

std::uint64_t touch(const char* bytes, std::size_t size) {
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at + record <= size; at += record) {
    sum += static_cast<unsigned char>(bytes[at]) + static_cast<unsigned char>(bytes[at + 4]);
  }
  return sum;
}

void read_blocks(benchmark::State& state) {
  ReadFixture& file = fixture();
  std::vector<char> buffer(static_cast<std::size_t>(state.range(0)) << 10);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < file.size();) {
      const ssize_t got = ::pread(file.fd(), buffer.data(), buffer.size(), static_cast<off_t>(at));
      if (got <= 0) break;
      sum += touch(buffer.data(), static_cast<std::size_t>(got));
      at += static_cast<std::size_t>(got);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(read_blocks)->Arg(64)->Arg(1024)->ArgName("KiB")->Unit(benchmark::kMillisecond);

enum Mapping { plain, populate, advise };

void read_mapped(benchmark::State& state) {
  ReadFixture& file = fixture();
  const auto mapping = static_cast<Mapping>(state.range(0));
  for (auto _ : state) {
    const int flags = MAP_PRIVATE | (mapping == populate ? MAP_POPULATE : 0);
    void* map = ::mmap(nullptr, file.size(), PROT_READ, flags, file.fd(), 0);
    if (map == MAP_FAILED) std::abort();
    if (mapping == advise) ::madvise(map, file.size(), MADV_SEQUENTIAL | MADV_WILLNEED);
    benchmark::DoNotOptimize(touch(static_cast<const char*>(map), file.size()));
    ::munmap(map, file.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
// 0: plain, 1: MAP_POPULATE, 2: madvise.
BENCHMARK(read_mapped)->DenseRange(0, 2)->ArgName("way")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
