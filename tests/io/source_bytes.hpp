#pragma once
// The bytes a record source gives, read as the scan reads them: from the last record to the
// first, then the incomplete tail from the record after the last.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "io/record_source.hpp"

namespace lwt::test {

// Records 1..record_count() and the tail bytes, in file order, as read last to first.
inline std::string source_bytes(RecordSource& source) {
  const std::int64_t count = source.record_count();
  std::vector<std::string> records(static_cast<std::size_t>(count));
  for (std::int64_t n = count; n >= 1; --n) {
    records[static_cast<std::size_t>(n - 1)] = std::string(source.read_record(n));
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * RecordSource::record_length + 64);
  for (const std::string& record : records) bytes += record;
  if (source.tail_bytes() > 0) {
    bytes += std::string(source.read_record(count + 1).substr(0, source.tail_bytes()));
  }
  return bytes;
}

// Equal bytes, or where they part (a log is too long to print whole).
inline ::testing::AssertionResult same_bytes(const std::string& actual,
                                             const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::size_t common = std::min(actual.size(), expected.size());
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(common),
                    expected.begin())
          .first -
      actual.begin());
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size() << " were expected; they part at"
         << " byte " << at << ": \"" << actual.substr(at, 40) << "\" for \""
         << expected.substr(at, 40) << "\"";
}

}  // namespace lwt::test
