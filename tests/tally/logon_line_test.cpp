// Logon lines: one call over two records, counted by kind, speed and data format; the period of
// the log from the calls' dates and times; the connect time from the calls' durations.

#include "tally/logon_line.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tally/statistics.hpp"
#include "tests/tally/scan_walk.hpp"

namespace lwt {
namespace {

// A logon pair: the text padded with blanks to position 120, then the duration at 121 to 128.
std::string pair(std::string text, const std::string& duration = "00:00:00") {
  // The resize cuts a text longer than 120 characters as well as padding a short one, so the
  // duration starts at index 120 whatever the text. Its 8 characters then make 128, the two
  // 64-byte records of a pair.
  text.resize(120, ' ');
  return text + duration;
}

// A pair of blanks with the text placed from a position (counted from 1).
std::string pair_with_at(std::size_t position, const std::string& text) {
  // No duration is added here: positions 121 to 128 hold blanks or the tail of the text. With "on
  // at ABCDEFGH, XYZ" at 110 the text ends exactly at 128, and the duration fields hold "FG", ", "
  // and "YZ", which read as 0 seconds.
  std::string p(128, ' ');
  p.replace(position - 1, text.size(), text);
  // A text that runs past the end makes replace lengthen the string, so it is cut back to one
  // pair.
  p.resize(128);
  return p;
}

// One pair and what it leaves in statistics that started fresh, so each counter is expected to be
// 0 or 1 and the seconds are this call's alone.
struct LogonCase {
  const char* what;
  std::string pair;
  float sysop, denied, baud_1200, baud_300, bits_8, bits_7;
  std::string date, time;  // the period values afterwards, both first and last
  float seconds;
};

class ParseLogonPair : public testing::TestWithParam<LogonCase> {};

TEST_P(ParseLogonPair, CountsTheCallAndTakesItsPeriodAndDuration) {
  const LogonCase& c = GetParam();
  // A duration of other than 8 characters would give a pair of the wrong length, so the case stops
  // before parsing it.
  ASSERT_EQ(c.pair.size(), 128u);
  CallerStatistics statistics = test::fresh_statistics();
  parse_logon_pair(c.pair, statistics);
  EXPECT_EQ(statistics.sysop_sessions, c.sysop) << c.what;
  EXPECT_EQ(statistics.logons_denied, c.denied) << c.what;
  EXPECT_EQ(statistics.calls_1200_baud, c.baud_1200) << c.what;
  EXPECT_EQ(statistics.calls_300_baud, c.baud_300) << c.what;
  EXPECT_EQ(statistics.calls_8_data_bits, c.bits_8) << c.what;
  EXPECT_EQ(statistics.calls_7_data_bits, c.bits_7) << c.what;
  EXPECT_EQ(statistics.first_logon_date, c.date) << c.what;
  EXPECT_EQ(statistics.first_logon_time, c.time) << c.what;
  // When the pair gives no period, the two dates differ: the first stays empty, but the last keeps
  // its starting value of one blank.
  const bool taken = c.date != "" || c.time != "";
  EXPECT_EQ(statistics.last_logon_date, taken ? c.date : " ") << c.what;
  EXPECT_EQ(statistics.last_logon_time, c.time) << c.what;
  EXPECT_EQ(statistics.session_seconds, c.seconds) << c.what;
}

// The numbers in a row are sysop, denied, 1200 baud, 300 baud, 8 bits and 7 bits, and the row ends
// with the seconds: 01:30:15 is 3600 + 1800 + 15 = 5415. In the rows with two speeds or two data
// formats the losing keyword stands first in the text, so a parser that took whichever came first
// would fail them. In the row about the join, 48 characters and 11 blanks put "1200 BAUD" at
// positions 60 to 68, across the end of the first record at 64.
const LogonCase logon_cases[] = {
    {"a caller at 1200 baud",
     pair("JOHN SMITH on at 01-02-85, 09:05 AM from FAIRFAX, VA, 1200 BAUD, N,8,1", "01:30:15"), 0,
     0, 1, 0, 1, 0, "01-02-85", "09:05 AM", 5415},
    {"a caller at 300 baud in the afternoon",
     pair("MARY JONES on at 12-31-85,  9:05 PM from BOWIE, MD, 300 BAUD, E,7,1", "00:00:30"), 0, 0,
     0, 1, 0, 1, "12-31-85", " 9:05 PM", 30},
    {"a remote sysop: no speed, no data format",
     pair("SYSOP on at 01-02-85, 10:00 PM from REMOTE, 1200 BAUD, NO PARITY, 8 DATA BITS, 1 STOP "
          "BIT",
          "00:10:00"),
     1, 0, 0, 0, 0, 0, "01-02-85", "10:00 PM", 600},
    {"a denied logon: nothing else, not even its duration",
     pair("JOE LEE on at 01-02-85, 10:00 PM***** LOGON DENIED *****, 300 BAUD, EVEN PARITY, 7 DATA "
          "BITS, 1 STOP BIT.",
          "00:05:00"),
     0, 1, 0, 0, 0, 0, "", "", 0},
    {"SYSOP on before LOGON DENIED",
     pair("SYSOP on at 01-02-85, 10:00 PM LOGON DENIED", "00:00:07"), 1, 0, 0, 0, 0, 0, "01-02-85",
     "10:00 PM", 7},
    {"7 DATA BITS before N,8,1",
     pair("AL LEE on at 01-02-85, 10:00 PM N,8,1 7 DATA BITS 1200 BAUD"), 0, 0, 1, 0, 0, 1,
     "01-02-85", "10:00 PM", 0},
    {"8 DATA BITS before E,7,1", pair("AL LEE on at 01-02-85, 10:00 PM E,7,1 8 DATA BITS"), 0, 0, 0,
     0, 1, 0, "01-02-85", "10:00 PM", 0},
    {"N,8,1 before E,7,1", pair("AL LEE on at 01-02-85, 10:00 PM E,7,1 N,8,1"), 0, 0, 0, 0, 1, 0,
     "01-02-85", "10:00 PM", 0},
    {"1200 BAUD before 300 BAUD", pair("AL LEE on at 01-02-85, 10:00 PM 300 BAUD 1200 BAUD"), 0, 0,
     1, 0, 0, 0, "01-02-85", "10:00 PM", 0},
    {"another speed counts none, the rest still counts",
     pair("AL LEE on at 01-02-85, 10:00 PM from DALLAS, TX, 2400 BAUD, N,8,1", "00:01:00"), 0, 0, 0,
     0, 1, 0, "01-02-85", "10:00 PM", 60},
    {"keywords across the join of the two records",
     pair(std::string("AL LEE on at 01-02-85, 10:00 PM from DALLAS, TX,").append(11, ' ') +
              "1200 BAUD",
          "00:00:09"),
     0, 0, 1, 0, 0, 0, "01-02-85", "10:00 PM", 9},
    {"\"on at\" across the join", pair_with_at(62, "on at 01-02-85, 10:00 PM"), 0, 0, 0, 0, 0, 0,
     "01-02-85", "10:00 PM", 0},
    {"no \"on at\": no period, the duration still counts",
     pair("JOHN SMITH logged on 01-02-85, 1200 BAUD", "00:02:00"), 0, 0, 1, 0, 0, 0, "", "", 120},
    {"\"on at\" at position 110: the time cut to 3 characters",
     pair_with_at(110, "on at ABCDEFGH, XYZ"), 0, 0, 0, 0, 0, 0, "ABCDEFGH", "XYZ", 0},
    {"\"on at\" at position 120: a date of 3 characters, no time", pair_with_at(120, "on at-ABC"),
     0, 0, 0, 0, 0, 0, "ABC", "", 0},
};

INSTANTIATE_TEST_SUITE_P(Pairs, ParseLogonPair, testing::ValuesIn(logon_cases));

// The duration fields are read as decimal numbers: blanks skipped, a leading sign, a decimal
// point, reading stops at the first other character.
struct DurationCase {
  // Each field must be exactly two characters, since the test joins them with colons into the 8
  // characters of the duration.
  std::string hours, minutes, seconds;
  // Hours times 3600 plus minutes times 60 plus seconds, which a signed field can make negative.
  float adds;
};

class CallDuration : public testing::TestWithParam<DurationCase> {};

TEST_P(CallDuration, ReadsEachFieldAsADecimalNumber) {
  const DurationCase& c = GetParam();
  CallerStatistics statistics = test::fresh_statistics();
  // The text has to be that of a call that is not denied, because a denied logon adds no duration.
  parse_logon_pair(
      pair("AL LEE on at 01-02-85, 10:00 PM", c.hours + ":" + c.minutes + ":" + c.seconds),
      statistics);
  EXPECT_EQ(statistics.session_seconds, c.adds) << c.hours << ':' << c.minutes << ':' << c.seconds;
}

// A field without a readable number counts 0 and leaves the other two standing: "1A", "02", "0x"
// give 3600 + 120 + 0 = 3720. A fraction is kept, so ".5" hours are 1800 seconds. Minutes and
// seconds above 59 are taken as they are: 99 in all three fields gives 356400 + 5940 + 99 =
// 362439.
const DurationCase duration_cases[] = {
    {"01", "30", "15", 5415},  {"00", "00", "00", 0},     {"  ", "  ", "  ", 0},
    {"AB", "CD", "EF", 0},     {" 1", " 2", " 3", 3723},  {"1 ", "2 ", "3 ", 3723},
    {"-1", "00", "00", -3600}, {"+1", "00", "00", 3600},  {".5", "00", "00", 1800},
    {"1.", "5.", "3.", 3903},  {"1-", "00", "00", 3600},  {"--", "00", "00", 0},
    {"- ", "00", "05", 5},     {"1A", "02", "0x", 3720},  {"99", "99", "99", 362439},
    {". ", "..", "  ", 0},     {"5.", "  ", " .", 18000}, {"-.", "0-", "+5", 5},
};

INSTANTIATE_TEST_SUITE_P(Fields, CallDuration, testing::ValuesIn(duration_cases));

// Next to the digits: ':' (0x3A), '?' (0x3F) and '/' (0x2F) end a field's number.
const DurationCase next_to_digit_cases[] = {
    {"1:", "30", "15", 5415},
    {"0/", "59", "59", 3599},
    {"09", "5:", "0?", 32700},
};

// A second instantiation of the same suite needs a prefix of its own. Its rows read "5:" as 5 and
// "0?" as 0, so 9 hours and 5 minutes give 32400 + 300 = 32700.
INSTANTIATE_TEST_SUITE_P(NextToDigits, CallDuration, testing::ValuesIn(next_to_digit_cases));

TEST(CallDuration, TheSeparatorsAreNotRead) {
  CallerStatistics statistics = test::fresh_statistics();
  // The literal is split after \xff because a hex escape takes every hex digit that follows, and
  // would swallow the 15 of the seconds.
  const LogonFacts facts = parse_logon_pair(pair("AL LEE on at 01-02-85, 10:00 PM",
                                                 "01x30\xff"
                                                 "15"),
                                            statistics);
  EXPECT_EQ(statistics.session_seconds, 5415);
  EXPECT_EQ(facts.duration_tenths, 54150);
  // The hours and minutes together, in seconds: 3600 + 1800. They are kept apart from the seconds
  // because the two parts are added to the total one after the other.
  EXPECT_EQ(facts.minutes_part, 5400);
  EXPECT_EQ(facts.seconds_part, 15);
}

TEST(CallDuration, SecondsAreAddedAfterTheEarlierCalls) {
  // In single precision the order shows: 2^26 + 60 rounds to 2^26 + 64 (a tie, to even), then
  // + 5 gives 2^26 + 72. Adding the call's 65 seconds at once would give 2^26 + 64.
  CallerStatistics statistics = test::fresh_statistics();
  // This is 2^26, from where neighbouring floats are 8 apart, so small addends round visibly.
  statistics.session_seconds = 67108864.0f;
  parse_logon_pair(pair("AL LEE on at 01-02-85, 10:00 PM", "00:01:05"), statistics);
  EXPECT_EQ(statistics.session_seconds, 67108936.0f);
}

TEST(LogonPeriod, TheMostRecentCallIsLastAndTheOldestIsFirst) {
  // The scan meets C (the most recent) first, A (the oldest) last.
  CallerStatistics statistics = test::fresh_statistics();
  // The duration total is 600 + 1200 + 1800 + 1 = 3601: the denied minute is left out, while the
  // pair without a date still adds its second. The sysop's 1200 baud and the denied caller's 300
  // baud are not counted either, which leaves one call at each speed.
  const std::vector<std::string> in_scan_order = {
      pair("CAROL KING on at 03-04-85, 11:15 PM from LAUREL, MD, 1200 BAUD, N,8,1", "00:10:00"),
      pair("DENIED DAN on at 03-03-85, 10:00 AM***** LOGON DENIED *****, 300 BAUD", "00:01:00"),
      pair("SYSOP on at 03-02-85, 08:30 AM from REMOTE, 1200 BAUD", "00:20:00"),
      pair("ARTHUR HILL on at 03-01-85,  7:45 PM from VIENNA, VA, 300 BAUD, E,7,1", "00:30:00"),
      pair("NO DATE HERE", "00:00:01"),
  };
  // All pairs go into the same statistics, and the order matters: the first pair with a period
  // sets the last logon, while each later one overwrites the first logon.
  for (const std::string& p : in_scan_order) parse_logon_pair(p, statistics);
  EXPECT_EQ(statistics.last_logon_date, "03-04-85");
  EXPECT_EQ(statistics.last_logon_time, "11:15 PM");
  EXPECT_EQ(statistics.first_logon_date, "03-01-85");
  EXPECT_EQ(statistics.first_logon_time, " 7:45 PM");
  EXPECT_EQ(statistics.session_seconds, 3601);
  EXPECT_EQ(statistics.logons_denied, 1);
  EXPECT_EQ(statistics.sysop_sessions, 1);
  EXPECT_EQ(statistics.calls_1200_baud, 1);
  EXPECT_EQ(statistics.calls_300_baud, 1);
}

TEST(LogonPeriod, WithoutAnyCallTheStartingValuesStay) {
  CallerStatistics statistics = test::fresh_statistics();
  // This pair does hold "on at" with a date, so it shows that a denied logon is kept out of the
  // period; the next pair has no "on at" at all.
  parse_logon_pair(pair("JOE LEE on at 01-02-85, 10:00 PM***** LOGON DENIED *****"), statistics);
  parse_logon_pair(pair("garbage without the two words"), statistics);
  EXPECT_EQ(statistics.last_logon_date, " ");
  EXPECT_EQ(statistics.last_logon_time, "");
  EXPECT_EQ(statistics.first_logon_date, "");
  EXPECT_EQ(statistics.first_logon_time, "");
}

// Pairs made of the keywords, pieces of them and random bytes: the kind, the counters, where
// "on at" stands and the period are what a plain search for each keyword gives, on whichever
// search path the run takes.
TEST(ParseLogonPair, RandomPairsCountAsAPlainSearchSays) {
  // Beside the whole keywords stand pieces one or more characters short, as near misses that must
  // not count unless the characters next to them happen to complete the keyword.
  constexpr std::array<std::string_view, 22> pieces = {
      "SYSOP on",    "SYSOP o",    "YSOP on",    "LOGON DENIED", "LOGON DENIE", "OGON DENIED",
      "1200 BAUD",   "200 BAUD",   "1200 BAU",   "300 BAUD",     "00 BAUD",     "8 DATA BITS",
      "7 DATA BITS", "8 DATA BIT", " DATA BITS", "N,8,1",        "E,7,1",       "N,8,",
      ",7,1",        "on at",      "on a",       "n at"};
  // A fixed start gives the same pairs on every run, so a failure can be repeated.
  std::uint64_t state = 1985;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The upper 31 bits are used because the low bits of such a generator repeat after a few
    // steps: taken modulo 4, they would cycle with a period of at most 4.
    return static_cast<unsigned>(state >> 33);
  };
  int kinds[3] = {0, 0, 0};
  for (int round = 0; round < 20000; ++round) {
    std::string p;
    while (p.size() < 128) {
      // A quarter of the picks add a piece, a quarter any byte value, zero included, and half a
      // character from a short set that can complete some pieces, as "D" does "LOGON DENIE".
      const unsigned pick = next() % 4;
      if (pick == 0) {
        p.append(pieces[next() % pieces.size()]);
      } else if (pick == 1) {
        p += static_cast<char>(next() % 256);
      } else {
        p += "AB ,0DNO"[next() % 8];
      }
    }
    // The last piece may overshoot 128, and the cut can leave a keyword broken at the very end of
    // the pair.
    p.resize(128);
    const auto holds = [&p](std::string_view keyword) {
      return p.find(keyword) != std::string::npos;
    };
    CallerStatistics statistics = test::fresh_statistics();
    const LogonFacts facts = parse_logon_pair(p, statistics);
    const std::size_t on_at = p.find("on at");
    EXPECT_EQ(facts.on_at, on_at == std::string::npos ? LogonFacts::no_on_at : on_at) << p;
    // The order of these three is the rule for the kind: "SYSOP on" wins over "LOGON DENIED", and
    // a pair with neither is a user's.
    const bool sysop = holds("SYSOP on");
    const bool denied = !sysop && holds("LOGON DENIED");
    const bool user = !sysop && !denied;
    EXPECT_EQ(facts.kind, sysop    ? LogonKind::sysop
                          : denied ? LogonKind::denied
                                   : LogonKind::user)
        << p;
    EXPECT_EQ(statistics.sysop_sessions, sysop ? 1 : 0) << p;
    EXPECT_EQ(statistics.logons_denied, denied ? 1 : 0) << p;
    const bool fast = user && holds("1200 BAUD");
    EXPECT_EQ(statistics.calls_1200_baud, fast ? 1 : 0) << p;
    EXPECT_EQ(statistics.calls_300_baud, user && !fast && holds("300 BAUD") ? 1 : 0) << p;
    const bool bits_8 = holds("8 DATA BITS");
    const bool bits_7 = holds("7 DATA BITS");
    // The precedence is 8 DATA BITS, 7 DATA BITS, N,8,1, then E,7,1, so at most one of eight and
    // seven is true. A pair with both "N,8,1" and "7 DATA BITS" counts as 7 bits.
    const bool eight = bits_8 || (!bits_7 && holds("N,8,1"));
    const bool seven = !bits_8 && (bits_7 || (!holds("N,8,1") && holds("E,7,1")));
    EXPECT_EQ(statistics.calls_8_data_bits, user && eight ? 1 : 0) << p;
    EXPECT_EQ(statistics.calls_7_data_bits, user && seven ? 1 : 0) << p;
    const bool period = !denied && on_at != std::string::npos;
    // The guard is needed because substr throws when it starts beyond the end. The date begins 6
    // after "on at" and the time 16 after: found at index 109, the time starts at 125 and has 3
    // characters left; found at 119, it would start at 135 and is empty.
    const auto cut = [&p](std::size_t at) {
      return at >= p.size() ? std::string() : p.substr(at, 8);
    };
    EXPECT_EQ(statistics.first_logon_date, period ? cut(on_at + 6) : "") << p;
    EXPECT_EQ(statistics.first_logon_time, period ? cut(on_at + 16) : "") << p;
    EXPECT_EQ(statistics.last_logon_date, period ? cut(on_at + 6) : " ") << p;
    EXPECT_EQ(statistics.last_logon_time, period ? cut(on_at + 16) : "") << p;
    // Stops at the first bad pair, as the expectations alone would go on to report every later
    // round.
    if (testing::Test::HasFailure()) return;
    // The kind's numeric value is the index, so the three kinds must be numbered 0 to 2.
    ++kinds[static_cast<int>(facts.kind)];
  }
  // Every kind is met often, and so are the counters they decide.
  EXPECT_GT(kinds[0], 2000);
  // A change to the pieces, the mix of picks or the starting state can make a kind rare, and these
  // bounds then fail instead of letting its checks go nearly unused.
  EXPECT_GT(kinds[1], 2000);
  EXPECT_GT(kinds[2], 2000);
}

}  // namespace
}  // namespace lwt
