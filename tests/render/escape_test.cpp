// The characters that turn the direction of a text or break its line, in a log's or a member's
// name (and a failure's reason): every format shows them as an escape, none passes them on to
// take effect in the reader's terminal, browser or spreadsheet. A name reading "CALLERS" then
// U+202E "txt.exe" must not show as "CALLERSexe.txt".

#include "render/escape.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "render/csv.hpp"
#include "render/html.hpp"
#include "render/json.hpp"
#include "render/text.hpp"
#include "tests/render/render_fixture.hpp"

namespace lwt {
namespace {

using test::Json;

std::string utf8_of(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

std::string hex4(char32_t cp, bool upper) {
  char digits[8];
  std::snprintf(digits, sizeof digits, upper ? "%04X" : "%04x", static_cast<unsigned>(cp));
  return digits;
}

TEST(NameEscapes, DirectionAndLineMarksAreShownInEveryFormat) {
  const std::vector<char32_t> marks = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                                       0x2067, 0x2068, 0x2069, 0x2028, 0x2029};
  const std::string log = test::call("01-02-86", "10:00 AM");
  for (const char32_t mark : marks) {
    const std::string raw = utf8_of(mark);
    SCOPED_TRACE(hex4(mark, true));
    BatchReport report;
    report.logs.push_back(test::report_of("A.zip!CALLERS" + raw + "txt.exe", log));
    report.logs.push_back(test::failed_log("gone" + raw, "No such file" + raw + " or directory"));

    const std::string text = test::rendered([&](ByteSink& sink) { write_text(report, sink); });
    const std::string html =
        test::rendered([&](ByteSink& sink) { write_html(report, sink, HtmlOptions{}); });
    const std::string json = test::rendered([&](ByteSink& sink) { write_json(report, sink); });
    const std::string csv =
        test::rendered([&](ByteSink& sink) { write_csv(report, CsvTable::summary, sink); });
    for (const std::string* out : {&text, &html, &json, &csv}) {
      EXPECT_EQ(out->find(raw), std::string::npos) << *out;
    }
    // The reader's formats: visible text, in HTML not a character reference (which would
    // still take effect).
    const std::string visible = "\\u" + hex4(mark, true);
    for (const std::string* out : {&text, &html}) {
      EXPECT_NE(out->find("A.zip!CALLERS" + visible + "txt.exe"), std::string::npos) << *out;
      EXPECT_NE(out->find("gone" + visible), std::string::npos) << *out;
      EXPECT_NE(out->find("No such file" + visible + " or directory"), std::string::npos);
    }
    for (const std::string& reference : {"&#x" + hex4(mark, false), "&#x" + hex4(mark, true),
                                         "&#" + std::to_string(static_cast<unsigned>(mark))}) {
      EXPECT_EQ(html.find(reference), std::string::npos) << reference;
    }
    // The machine formats: the escape of a control character. JSON gives the name back whole.
    const std::string escaped = "\\u" + hex4(mark, false);
    EXPECT_NE(json.find("A.zip!CALLERS" + escaped + "txt.exe"), std::string::npos) << json;
    const Json document = Json::parse(json);
    EXPECT_EQ(document["logs"][0]["name"], report.logs[0].name);
    EXPECT_EQ(document["logs"][1]["error"], report.logs[1].failure);
    EXPECT_NE(csv.find("\r\nA.zip!CALLERS" + escaped + "txt.exe,"), std::string::npos) << csv;
  }
}

// Beside them the other characters of a name stay as they are, and the escape of a control
// character keeps its form.
TEST(NameEscapes, OtherCharactersOfNamesKeepTheirForms) {
  struct Case {
    std::string name;
    std::string json;  // what the JSON string holds between its quotation marks
  };
  const Case cases[] = {
      {"CALLERS\x1b[2J", "CALLERS\\u001b[2J"},
      {"\xc2\x9b"
       "1m",
       "\\u009b1m"},
      // U+2027 and U+206A, beside the ranges: kept.
      {"\xe2\x80\xa7"
       "x\xe2\x81\xaa",
       "\xe2\x80\xa7x\xe2\x81\xaa"},
      {"CALL\xc3\x89RS", "CALL\xc3\x89RS"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_name_text(out, c.name, QuoteMark::escaped);
    EXPECT_EQ(out, c.json);
  }
}

}  // namespace
}  // namespace lwt
