// What the run hands a renderer: with only the combined report asked for, the logs read go into
// it unseen and the failed ones are still shown; a log the format refuses is not given and its
// reason comes back. And the rows of the CSV tables: every type of value as its field.

#include "render/renderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "render/byte_sink.hpp"
#include "render/csv.hpp"
#include "render/row_sink.hpp"

namespace lwt {
namespace {

// Notes what it is given; refuses the logs named REFUSED.
class RecordingRenderer final : public Renderer {
 public:
  std::optional<std::string> cannot_show(const LogReport& report) const override {
    if (report.name == "REFUSED") return "refused";
    return std::nullopt;
  }
  void log(const LogReport& report) override { calls.push_back("log " + report.name); }
  void log_not_shown(const LogReport& report) override {
    calls.push_back("not shown " + report.name);
  }
  void end(const LogReport* combined) override {
    calls.push_back("end " + (combined != nullptr ? combined->name : std::string("none")));
  }
  std::vector<std::string> calls;
};

LogReport log_named(std::string name, std::string failure = "") {
  LogReport report;
  report.name = std::move(name);
  report.failure = std::move(failure);
  return report;
}

TEST(Renderer, TheRunDecidesWhichLogsAreShown) {
  struct Case {
    LogReport report;
    bool combined_only;
    std::string given;  // empty: nothing
    std::optional<std::string> reason;
  };
  const std::vector<Case> cases = {
      {log_named("READ"), false, "log READ", std::nullopt},
      {log_named("READ"), true, "not shown READ", std::nullopt},
      {log_named("GONE", "no such file"), false, "log GONE", std::nullopt},
      {log_named("GONE", "no such file"), true, "log GONE", std::nullopt},
      {log_named("REFUSED"), false, "", "refused"},
      // In the combined report only: not shown, so not refused either.
      {log_named("REFUSED"), true, "not shown REFUSED", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report.name + (c.combined_only ? " combined only" : ""));
    RecordingRenderer renderer;
    EXPECT_EQ(hand_log(renderer, c.report, c.combined_only), c.reason);
    const std::vector<std::string> expected =
        c.given.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.given};
    EXPECT_EQ(renderer.calls, expected);
  }
}

TEST(Renderer, ARefusedCombinedReportEndsWithoutIt) {
  RecordingRenderer renderer;
  const LogReport refused = log_named("REFUSED");
  EXPECT_EQ(hand_end(renderer, &refused), "refused");
  const LogReport combined = log_named("*combined*");
  EXPECT_EQ(hand_end(renderer, &combined), std::nullopt);
  EXPECT_EQ(hand_end(renderer, nullptr), std::nullopt);
  EXPECT_EQ(renderer.calls, (std::vector<std::string>{"end none", "end *combined*", "end none"}));
}

TEST(Renderer, AWholeReportIsItsLogsInOrderThenItsEnd) {
  BatchReport report;
  report.logs = {log_named("A"), log_named("B", "unreadable"), log_named("C")};
  report.combined = log_named("*combined*");
  report.combined_only = true;
  RecordingRenderer renderer;
  render_report(report, renderer);
  EXPECT_EQ(renderer.calls,
            (std::vector<std::string>{"not shown A", "log B", "not shown C", "end *combined*"}));
}

TEST(CsvRowSink, EveryTypeOfValueAsItsField) {
  StringSink bytes;
  CsvRowSink csv(bytes);
  const std::array<Column, 2> columns = {Column{"a", ValueType::text},
                                         Column{"b,c", ValueType::integer}};
  csv.begin_table("first", columns);
  const std::array values = {
      RowValue::null(),          RowValue::integer(-12),        RowValue::tenths(73845),
      RowValue::tenths(-5),      RowValue::tenths(70),          RowValue::boolean(true),
      RowValue::boolean(false),  RowValue::text("=1+1"),        RowValue::text("-"),
      RowValue::text("a,\"b\""), RowValue::log_text("\x1b[2J"), RowValue::log_text("@\x9b")};
  csv.row(values);
  csv.end_table();
  // One table to a file: no second header.
  csv.begin_table("second", columns);
  csv.row(std::array{RowValue::integer(1)});
  csv.finish();
  EXPECT_EQ(bytes.bytes(),
            "a,\"b,c\"\r\n"
            ",-12,7384.5,-0.5,7,1,0,'=1+1,-,\"a,\"\"b\"\"\",\\u001b[2J,'@\xc2\xa2\r\n"
            "1\r\n");
}

}  // namespace
}  // namespace lwt
