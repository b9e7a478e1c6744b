// The order of the logs in a report (--sort): given, by name in byte order, or by the first day
// of their calls with the logs without a logon and the failed ones last, ties by name.

#include "render/log_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/render_fixture.hpp"

namespace lwt {
namespace {

std::vector<std::string> names_of(const std::vector<LogReport>& logs) {
  std::vector<std::string> names;
  for (const LogReport& log : logs) names.push_back(log.name);
  return names;
}

TEST(LogOrder, GivenNameAndPeriod) {
  // An archive's order: APR, AUG, FEB, JAN; a log of downloads only (no logon), a failed log,
  // a log whose clock ran backwards (its first day is its earliest, not its first record's),
  // and two logs of the same first day.
  const std::vector<LogReport> given = {
      test::batch_report_of("Y.ZIP!APR", test::call("04-02-94", "10:00 AM")),
      test::batch_report_of("Y.ZIP!AUG", test::call("08-01-94", "10:00 AM")),
      test::failed_log("GONE", "No such file or directory"),
      test::batch_report_of("Y.ZIP!FEB", test::call("02-01-94", "10:00 AM")),
      test::batch_report_of("NOLOGON", test::download("A.ZIP")),
      test::batch_report_of(
          "Y.ZIP!JAN", test::call("01-31-94", "10:00 AM") + test::call("01-01-94", "09:00 AM")),
      test::batch_report_of("B-JAN", test::call("01-01-94", "11:00 PM")),
      test::batch_report_of("a-jan", test::call("01-01-94", "08:00 AM")),
  };
  struct Case {
    LogOrder order;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {LogOrder::given,
       {"Y.ZIP!APR", "Y.ZIP!AUG", "GONE", "Y.ZIP!FEB", "NOLOGON", "Y.ZIP!JAN", "B-JAN", "a-jan"}},
      {LogOrder::name,
       {"B-JAN", "GONE", "NOLOGON", "Y.ZIP!APR", "Y.ZIP!AUG", "Y.ZIP!FEB", "Y.ZIP!JAN", "a-jan"}},
      {LogOrder::period,
       {"B-JAN", "Y.ZIP!JAN", "a-jan", "Y.ZIP!FEB", "Y.ZIP!APR", "Y.ZIP!AUG", "NOLOGON", "GONE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    std::vector<LogReport> logs = given;
    order_logs(logs, c.order);
    EXPECT_EQ(names_of(logs), c.expected);
  }
}

}  // namespace
}  // namespace lwt
