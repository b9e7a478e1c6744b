#pragma once
// The logs the benchmarks time, made by the project's generator: a 32767-record log is the
// board's largest (2 MiB).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/callers_generator.hpp"

namespace lwt::bench {

// The realistic mix with 500 different file names, written to a temporary file named after the
// benchmark (the caller removes it).
inline std::filesystem::path write_generated_log(std::string_view benchmark, int records) {
  tools::GeneratorOptions options;
  options.seed = 32767;
  options.records = records;
  options.distinct_files = 500;
  const std::string bytes = tools::generate_callers(options).bytes;
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("lwt-" + std::string(benchmark) + "-bench-" +
                                      std::to_string(getpid()) + "-" + std::to_string(records));
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The 32767-record log of the rendering benchmarks: 2000 different file names and random bytes
// in the text of its lines, in memory.
inline std::string rendering_log_bytes() {
  tools::GeneratorOptions options;
  options.seed = 32767;
  options.records = 32767;
  options.distinct_files = 2000;
  options.random_bytes = true;
  return tools::generate_callers(options).bytes;
}

}  // namespace lwt::bench
