#include "batch/progress.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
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

// A message is written with the line cleared first, never after the figures on their line; the
// line comes back at its next turn. A log ends with its bytes, counted with it in one step.
TEST(ProgressLine, AMessageStartsALineOfItsOwn) {
  ProgressFixture progress(14);
  progress.line.with_line_cleared([&] { progress.writes.emplace_back("before\n"); });
  progress.now += 1s;
  progress.line.log_done(183 * mebibyte);
  ASSERT_EQ(progress.writes.back(), "\r1/14 logs, 183.0 MiB read");
  progress.line.with_line_cleared([&] { progress.writes.emplace_back("message\n"); });
  progress.now += 1s;
  progress.line.add_bytes(0);
  EXPECT_EQ(progress.writes,
            (std::vector<std::string>{"before\n", "\r1/14 logs, 183.0 MiB read",
                                      "\r" + std::string(25, ' ') + "\r", "message\n",
                                      "\r1/14 logs, 183.0 MiB read"}));
}

// With turns of its own the line is drawn once an interval though no figure changes (a slow
// standard input is being read), and figures that changed within an interval are drawn at the
// next turn rather than left unshown.
TEST(ProgressLine, TurnsShowTheLineWhileNothingEnds) {
  std::mutex mutex;
  std::vector<std::string> writes;
  const auto written = [&](const std::string& text) {
    for (int wait = 0; wait < 10'000; ++wait) {
      {
        const std::lock_guard lock(mutex);
        if (std::find(writes.begin(), writes.end(), text) != writes.end()) return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  ProgressLine line(
      1,
      [&](std::string_view bytes) {
        const std::lock_guard lock(mutex);
        writes.emplace_back(bytes);
      },
      ProgressLine::Clock::now, 5ms, ProgressLine::Turns::every_interval);
  EXPECT_TRUE(written("\r0/1 logs, 0.0 MiB read"));
  line.add_total(1);
  EXPECT_TRUE(written("\r0/2 logs, 0.0 MiB read"));
  line.log_done(mebibyte);
  EXPECT_TRUE(written("\r1/2 logs, 1.0 MiB read"));
  line.finish();
  const std::lock_guard lock(mutex);
  EXPECT_EQ(writes.back(), "\r" + std::string(22, ' ') + "\r");
  // Each text drawn once: a turn does not draw again what stands on the line.
  for (std::size_t k = 1; k < writes.size(); ++k) EXPECT_NE(writes[k], writes[k - 1]);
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
