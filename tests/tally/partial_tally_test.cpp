// A tally kept of a log, joined with the tally of the records appended to the log since: the
// one scan's tally of the grown log, the connect time bit for bit, whatever was appended at a
// logon pair; and the kept tally's own report is that of the log as it was.

#include "tally/partial_tally.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support/memory_source.hpp"
#include "support/tally_compare.hpp"
#include "tally/download_order.hpp"
#include "tally/parts.hpp"
#include "tally/scan_records.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::StringRecords;

Tally one_scan(const std::string& bytes, const DateRange& dates) {
  Tally tally = test::whole_tally(bytes, dates);
  sort_by_name(tally.downloads);
  return tally;
}

// The records first to last of bytes scanned into a partial tally.
PartialTally scanned(const std::string& bytes, std::int64_t first, std::int64_t last,
                     const DateRange& dates, bool newest, bool keeps_addends) {
  StringRecords source(bytes);
  PartialTally partial;
  start_partial(partial, newest, keeps_addends);
  Trace trace;
  NoProgress none;
  PartialSessions sessions(dates, partial);
  scan_record_range(source, first, last, trace, none, partial.tally, sessions);
  return partial;
}

Tally report_of(PartialTally partial) {
  Tally tally = finished_tally(partial);
  sort_by_name(tally.downloads);
  return tally;
}

void expect_same(const Tally& a, const Tally& b, const std::string& what) {
  test::expect_same_tally(a, b, what);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(a.statistics.session_seconds),
            std::bit_cast<std::uint32_t>(b.statistics.session_seconds))
      << what;
  EXPECT_EQ(a.records, b.records) << what;
  EXPECT_EQ(a.tail_bytes, b.tail_bytes) << what;
  EXPECT_EQ(a.calls.user_calls, b.calls.user_calls) << what;
  EXPECT_EQ(a.calls.sysop_calls, b.calls.sysop_calls) << what;
  EXPECT_EQ(a.calls.callers.size(), b.calls.callers.size()) << what;
  EXPECT_EQ(a.calls.out_of_order, b.calls.out_of_order) << what;
}

TEST(PartialTally, AKeptTallyJoinsTheRecordsAppendedAtALogonPair) {
  // A month repeated past 2^24 seconds of connect time, so that single precision rounds the
  // sum, with control bytes and stray records; grown by the generator's next month and an
  // incomplete record being written.
  tools::GeneratorOptions options;
  options.seed = 1985;
  options.records = 3000;
  options.random_bytes = true;
  std::string month = tools::generate_callers(options).bytes;
  std::string grown;
  for (int k = 0; k < 60; ++k) grown += month;
  options.seed = 1986;
  grown += tools::generate_callers(options).bytes + std::string(17, 'X');
  const Tally whole = one_scan(grown, DateRange{});
  ASSERT_GT(whole.statistics.session_tenths, (std::int64_t{1} << 24) * 10);

  // Places where the grown log can be cut: the appended records begin with a logon pair.
  StringRecords source(grown);
  const std::vector<RecordRange> cuts = choose_parts(source, 6, 1024);
  ASSERT_GE(cuts.size(), 4u);
  for (std::size_t k = 1; k < cuts.size(); ++k) {
    const std::int64_t appended_at = cuts[k].first;
    const std::string before = grown.substr(0, static_cast<std::size_t>(appended_at - 1) * 64);
    const std::string what = "appended at record " + std::to_string(appended_at);

    // The tally kept of the log as it was, and that log's own report from it.
    PartialTally kept = scanned(before, 1, appended_at - 1, DateRange{}, false, true);
    expect_same(report_of(kept), one_scan(before, DateRange{}), what + ", before");

    // The records appended since, scanned on their own, joined onto it.
    PartialTally appended = scanned(grown, appended_at, whole.records, DateRange{}, true, false);
    join_newer(kept, appended);
    expect_same(report_of(kept), whole, what);
  }
}

}  // namespace
}  // namespace lwt
