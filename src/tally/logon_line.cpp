#include "tally/logon_line.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "tally/keyword_search.hpp"

namespace lwt {
namespace {

enum LogonKeyword : std::size_t {
  sysop_on,
  logon_denied,
  baud_1200,
  baud_300,
  data_bits_8,
  data_bits_7,
  format_n81,
  format_e71,
  on_at,
  keyword_count
};

constexpr KeywordList<keyword_count> logon_keywords(
    {
        "SYSOP on",
        "LOGON DENIED",
        "1200 BAUD",
        "300 BAUD",
        "8 DATA BITS",
        "7 DATA BITS",
        "N,8,1",
        "E,7,1",
        "on at",
    },
    // The anchors: three bytes of each keyword that no other keyword's anchor has, but for the
    // two speeds ("0 B") and the two data bits ("A B"), each pair told apart by the bytes
    // around. Seven anchors take seven buckets, one each: no position is a candidate of a
    // bucket whose anchor it does not hold.
    {4, 4, 3, 2, 5, 5, 1, 1, 0});

using LogonSearch = KeywordSearch<logon_keywords>;

constexpr std::size_t date_offset = 6;   // from the start of "on at"
constexpr std::size_t time_offset = 16;  // from the start of "on at"
constexpr std::size_t period_text_length = 8;
constexpr std::size_t hours_at = 120;    // positions 121 to 122
constexpr std::size_t minutes_at = 123;  // positions 124 to 125
constexpr std::size_t seconds_at = 126;  // positions 127 to 128
constexpr std::size_t duration_field_length = 2;

// The characters from a position: cut at the end of the pair, empty when they would begin past it.
std::string_view field(std::string_view pair, std::size_t at, std::size_t length) {
  if (at >= pair.size()) return {};
  return pair.substr(at, length);
}

// A field of the duration read as a decimal number the way the board's own reader takes one:
// blanks are skipped, a sign may lead, one decimal point may stand, and reading stops at the
// first other character; a field without digits is 0. Held exactly in tenths: a field has two
// characters, so at most one digit stands after the point.
std::int64_t decimal_tenths(std::string_view text) {
  bool negative = false;
  bool sign_allowed = true;
  bool point_seen = false;
  std::int64_t whole = 0;
  std::int64_t tenth = 0;
  bool tenth_seen = false;
  for (const char c : text) {
    if (c == ' ') continue;
    if (sign_allowed && (c == '-' || c == '+')) {
      negative = c == '-';
      sign_allowed = false;
      continue;
    }
    if (c == '.' && !point_seen) {
      point_seen = true;
      sign_allowed = false;
      continue;
    }
    if (c < '0' || c > '9') break;
    sign_allowed = false;
    if (!point_seen) {
      whole = whole * 10 + (c - '0');
    } else if (!tenth_seen) {
      tenth = c - '0';
      tenth_seen = true;
    }
  }
  const std::int64_t value = whole * 10 + tenth;
  return negative ? -value : value;
}

// The same as the board holds it, in single precision: the nearest value to the decimal (the
// quotient of two whole numbers held exactly is rounded once).
float decimal_value(std::string_view text) {
  return static_cast<float>(decimal_tenths(text)) / 10.0f;
}

// At most one speed counts, "1200 BAUD" before "300 BAUD"; of the data formats the first of
// "8 DATA BITS", "7 DATA BITS", "N,8,1", "E,7,1" that the pair holds decides. (Added as 0 or 1,
// so that the mix of calls costs no mispredicted branches.)
void count_speed_and_format(unsigned keywords, CallerStatistics& statistics) {
  const auto holds = [keywords](LogonKeyword k) { return (keywords >> k & 1) != 0; };
  const bool fast = holds(baud_1200);
  const bool slow = !fast && holds(baud_300);
  const bool bits_8 = holds(data_bits_8);
  const bool bits_7 = holds(data_bits_7);
  const bool n81 = holds(format_n81);
  const bool e71 = holds(format_e71);
  const bool eight = bits_8 || (!bits_7 && n81);
  const bool seven = !bits_8 && (bits_7 || (!n81 && e71));
  statistics.calls_1200_baud += fast ? 1 : 0;
  statistics.calls_300_baud += slow ? 1 : 0;
  statistics.calls_8_data_bits += eight ? 1 : 0;
  statistics.calls_7_data_bits += seven ? 1 : 0;
}

// A date or time overwrites the one kept before it in place: both are 8 characters.
void set_text(std::string& text, std::string_view value) {
  if (value.size() == period_text_length && text.size() == period_text_length) {
    std::memcpy(text.data(), value.data(), period_text_length);
  } else {
    text.assign(value);
  }
}

// The backward scan meets the most recent call first: it sets the last values once, and every
// call after it overwrites the first values, so that they end with the oldest call.
void take_period(std::string_view pair, std::size_t on_at_position, CallerStatistics& statistics) {
  std::string& date = statistics.first_logon_date;
  std::string& time = statistics.first_logon_time;
  const std::size_t date_at = on_at_position + date_offset;
  const std::size_t time_at = on_at_position + time_offset;
  if (time_at + period_text_length <= pair.size() && date.size() == period_text_length &&
      time.size() == period_text_length) {
    // The usual case: both whole in the pair, over the 8 characters of the call before.
    std::memcpy(date.data(), pair.data() + date_at, period_text_length);
    std::memcpy(time.data(), pair.data() + time_at, period_text_length);
  } else {
    set_text(date, field(pair, date_at, period_text_length));
    set_text(time, field(pair, time_at, period_text_length));
  }
  if (!has_logon(statistics)) {
    statistics.last_logon_date = statistics.first_logon_date;
    statistics.last_logon_time = statistics.first_logon_time;
  }
}

// The usual "hh:mm:ss", six digits at their places, read as one word: the hours x 3600 + the
// minutes x 60, and the seconds. False for any other duration.
bool read_usual_duration(std::string_view pair, std::uint32_t& minutes_part,
                         std::uint32_t& seconds) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (pair.size() < hours_at + 8) return false;
  std::uint64_t word = 0;
  std::memcpy(&word, pair.data() + hours_at, sizeof word);
  // Bytes 0, 1, 3, 4, 6 and 7 (from the lowest) are the digits; 2 and 5 the separators.
  constexpr std::uint64_t digit_bytes = 0xFFFF00FFFF00FFFFu;
  constexpr std::uint64_t zeros = 0x3030003030003030u;
  constexpr std::uint64_t high_halves = 0xF0F000F0F000F0F0u;
  constexpr std::uint64_t sixes = 0x0606000606000606u;
  const std::uint64_t digits = word & digit_bytes;
  // A digit is 0x30 to 0x39: its high half 3, and still 3 with 6 added (no byte carries).
  if ((digits & high_halves) != zeros || ((digits + sixes) & high_halves) != zeros) return false;
  const std::uint64_t values = digits - zeros;
  // Each pair of digits, tens x 10 + units, in the byte of its tens (at most 99: no carry).
  const std::uint64_t pairs = values * 10 + (values >> 8);
  const auto hours = static_cast<std::uint32_t>(pairs & 0xFF);
  const auto minutes = static_cast<std::uint32_t>(pairs >> 24 & 0xFF);
  seconds = static_cast<std::uint32_t>(pairs >> 48 & 0xFF);
  minutes_part = hours * 3600 + minutes * 60;
  return true;
}

// The three fields of the duration, read as decimal numbers.
void read_duration(std::string_view pair, float& hours, float& minutes, float& seconds) {
  hours = decimal_value(field(pair, hours_at, duration_field_length));
  minutes = decimal_value(field(pair, minutes_at, duration_field_length));
  seconds = decimal_value(field(pair, seconds_at, duration_field_length));
}

// The call's duration in tenths of a second, exactly as the fields give it.
std::int64_t duration_tenths(std::string_view pair, float hours, float minutes, float seconds) {
  if (hours == static_cast<float>(static_cast<int>(hours)) &&
      minutes == static_cast<float>(static_cast<int>(minutes)) &&
      seconds == static_cast<float>(static_cast<int>(seconds))) {
    // Whole fields (the usual case) are held exactly in single precision already.
    return (static_cast<std::int64_t>(hours) * 3600 + static_cast<std::int64_t>(minutes) * 60 +
            static_cast<std::int64_t>(seconds)) *
           10;
  }
  return decimal_tenths(field(pair, hours_at, duration_field_length)) * 3600 +
         decimal_tenths(field(pair, minutes_at, duration_field_length)) * 60 +
         decimal_tenths(field(pair, seconds_at, duration_field_length));
}

void add_duration(std::string_view pair, CallerStatistics& statistics, LogonFacts& facts) {
  float call_minutes_part = 0;
  float seconds = 0;
  std::int64_t tenths = 0;
  std::uint32_t whole_minutes_part = 0;
  std::uint32_t whole_seconds = 0;
  if (read_usual_duration(pair, whole_minutes_part, whole_seconds)) {
    // Whole numbers below 2^24: the same in single precision as hours x 3600 + minutes x 60.
    call_minutes_part = static_cast<float>(whole_minutes_part);
    seconds = static_cast<float>(whole_seconds);
    tenths = static_cast<std::int64_t>(whole_minutes_part + whole_seconds) * 10;
  } else {
    float hours = 0;
    float minutes = 0;
    read_duration(pair, hours, minutes, seconds);
    call_minutes_part = hours * 3600.0f + minutes * 60.0f;
    tenths = duration_tenths(pair, hours, minutes, seconds);
  }
  // Single precision, summed in this order.
  const float with_earlier_calls = call_minutes_part + statistics.session_seconds;
  statistics.session_seconds = with_earlier_calls + seconds;
  statistics.session_tenths += tenths;
  facts.duration_tenths = tenths;
  facts.minutes_part = call_minutes_part;
  facts.seconds_part = seconds;
}

}  // namespace

LogonFacts parse_logon_pair(std::string_view pair, CallerStatistics& statistics) {
  const auto found = LogonSearch::presence<on_at>(pair);
  constexpr auto absent = LogonSearch::no_position;
  LogonFacts facts;
  facts.on_at = found.first != absent ? found.first : LogonFacts::no_on_at;

  if ((found.keywords >> sysop_on & 1) != 0) {
    // A remote sysop session is counted as such, not by speed or data format.
    statistics.sysop_sessions += 1;
    facts.kind = LogonKind::sysop;
  } else if ((found.keywords >> logon_denied & 1) != 0) {
    // A denied logon was no call: no period, no connect time.
    statistics.logons_denied += 1;
    facts.kind = LogonKind::denied;
    return facts;
  } else {
    count_speed_and_format(found.keywords, statistics);
  }

  if (found.first != absent) take_period(pair, found.first, statistics);
  add_duration(pair, statistics, facts);
  return facts;
}

}  // namespace lwt
