// A batch run writes the same bytes whatever -j is: a run over one log reads it in the main
// thread, in parts side by side when it is large; a run over several logs reads them in jobs,
// and a large one among them in parts when no other log waits.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch.hpp"
#include "batch/jobs.hpp"
#include "io/signal_watch.hpp"
#include "support/memory_source.hpp"
#include "support/temp_dir.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

std::string generated(std::uint64_t seed, int records, bool random_bytes) {
  tools::GeneratorOptions options;
  options.seed = seed;
  options.records = records;
  options.random_bytes = random_bytes;
  options.distinct_files = 100;  // the combined hardcopy of three stays within 500 names
  return tools::generate_callers(options).bytes;
}

TEST(BatchJobs, EveryNumberOfJobsGivesTheSameBytes) {
  test::TempDir dir;
  // Past the size from which a log is cut into parts.
  dir.write("BIG", generated(5, 120000, true));
  dir.write("SMALL", generated(6, 3000, false));
  dir.write("OTHER", generated(7, 90000, false));
  SignalWatch signals;

  const std::vector<std::vector<std::string>> runs = {{"BIG"}, {"BIG", "SMALL", "OTHER"}};
  const OutputFormat formats[] = {OutputFormat::json, OutputFormat::hardcopy, OutputFormat::csv,
                                  OutputFormat::text, OutputFormat::html};
  for (const std::vector<std::string>& logs : runs) {
    for (const OutputFormat format : formats) {
      for (const bool since : {false, true}) {
        std::string first;
        for (const unsigned jobs : {1u, 2u, 4u, 15u}) {
          BatchOptions options;
          options.format = format;
          options.logs = logs;
          options.jobs = jobs;
          options.combined = true;
          options.output_path = "out";
          if (since) {
            options.since = std::chrono::year_month_day{std::chrono::year{1986},
                                                        std::chrono::month{6}, std::chrono::day{1}};
          }
          const std::string what = std::to_string(logs.size()) + " logs, format " +
                                   std::to_string(static_cast<int>(format)) +
                                   (since ? ", since" : "") + ", -j " + std::to_string(jobs);
          std::FILE* err = std::tmpfile();
          ASSERT_NE(err, nullptr);
          const int status = run_batch(options, signals, err);
          std::rewind(err);
          std::string said(4096, '\0');
          said.resize(std::fread(said.data(), 1, said.size(), err));
          std::fclose(err);
          EXPECT_EQ(status, 0) << what << ": " << said;
          const std::string bytes = dir.read("out");
          ASSERT_GT(bytes.size(), 100u) << what;
          if (jobs == 1) {
            first = bytes;
          } else {
            EXPECT_TRUE(bytes == first) << what;
          }
        }
      }
    }
  }
}

// The jobs make each log's report where the format can, for the place it has when every log
// before it is shown: a log that could not be read, a log --strict puts a failure in place of
// and a run that shows only the combined report still give the bytes of one job.
TEST(BatchJobs, ReportsMadeInTheJobsStandInTheirPlaces) {
  test::TempDir dir;
  dir.write("SMALL", generated(6, 3000, false));
  dir.write("OTHER", generated(7, 9000, false));
  dir.write("NOISE", std::string(64 * 40, '\xdb'));  // no record looks like a CALLERS line
  SignalWatch signals;
  const std::vector<std::string> logs = {"MISSING", "SMALL", "NOISE", "OTHER", "NOISE", "SMALL"};
  for (const OutputFormat format : {OutputFormat::json, OutputFormat::text, OutputFormat::html}) {
    for (const bool strict : {false, true}) {
      for (const bool combined_only : {false, true}) {
        std::string first;
        for (const unsigned jobs : {1u, 2u, 6u}) {
          BatchOptions options;
          options.format = format;
          options.logs = logs;
          options.jobs = jobs;
          options.strict = strict;
          options.quiet = true;
          options.combined = true;
          options.combined_only = combined_only;
          options.output_path = "out";
          const std::string what =
              "format " + std::to_string(static_cast<int>(format)) + (strict ? ", strict" : "") +
              (combined_only ? ", combined only" : "") + ", -j " + std::to_string(jobs);
          std::FILE* err = std::tmpfile();
          ASSERT_NE(err, nullptr);
          EXPECT_EQ(run_batch(options, signals, err), 1) << what;  // MISSING
          std::fclose(err);
          const std::string bytes = dir.read("out");
          ASSERT_GT(bytes.size(), 100u) << what;
          if (jobs == 1) {
            first = bytes;
          } else {
            EXPECT_TRUE(bytes == first) << what;
          }
        }
      }
    }
  }
}

// Each log is told as it ends, read or failed, in whole and in parts, with the bytes read of
// it: the progress line counts the logs done there, in the job that read each.
TEST(BatchJobs, EveryLogIsToldAsItEnds) {
  const std::string big = generated(8, 120000, false);
  std::vector<std::pair<std::string, std::uint64_t>> ended;
  TallySettings settings;
  settings.parts = 4;
  settings.log_ended = [&ended](const LogReport& report) {
    ended.emplace_back(report.name, report.tally.records * 64 + report.tally.tail_bytes);
  };
  LogItem read;
  read.name = "BIG";
  read.size = big.size();
  read.open = [&big] { return std::make_unique<test::StringRecords>(big); };
  LogItem failed;
  failed.name = "missing";
  failed.failure = "No such file or directory";
  EXPECT_FALSE(tally_log(read, settings).failed());
  EXPECT_TRUE(tally_log(failed, settings).failed());
  EXPECT_EQ(ended, (std::vector<std::pair<std::string, std::uint64_t>>{{"BIG", big.size()},
                                                                       {"missing", 0}}));
}

// Jobs that would take every core of a machine of many leave one to the writing thread; a few
// cores keep all their jobs (one fewer of two would read the logs one by one), and a number of
// jobs asked other than the cores is kept.
TEST(BatchJobs, OneCoreIsLeftToTheWriterOnlyWhereTheJobsTakeEveryOneOfMany) {
  struct Case {
    unsigned jobs, cores, threads;
  };
  for (const Case& c :
       {Case{1, 1, 1}, Case{2, 2, 2}, Case{4, 4, 4}, Case{7, 7, 7}, Case{8, 8, 7}, Case{15, 15, 14},
        Case{64, 64, 63}, Case{14, 15, 14}, Case{16, 15, 16}, Case{60, 15, 60}, Case{1, 15, 1}}) {
    EXPECT_EQ(job_threads(c.jobs, c.cores), c.threads)
        << c.jobs << " jobs, " << c.cores << " cores";
  }
}

}  // namespace
}  // namespace lwt
