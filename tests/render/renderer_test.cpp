// What the run hands a renderer: with only the combined report asked for, the logs read go into
// it unseen and the failed ones are still shown; a log the format refuses is not given and its
// reason comes back. And the rows of the CSV tables: every type of value as its field.

#include "render/renderer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/byte_sink.hpp"
#include "render/csv.hpp"
#include "render/html.hpp"
#include "render/json.hpp"
#include "render/row_sink.hpp"
#include "render/text.hpp"
#include "tests/render/render_fixture.hpp"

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

// A log's bytes made apart for its place are those the renderer makes in turn; bytes made for
// another place are not used, nor are any where the format makes none. Each run below hands the
// same logs to two renderers of a format, one making every log in turn.
TEST(Renderer, LogsMadeApartAreTheBytesOfLogsMadeInTurn) {
  std::vector<LogReport> logs = {
      test::report_of("first", test::download("A.ZIP") + test::call("03-02-94", "10:00 AM")),
      test::failed_log("missing", "No such file or directory"),
      test::report_of("third", test::call("03-01-94", "09:00 PM", "00:05:30")),
      test::report_of("\x1b[2J", test::download("B.ZIP"))};
  const LogReport combined = test::combined_of(logs);
  using Make = std::function<std::unique_ptr<Renderer>(ByteSink&)>;
  const std::vector<std::pair<std::string, Make>> formats = {
      {"json",
       [](ByteSink& sink) {
         return std::make_unique<JsonReport>(sink, CivilDate{1994, 3, 1}, std::nullopt);
       }},
      {"text",
       [](ByteSink& sink) {
         return std::make_unique<TextReport>(sink, std::nullopt, CivilDate{1994, 3, 31});
       }},
      {"html",
       [](ByteSink& sink) {
         return std::make_unique<HtmlReport>(sink, std::nullopt, std::nullopt, HtmlOptions{});
       }},
      {"csv", [](ByteSink& sink) { return std::make_unique<CsvReport>(sink, CsvTable::summary); }}};
  // Where each log's bytes are made for: its place, none, or the place after it.
  enum class Made { in_place, none, elsewhere };
  for (const auto& [name, make] : formats) {
    for (const Made made : {Made::in_place, Made::none, Made::elsewhere}) {
      for (const bool combined_only : {false, true}) {
        SCOPED_TRACE(name + " made " + std::to_string(static_cast<int>(made)) +
                     (combined_only ? " combined only" : ""));
        StringSink in_turn_bytes;
        StringSink apart_bytes;
        const std::unique_ptr<Renderer> in_turn = make(in_turn_bytes);
        const std::unique_ptr<Renderer> apart = make(apart_bytes);
        std::size_t shown = 0;
        for (std::size_t k = 0; k < logs.size(); ++k) {
          hand_log(*in_turn, logs[k], combined_only);
          const std::size_t place = made == Made::elsewhere ? shown + 1 : shown;
          std::optional<RenderedLog> rendered;
          if (made != Made::none) {
            if (std::optional<std::string> bytes = apart->render_apart(logs[k], place)) {
              rendered = RenderedLog{place, std::move(*bytes)};
            }
          }
          hand_log(*apart, logs[k], combined_only, rendered ? &*rendered : nullptr, shown);
        }
        EXPECT_EQ(shown, combined_only ? 1u : logs.size());
        hand_end(*in_turn, &combined);
        hand_end(*apart, &combined);
        ASSERT_GT(in_turn_bytes.bytes().size(), 100u);
        EXPECT_EQ(apart_bytes.bytes(), in_turn_bytes.bytes());
      }
    }
  }
  // JSON, text and HTML make their logs apart; CSV makes them in turn.
  StringSink unused;
  EXPECT_TRUE(JsonReport(unused, std::nullopt, std::nullopt).render_apart(logs[0], 1));
  EXPECT_TRUE(TextReport(unused, std::nullopt, std::nullopt).render_apart(logs[0], 0));
  EXPECT_TRUE(HtmlReport(unused, std::nullopt, std::nullopt, {}).render_apart(logs[0], 2));
  EXPECT_FALSE(CsvReport(unused, CsvTable::summary).render_apart(logs[0], 0));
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
