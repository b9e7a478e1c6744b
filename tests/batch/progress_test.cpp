/*
 * Checks the text of the progress figures and when a ProgressLine writes it, with no real waiting
 * except in the thread test. The tests feed figures through add_bytes and log_done, move a clock
 * variable by hand and compare the strings the write callback collected. A line is rewritten in
 * place after a carriage return, and finish or the destructor blanks it.
 */
#include "batch/progress.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace lwt {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t mebibyte = 1 << 20;

TEST(ProgressText, LogsAndMebibytesCutToTenths) {
  struct Case {
    ProgressFigures figures;
    const char* text;
  };
  // Tenths are cut, not rounded: a tenth of a MiB is 104857.6 bytes, so 104856 gives 0.0 and
  // 104858 gives 0.1. The last case is the largest 64-bit count, where multiplying the bytes by
  // ten before dividing would overflow.
  const Case cases[] = {
      {{0, 0, 0}, "0/0 logs, 0.0 MiB read"},
      {{0, 1000, mebibyte / 10 - 1}, "0/1000 logs, 0.0 MiB read"},
      {{3, 10, mebibyte / 10 + 1}, "3/10 logs, 0.1 MiB read"},
      {{3, 10, mebibyte - 1}, "3/10 logs, 0.9 MiB read"},
      {{3, 10, mebibyte}, "3/10 logs, 1.0 MiB read"},
      {{10, 10, 12 * mebibyte + mebibyte / 2}, "10/10 logs, 12.5 MiB read"},
      {{1, 1, 18446744073709551615u}, "1/1 logs, 17592186044415.9 MiB read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(progress_text(c.figures), c.text);
  }
}

// A progress line on a clock of the test's own, writing into a list of writes.
struct ProgressFixture {
  // Declared before line, and so destroyed after it: the destructor of ProgressLine may still call
  // back into writes and now.
  std::vector<std::string> writes;
  ProgressLine::Clock::time_point now{};
  ProgressLine line;

  explicit ProgressFixture(std::size_t logs_total)
      : line(
            logs_total, [this](std::string_view bytes) { writes.emplace_back(bytes); },
            [this] { return now; }, 100ms) {}
};

TEST(ProgressLine, RewrittenAtMostOnceAnInterval) {
  ProgressFixture progress(3);
  progress.line.add_bytes(mebibyte);
  progress.now += 99ms;
  progress.line.log_done();
  EXPECT_TRUE(progress.writes.empty()) << "a run shorter than one interval shows nothing";

  progress.now += 1ms;
  progress.line.add_bytes(mebibyte);
  ASSERT_EQ(progress.writes, std::vector<std::string>{"\r1/3 logs, 2.0 MiB read"});

  progress.now += 50ms;
  progress.line.log_done();
  progress.line.add_bytes(mebibyte / 2);
  EXPECT_EQ(progress.writes.size(), 1u) << "shown twice within one interval";

  progress.now += 50ms;
  // Adding zero bytes changes no figure but still checks the clock, so the log and half MiB held
  // back at 150 ms appear at 200 ms.
  progress.line.add_bytes(0);
  ASSERT_EQ(progress.writes.size(), 2u);
  EXPECT_EQ(progress.writes.back(), "\r2/3 logs, 2.5 MiB read");
}

TEST(ProgressLine, ClearedAtTheEndAndSilentAfter) {
  ProgressFixture progress(12);
  progress.now += 1s;
  progress.line.log_done();
  ASSERT_EQ(progress.writes.size(), 1u);
  // The leading carriage return takes no column, so it is not counted in the blanks needed.
  const std::size_t width = progress.writes.back().size() - 1;
  progress.line.finish();
  ASSERT_EQ(progress.writes.size(), 2u);
  EXPECT_EQ(progress.writes.back(), "\r" + std::string(width, ' ') + "\r");
  // A full second passes, so the silence that follows comes from finish and not from the interval.
  progress.now += 1s;
  progress.line.log_done();
  progress.line.finish();
  EXPECT_EQ(progress.writes.size(), 2u);
}

TEST(ProgressLine, NothingToClearWhenNothingWasShown) {
  std::vector<std::string> writes;
  {
    ProgressLine line(
        2, [&writes](std::string_view bytes) { writes.emplace_back(bytes); },
        [] { return ProgressLine::Clock::time_point{}; });
    line.log_done();
  }
  EXPECT_TRUE(writes.empty());
}

TEST(ProgressLine, TheDestructorClearsTheLine) {
  std::vector<std::string> writes;
  ProgressLine::Clock::time_point now{};
  {
    ProgressLine line(
        1, [&writes](std::string_view bytes) { writes.emplace_back(bytes); },
        [&now] { return now; }, 10ms);
    now += 10ms;
    line.log_done();
  }
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes.back(), "\r" + std::string(writes.front().size() - 1, ' ') + "\r");
}

// The jobs' threads report at once: no figure is lost.
TEST(ProgressLine, FiguresFromManyThreadsAddUp) {
  std::vector<std::string> writes;
  // With an interval of 0 ms no report is held back, so the last one writes the final totals: 8
  // threads times 1000 blocks of 1/8 MiB make 1000 MiB.
  ProgressLine line(
      8, [&writes](std::string_view bytes) { writes.emplace_back(bytes); },
      [] { return ProgressLine::Clock::now(); }, 0ms);
  std::vector<std::thread> jobs;
  for (int job = 0; job < 8; ++job) {
    jobs.emplace_back([&line] {
      for (int block = 0; block < 1000; ++block) line.add_bytes(mebibyte / 8);
      line.log_done();
    });
  }
  for (std::thread& job : jobs) job.join();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), "\r8/8 logs, 1000.0 MiB read");
}

}  // namespace
}  // namespace lwt
