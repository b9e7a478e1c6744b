// Writes a sample CALLERS log made by callers_generator.hpp.
//
//   generate_callers [--seed N] [--records N] [--distinct-files N] [--overflow] [--random-bytes]
//                    [--expect] OUT
//
// --overflow makes a log with more than 500 different downloaded file names; --random-bytes
// mixes in control bytes, high bytes and garbage records (the counts stay known); --expect
// prints on standard output the counts that a scan of the log must arrive at.
//
// The bundled sample log is made with:
//
//   generate_callers --seed 1985 --records 3000 --distinct-files 96 examples/CALLERS

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "callers_generator.hpp"

namespace {

constexpr std::string_view usage =
    "usage: generate_callers [--seed N] [--records N] [--distinct-files N] [--overflow]\n"
    "                        [--random-bytes] [--expect] OUT\n";

template <typename Number>
bool read_number(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int run(int argc, char** argv) {
  lwt::tools::GeneratorOptions options;
  bool expect = false;
  std::string out_name;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (argument == "--seed" && has_value) {
      if (!read_number(argv[++i], options.seed)) throw std::invalid_argument("bad --seed");
    } else if (argument == "--records" && has_value) {
      if (!read_number(argv[++i], options.records)) throw std::invalid_argument("bad --records");
    } else if (argument == "--distinct-files" && has_value) {
      if (!read_number(argv[++i], options.distinct_files)) {
        throw std::invalid_argument("bad --distinct-files");
      }
    } else if (argument == "--overflow") {
      options.overflow = true;
    } else if (argument == "--random-bytes") {
      options.random_bytes = true;
    } else if (argument == "--expect") {
      expect = true;
    } else if (!argument.empty() && argument[0] != '-' && out_name.empty()) {
      out_name = argument;
    } else {
      std::cerr << usage;
      return 2;
    }
  }
  if (out_name.empty()) {
    std::cerr << usage;
    return 2;
  }

  const lwt::tools::GeneratedLog log = lwt::tools::generate_callers(options);
  std::ofstream out(out_name, std::ios::binary | std::ios::trunc);
  out.write(log.bytes.data(), static_cast<std::streamsize>(log.bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "generate_callers: cannot write " << out_name << ": " << std::strerror(errno)
              << '\n';
    return 1;
  }
  if (expect) std::cout << lwt::tools::expected_counts_text(log.expected);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "generate_callers: " << error.what() << '\n';
    return 1;
  }
}
