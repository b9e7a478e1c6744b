/*
 * Checks how items separated by commas or line ends are read from bytes, written as one quoted
 * line, and taken from a line typed by the user. Reading cases are tables of input and expected
 * items; they go through a helper that wraps the bytes in a new input, and the failing ones
 * through a second helper that turns the raised error into its number. The two directions meet
 * where a written line, with the end-of-file byte added, is read back. No case depends on another,
 * since each starts with its own input.
 */
#include "io/items.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/sequential_input.hpp"
#include "base/error.hpp"

namespace lwt {
namespace {

using Items = std::vector<std::string>;
using namespace std::string_literals;

// The input lives only for this call, so whatever follows the last item asked for is dropped
// unread.
Items read_from(const std::string& bytes, int count) {
  SequentialInput input = SequentialInput::from_bytes(bytes);
  return read_items(input, count);
}

// The error number that reading raised, or 0.
int read_error(const std::string& bytes, int count) {
  // Only a ProgramError becomes a number; another exception passes through and fails the test.
  try {
    read_from(bytes, count);
  } catch (const ProgramError& error) {
    return error.number();
  }
  return 0;
}

// The bytes are a std::string, not a character pointer, so that cases can hold NUL bytes. The
// table of failing inputs leaves the items empty and does not compare them.
struct ReadCase {
  const char* what;
  std::string bytes;
  int count;
  Items items;
};

TEST(ReadItems, ConfigurationFileForms) {
  // These lengths lie around the limit of 255 characters, in which the opening quote counts. With
  // 253 the closing quote is the 255th and is consumed. With 254 the limit is reached before it,
  // so the quote left over opens the next item: from "," comes a comma, and x" is read as an
  // unquoted third item.
  const std::string b254(254, 'b');
  const std::string b253(253, 'b');
  const std::string a300(300, 'a');
  // In an unquoted item blanks in front go first, then tabs, and a blank after those tabs stays.
  // At the end blanks go only back to the last other character, so a tab there is kept. CR ends
  // such an item; LF alone does not.
  const ReadCase cases[] = {
      {"the written form", "\"C\",\"CALLERS\",\"LPT1:\"\r\n\x1A", 3, {"C", "CALLERS", "LPT1:"}},
      {"unquoted, one per line", "C\r\nCALLERS\r\nLPT1:\r\n", 3, {"C", "CALLERS", "LPT1:"}},
      {"quoted blank and M keeps the blank", "\" M\",\"x\",\"y\"", 3, {" M", "x", "y"}},
      {"unquoted blank and M loses it", " M,x,y", 3, {"M", "x", "y"}},
      {"LF only runs unquoted items together", "C\nCALLERS\nLPT1:\n", 1, {"CCALLERSLPT1:"}},
      {"a fourth item is ignored", "\"a\",\"b\",\"c\",\"d\"\r\nmore\r\n", 3, {"a", "b", "c"}},
      {"third item ended by the physical end", "\"a\",\"b\",\"c\"", 3, {"a", "b", "c"}},
      {"unquoted third item ended by the physical end", "a,b,c", 3, {"a", "b", "c"}},
      {"NUL bytes dropped everywhere", "\"a\0b\",\0\"c\"\0,x\0y"s, 3, {"ab", "c", "xy"}},
      {"NUL between CR and LF", "a\r\0\nb,c"s, 3, {"a", "b", "c"}},
      {"0x1A ends a quoted item",
       "\"ab\x1A"
       "cd\",\"x\"",
       1,
       {"ab"}},
      {"0x1A ends an unquoted item",
       "ab\x1A"
       "cd,x",
       1,
       {"ab"}},
      {"quoted item holds commas, CR and LF", "\"a,b\r\nc\",d,e", 3, {"a,b\r\nc", "d", "e"}},
      {"blanks after the closing quote skipped", "\"a\"   ,b,c", 3, {"a", "b", "c"}},
      {"other text after the quote begins the next item", "\"a\"  b,c", 3, {"a", "b", "c"}},
      {"a quote after the quote begins the next item", "\"a\"\"b\",c", 3, {"a", "b", "c"}},
      {"a lone CR after the quote is consumed", "\"a\"\rb,c", 3, {"a", "b", "c"}},
      {"missing closing quote ends at the end", "\"abc", 1, {"abc"}},
      {"tabs in front and blanks at the end go", "\t\tab  \t  ,\tx,y", 3, {"ab  \t", "x", "y"}},
      {"blanks then tabs in front", " \t x,y,z", 3, {" x", "y", "z"}},
      {"LF then CR inside an unquoted item dropped", "ab\n\rcd\r\ne,f", 3, {"abcd", "e", "f"}},
      {"only one CR after an LF is dropped", "ab\n\r\rcd,e", 3, {"ab", "cd", "e"}},
      {"a line starting with LF", "\nab,c,d", 3, {"ab", "c", "d"}},
      {"empty unquoted items", ",,x", 3, {"", "", "x"}},
      {"empty lines are empty items", "\r\n\r\nx", 3, {"", "", "x"}},
      {"empty quoted items", "\"\",\"\",\"\"", 3, {"", "", ""}},
      {"unquoted item of 300: 255 kept, the rest is the next",
       a300,
       2,
       {a300.substr(0, 255), a300.substr(255)}},
      {"quoted value of 253 fits", "\"" + b253 + "\",x,y", 3, {b253, "x", "y"}},
      {"quoted value of 254 reaches the limit with the quote",
       "\"" + b254 + "\",\"x\"",
       3,
       {b254, ",", "x\""}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_from(c.bytes, c.count), c.items);
  }
}

TEST(ReadItems, DataEndingBeforeAnItemBeginsIsInputPastEnd) {
  const ReadCase cases[] = {
      {"an empty file", "", 1, {}},
      {"blanks only", "    ", 1, {}},
      {"NUL and blanks only", " \0 \0"s, 1, {}},
      {"0x1A only", "\x1A", 1, {}},
      {"two items then the end", "\"a\",\"b\"\r\n\x1A", 3, {}},
      {"two items then blanks", "a,b,   ", 3, {}},
      {"LF-separated items are one", "C\nCALLERS\nLPT1:\n", 3, {}},
      {"0x1A inside the first item ends the data", "\"ab\x1A\",\"x\",\"y\"", 2, {}},
      {"data after 0x1A is not read", "\x1A\"a\",\"b\",\"c\"", 1, {}},
  };
  // The byte 1A ends an item already begun but cannot begin one. So "ab followed by 1A gives ab
  // when one item is asked for, as in the table above, and raises the error here when two are.
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_error(c.bytes, c.count), error_code::input_past_end);
  }
}

