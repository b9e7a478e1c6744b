// What a logon pair says of its call (call_facts), against a plain reading of the same rules
// byte by byte: the caller before "on at" without its blanks, the date and time fields, the
// first " from " and the first " BAUD" with a digit before it after "on at", the digits of the
// speed, the city between them without its blanks and commas at the end. Over pairs made like
// the board's, with names, cities and speeds of every length, and over pairs of random bytes
// around the same landmarks; with the last call's date held and without.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.hpp"
#include "tally/sessions.hpp"

namespace lwt {
namespace {

struct Read {
  std::string_view caller;
  std::string_view city;
  bool has_city = false;
  std::string_view speed;
  std::optional<CivilDate> date;
  std::int64_t day = 0;
  int weekday = 0;
  std::optional<int> minute;
};

bool digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text, std::string_view at_end) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && at_end.find(text.back()) != std::string_view::npos) {
    text.remove_suffix(1);
  }
  return text;
}

// The rules, one byte at a time.
Read plainly(std::string_view pair, std::size_t on_at) {
  Read read;
  read.caller = trimmed(pair.substr(0, on_at), " ");
  const auto field = [&](std::size_t at) {
    return at >= pair.size() ? std::string_view{} : pair.substr(at, 8);
  };
  read.date = calendar_date(field(on_at + 6));
  if (read.date) {
    read.day = days_since_epoch(*read.date);
    read.weekday = static_cast<int>(((read.day + 3) % 7 + 7) % 7);
    read.minute = calendar_minute(field(on_at + 16));
  }
  const std::string_view text = pair.substr(0, std::min<std::size_t>(pair.size(), 120));
  std::size_t from = std::string_view::npos;
  std::size_t baud = std::string_view::npos;
  for (std::size_t at = on_at + 1; at < text.size(); ++at) {
    if (from == std::string_view::npos && text[at - 1] == ' ' && text.substr(at, 4) == "from" &&
        at + 4 < text.size() && text[at + 4] == ' ') {
      from = at;
    }
    if (baud == std::string_view::npos && at >= 2 && text[at - 1] == ' ' && digit(text[at - 2]) &&
        text.substr(at, 4) == "BAUD") {
      baud = at;
    }
  }
  std::size_t speed_start = std::string_view::npos;
  if (baud != std::string_view::npos) {
    speed_start = baud - 1;
    while (speed_start > 0 && digit(text[speed_start - 1])) --speed_start;
    read.speed = text.substr(speed_start, baud - 1 - speed_start);
  }
  if (from != std::string_view::npos) {
    const std::size_t start = from + 5;
    const std::size_t end =
        speed_start != std::string_view::npos && speed_start >= start ? speed_start : text.size();
    read.city = trimmed(text.substr(start, end - start), " ,");
    read.has_city = true;
  }
  return read;
}

void expect_same(const CallFacts& call, const Read& read, std::string_view pair) {
  const std::string shown(pair);
  ASSERT_EQ(call.caller, read.caller) << shown;
  ASSERT_EQ(call.caller.data(), read.caller.data()) << shown;
  ASSERT_EQ(call.caller_hash, TextHash{}(read.caller)) << shown;
  ASSERT_EQ(call.has_city, read.has_city) << shown;
  ASSERT_EQ(call.city, read.city) << shown;
  ASSERT_EQ(call.speed, read.speed) << shown;
  ASSERT_EQ(call.date, read.date) << shown;
  if (read.date) {
    ASSERT_EQ(call.day, read.day) << shown;
    ASSERT_EQ(call.weekday, read.weekday) << shown;
    ASSERT_EQ(call.minute, read.minute) << shown;
  }
}

class Bytes {
 public:
  explicit Bytes(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next(std::uint64_t below) {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return (state_ >> 33) % below;
  }
  char of(std::string_view choices) { return choices[next(choices.size())]; }
  std::string text(std::size_t length, std::string_view choices) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k) text += of(choices);
    return text;
  }

 private:
  std::uint64_t state_;
};

const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string odd = std::string(" ,.-0123456789BAUDfrom\x80\xff\x89\x8a") + '\0';

// A logon pair as the board writes one, its parts of every length and some of them odd.
std::string board_pair(Bytes& bytes, std::size_t& on_at) {
  std::string pair =
      std::string(bytes.next(3), ' ') + bytes.text(1 + bytes.next(30), letters + " ");
  pair += std::string(bytes.next(3), ' ');
  on_at = pair.size() + 1;
  static const char* const dates[] = {"04-20-87", "12-31-99", "02-29-00", "02-30-86",
                                      "99-99-99", "        ", " 1- 2-86", "13-01-86"};
  static const char* const times[] = {" 5:08 PM", "12:00 AM", "12:30 PM", "11:59 PM",
                                      "13:00 PM", "10:75 AM", "09:41   ", "1:3     "};
  pair += std::string(" on at ") + dates[bytes.next(8)] + ", " + times[bytes.next(8)];
  if (bytes.next(8) != 0) {
    pair += " from " + std::string(bytes.next(2), ' ');
    pair += bytes.text(bytes.next(24), letters + " ,Bf");
    if (bytes.next(6) == 0) pair += " BAUD";  // no number: part of the city
    pair += bytes.text(bytes.next(4), " ,");
  }
  if (bytes.next(8) != 0) {
    pair += " " + bytes.text(bytes.next(13), "0123456789") + " BAUD, N,8,1";
  }
  pair += bytes.text(bytes.next(10), odd);
  if (bytes.next(10) == 0) {
    pair.resize(std::min<std::size_t>(pair.size(), 40 + bytes.next(80)));  // cut short
  } else {
    pair.resize(120, ' ');
    pair += "00:10:00";
  }
  return pair;
}

// Random bytes of the landmarks' and others, "on at" somewhere in them.
std::string random_pair(Bytes& bytes, std::size_t& on_at) {
  std::string pair = bytes.text(1 + bytes.next(128), odd + "  BAUD from ");
  on_at = bytes.next(pair.size());
  return pair;
}

TEST(CallFacts, ReadsAsTheRulesReadByteByByte) {
  Bytes bytes(1987);
  for (int round = 0; round < 2; ++round) {
    TextTable<CallerFigures> callers;
    callers["SOMEONE"].calls = 1;
    LastDate last_date;
    for (int k = 0; k < 60000; ++k) {
      std::size_t on_at = 0;
      const std::string pair = round == 0 ? board_pair(bytes, on_at) : random_pair(bytes, on_at);
      LogonFacts facts;
      facts.on_at = on_at;
      const Read read = plainly(pair, on_at);
      expect_same(call_facts(pair, facts), read, pair);
      // The same pair again with the date of the call before held: read from what is held.
      expect_same(call_facts(pair, facts, &callers, &last_date), read, pair);
      expect_same(call_facts(pair, facts, &callers, &last_date), read, pair);
    }
  }
}

}  // namespace
}  // namespace lwt
