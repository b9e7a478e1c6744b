#pragma once
// Lines of small CALLERS logs made by hand for the tests: activity lines of one record and
// logon lines of two.

#include <cstddef>
#include <string>

namespace lwt::test {

inline std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// An activity line: three blanks, then the text, in one record.
inline std::string activity(const std::string& text) {
  return padded("   " + text, 64);
}

// A caller's logon line, its two records.
inline std::string call(const std::string& caller, const std::string& date, const std::string& time,
                        const std::string& duration = "00:10:00") {
  return padded(caller + " on at " + date + ", " + time +
                    " from FAIRFAX, VA, 1200 BAUD, N,8,1 and the rest of the line",
                120) +
         duration;
}

}  // namespace lwt::test