TEST(ItemsLine, QuotesEachTextWithCommasAndCrLf) {
  EXPECT_EQ(items_line({"a", "b", "c"}), "\"a\",\"b\",\"c\"\r\n");
  // The same line is spelled out in hexadecimal, which fixes the exact bytes of quotes, commas and
  // the closing CR LF.
  EXPECT_EQ(items_line({"C", "CALLERS", "LPT1:"}),
            "\x22\x43\x22\x2C\x22\x43\x41\x4C\x4C\x45\x52\x53\x22\x2C\x22\x4C\x50\x54\x31\x3A\x22"
            "\x0D\x0A");
  EXPECT_EQ(items_line({"", " x ", "a,b"}), "\"\",\" x \",\"a,b\"\r\n");
}

TEST(ItemsLine, ReadsBackAsWritten) {
  // The blank before M survives only because the text is written in quotes; read unquoted it would
  // be lost.
  const Items texts = {" M", "C:\\RBBS\\CALLERS", "LPT1:"};
  EXPECT_EQ(read_from(items_line(texts) + "\x1A", 3), texts);
}

// The limits the first-run dialogue holds its answers to: up to them a text reads back whole,
// one character more does not.
TEST(ItemsLine, ReadsBackWholeUpToTheLongestQuotedTexts) {
  const std::string middle(longest_quoted_text, 'c');
  // The last text has a limit of its own, because a quote left over after it can spoil no further
  // item, while after a middle text it would open the next one.
  const std::string last(longest_last_quoted_text, 'h');
  const Items fitting = {"C", middle, last};
  EXPECT_EQ(read_from(items_line(fitting) + "\x1A", 3), fitting);
  const Items middle_too_long = {"C", middle + "c", "HARDCOPY"};
  EXPECT_NE(read_from(items_line(middle_too_long) + "\x1A", 3), middle_too_long);
  const Items last_too_long = {"C", "CALLERS", last + "h"};
  EXPECT_NE(read_from(items_line(last_too_long) + "\x1A", 3), last_too_long);
}

// An empty string and no value mean different things: an empty or blank line is an item of length
// zero, while no value rejects the line. After a closing quote only blanks may follow, so even a
// tab rejects it, and a quote never closed takes the rest of the line.
TEST(ParseTypedItem, OneItemPerLine) {
  struct Case {
    const char* line;
    std::optional<std::string> item;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"c", "c"},
      {" c ", "c"},
      {"a b", "a b"},
      {"\t\tab \t ", "ab \t"},
      {"\"M\"", "M"},
      {"  \" M\"  ", " M"},
      {"\"\"", ""},
      {"\"abc", "abc"},
      {"\"a,b\"", "a,b"},
      {"LPT1:", "LPT1:"},
      // More than blanks after the item: the line is typed again.
      {"a,b", std::nullopt},
      {"c,", std::nullopt},
      {",", std::nullopt},
      {"\"x\"y", std::nullopt},
      {"\"x\",y", std::nullopt},
      {"\"x\"\t", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_typed_item(c.line), c.item) << '"' << c.line << '"';
}

}  // namespace
}  // namespace lwt
