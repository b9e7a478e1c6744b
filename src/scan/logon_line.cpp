#include "scan/logon_line.hpp"

#include <array>
#include <string_view>

#include "scan/keyword_search.hpp"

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

constexpr KeywordSet<keyword_count> logon_keywords({
    "SYSOP on",
    "LOGON DENIED",
    "1200 BAUD",
    "300 BAUD",
    "8 DATA BITS",
    "7 DATA BITS",
    "N,8,1",
    "E,7,1",
    "on at",
});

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
// first other character. A field without digits is 0.
float decimal_value(std::string_view text) {
  bool negative = false;
  bool sign_allowed = true;
  bool point_seen = false;
  bool digit_seen = false;
  double value = 0;
  double scale = 1;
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
    digit_seen = true;
    if (point_seen) {
      scale /= 10;
      value += (c - '0') * scale;
    } else {
      value = value * 10 + (c - '0');
    }
  }
  if (!digit_seen) return 0.0f;
  return static_cast<float>(negative ? -value : value);
}

void count_speed_and_format(const std::array<std::size_t, keyword_count>& at,
                            CallerStatistics& statistics) {
  constexpr auto absent = KeywordSet<keyword_count>::no_position;
  if (at[baud_1200] != absent) {
    statistics.calls_1200_baud += 1;
  } else if (at[baud_300] != absent) {
    statistics.calls_300_baud += 1;
  }

  if (at[data_bits_8] != absent) {
    statistics.calls_8_data_bits += 1;
  } else if (at[data_bits_7] != absent) {
    statistics.calls_7_data_bits += 1;
  } else if (at[format_n81] != absent) {
    statistics.calls_8_data_bits += 1;
  } else if (at[format_e71] != absent) {
    statistics.calls_7_data_bits += 1;
  }
}

// The backward scan meets the most recent call first: it sets the last values once, and every
// call after it overwrites the first values, so that they end with the oldest call.
void take_period(std::string_view pair, std::size_t on_at_position, CallerStatistics& statistics) {
  statistics.first_logon_date.assign(field(pair, on_at_position + date_offset, period_text_length));
  statistics.first_logon_time.assign(field(pair, on_at_position + time_offset, period_text_length));
  if (statistics.last_logon_date == " ") {
    statistics.last_logon_date = statistics.first_logon_date;
    statistics.last_logon_time = statistics.first_logon_time;
  }
}

void add_duration(std::string_view pair, CallerStatistics& statistics) {
  const float hours = decimal_value(field(pair, hours_at, duration_field_length));
  const float minutes = decimal_value(field(pair, minutes_at, duration_field_length));
  const float seconds = decimal_value(field(pair, seconds_at, duration_field_length));
  // Single precision, summed in this order.
  const float call_minutes_part = hours * 3600.0f + minutes * 60.0f;
  const float with_earlier_calls = call_minutes_part + statistics.session_seconds;
  statistics.session_seconds = with_earlier_calls + seconds;
}

}  // namespace

void parse_logon_pair(std::string_view pair, CallerStatistics& statistics) {
  const auto at = logon_keywords.first_positions(pair);
  constexpr auto absent = KeywordSet<keyword_count>::no_position;

  if (at[sysop_on] != absent) {
    // A remote sysop session is counted as such, not by speed or data format.
    statistics.sysop_sessions += 1;
  } else if (at[logon_denied] != absent) {
    // A denied logon was no call: no period, no connect time.
    statistics.logons_denied += 1;
    return;
  } else {
    count_speed_and_format(at, statistics);
  }

  if (at[on_at] != absent) take_period(pair, at[on_at], statistics);
  add_duration(pair, statistics);
}

}  // namespace lwt
