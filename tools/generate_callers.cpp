// Writes a sample CALLERS log made by callers_generator.hpp.
//
//   generate_callers [--seed N] [--records N] [--distinct-files N] [--overflow] [--random-bytes]
//                    [--since YYYY-MM-DD] [--until YYYY-MM-DD] [--expect] [--expect-rows] OUT
//
// --overflow makes a log with more than 500 different downloaded file names; --random-bytes
// mixes in control bytes, high bytes and garbage records (the counts stay known); --expect
// prints on standard output the counts that a scan of the log must arrive at. With --since or
// --until the log is the same, and --expect prints the counts of the sessions whose logon day
// lies in that range, both ends included. --expect-rows prints every call, transfer and line of
// those sessions as the row tables must hold them (expected_rows_text), after the counts when
// both are asked for.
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
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "callers_generator.hpp"

namespace {

constexpr std::string_view usage =
    "usage: generate_callers [--seed N] [--records N] [--distinct-files N] [--overflow]\n"
    "                        [--random-bytes] [--since YYYY-MM-DD] [--until YYYY-MM-DD]\n"
    "                        [--expect] [--expect-rows] OUT\n";

template <typename Number>
bool read_number(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// YYYY-MM-DD as days since 1 January 1970.
long day_number(std::string_view text) {
  int year = 0, month = 0, day = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !read_number(text.substr(0, 4), year) || !read_number(text.substr(5, 2), month) ||
      !read_number(text.substr(8, 2), day)) {
    throw std::invalid_argument("bad date (YYYY-MM-DD)");
  }
  return lwt::tools::generator_detail::days_from_civil(year, month, day);
}

int run(int argc, char** argv) {
  lwt::tools::GeneratorOptions options;
  std::optional<long> since;
  std::optional<long> until;
  bool expect = false;
  bool expect_rows = false;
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
    } else if (argument == "--since" && has_value) {
      since = day_number(argv[++i]);
    } else if (argument == "--until" && has_value) {
      until = day_number(argv[++i]);
    } else if (argument == "--expect") {
      expect = true;
    } else if (argument == "--expect-rows") {
      expect_rows = true;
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

  if (since || until) {
    // Days far beyond any log stand for an open end.
    options.counted_days = std::make_pair(since.value_or(-1000000), until.value_or(1000000));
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
  if (expect_rows) std::cout << lwt::tools::expected_rows_text(log.expected);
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
