#include "tally/resume.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "tally/parts.hpp"

namespace lwt {
namespace {

// The version of the encoded resume point; a point of another version does not decode.
constexpr std::uint32_t point_version = 3;
constexpr char point_magic[4] = {'L', 'W', 'T', 'P'};
// Days since 1970-01-01 that a logged date can give lie well within this many either side.
constexpr std::int64_t most_days = 200000;

// Whole numbers little-endian, floats by their bits, texts by their length and bytes.
// A LEB128 number: 7 bits a byte, the low bits first, the high bit set on all but the last.
char* put_varint(char* out, std::uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<char>(value);
  return out;
}

// A float that is a whole number below 2^24 (not -0) as that number, shifted; any other by its
// bits, shifted, with the low bit set.
char* put_addend(char* out, float value) {
  const auto whole = static_cast<std::uint32_t>(value);
  if (value >= 0 && value < float(1 << 24) && static_cast<float>(whole) == value &&
      std::bit_cast<std::uint32_t>(value) != 0x80000000u) {
    return put_varint(out, std::uint64_t{whole} << 1);
  }
  return put_varint(out, std::uint64_t{std::bit_cast<std::uint32_t>(value)} << 1 | 1);
}

class Encoder {
 public:
  void u64(std::uint64_t value) {
    char bytes[8];
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<char>(value >> (8 * k));
    bytes_.append(bytes, sizeof bytes);
  }
  void i64(std::int64_t value) { u64(static_cast<std::uint64_t>(value)); }
  void u32(std::uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes_.push_back(static_cast<char>(value >> (8 * k)));
  }
  void f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
  void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
  // The calls' addends, oldest call first (each call's seconds, then its hours and minutes), so
  // that those of newer calls are appended: most are whole numbers of seconds, written in a byte
  // to three; any other float by its bits. In one loop over a block of their greatest size (five
  // bytes an addend).
  void addends(const std::vector<ConnectAddends>& calls) {
    const std::unique_ptr<char[]> block(new char[10 * calls.size() + 1]);
    char* out = block.get();
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
      out = put_addend(out, call->seconds);
      out = put_addend(out, call->minutes_part);
    }
    bytes_.append(block.get(), static_cast<std::size_t>(out - block.get()));
  }
  void flag(bool value) { bytes_.push_back(value ? '\1' : '\0'); }
  void text(std::string_view value) {
    u64(value.size());
    bytes_.append(value);
  }
  void raw(std::string_view value) { bytes_.append(value); }
  void minute(const std::optional<CalendarMinute>& value) {
    flag(value.has_value());
    if (value) {
      i64(value->day);
      i64(value->minute);
    }
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads what Encoder wrote; any read past the end, or a value out of its range, marks the bytes
// bad, and every later read gives zeros.
class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
  bool good() const { return good_; }
  bool at_end() const { return bytes_.empty(); }
  void fail() { good_ = false; }

  std::uint64_t u64() { return little_endian<std::uint64_t>(); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  std::uint32_t u32() { return little_endian<std::uint32_t>(); }
  float f32() { return std::bit_cast<float>(u32()); }
  bool flag() {
    if (!take(1)) return false;
    if (taken_[0] != '\0' && taken_[0] != '\1') fail();
    return taken_[0] == '\1';
  }
  std::string text() {
    const std::uint64_t length = u64();
    if (length > bytes_.size()) {
      fail();
      return {};
    }
    take(static_cast<std::size_t>(length));
    return std::string(taken_);
  }
  std::string_view raw(std::size_t length) {
    if (!take(length)) return {};
    return taken_;
  }
  // A count of entries of at least min_bytes each: never more than the bytes left could hold.
  std::size_t count(std::size_t min_bytes) {
    const std::uint64_t value = u64();
    if (value > bytes_.size() / std::max<std::size_t>(min_bytes, 1)) {
      fail();
      return 0;
    }
    return static_cast<std::size_t>(value);
  }
  int whole(int low, int high) {
    const std::int64_t value = i64();
    if (value < low || value > high) {
      fail();
      return low;
    }
    return static_cast<int>(value);
  }
  std::optional<CalendarMinute> minute() {
    if (!flag()) return std::nullopt;
    CalendarMinute value;
    value.day = i64();
    value.minute = whole(0, 24 * 60);
    return value;
  }

 private:
  // A whole number of sizeof(Whole) bytes, least significant first; 0 past the end.
  template <class Whole>
  Whole little_endian() {
    if (!take(sizeof(Whole))) return 0;
    Whole value = 0;
    for (std::size_t k = 0; k < sizeof(Whole); ++k) {
      value |= static_cast<Whole>(static_cast<unsigned char>(taken_[k])) << (8 * k);
    }
    return value;
  }

  bool take(std::size_t length) {
    if (!good_ || length > bytes_.size()) {
      good_ = false;
      taken_ = std::string_view();
      return false;
    }
    taken_ = bytes_.substr(0, length);
    bytes_.remove_prefix(length);
    return true;
  }

  std::string_view bytes_;
  std::string_view taken_;
  bool good_ = true;
};

// The number of addends in encoded bytes: the bytes that end one (the high bit clear).
std::uint64_t addend_count(std::string_view bytes) {
  std::uint64_t ends = 0;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    // The bytes' high bits, each made a 1 or 0 in its byte, summed into the top byte.
    const std::uint64_t continued = (word >> 7) & 0x0101010101010101u;
    ends += 8 - ((continued * 0x0101010101010101u) >> 56);
  }
  for (; at < bytes.size(); ++at) ends += (static_cast<unsigned char>(bytes[at]) >> 7) ^ 1u;
  return ends;
}

// The addend that ends just before `end`, read back to its first byte (never before `begin`).
// In the loop that sums (its branches follow the addends' lengths, which repeat).
[[gnu::always_inline]] inline float addend_before(const char* begin, const char*& end) {
  const char* first = end - 1;
  while (first != begin && (static_cast<unsigned char>(first[-1]) & 0x80) != 0 && end - first < 5) {
    --first;
  }
  std::uint64_t value = 0;
  int shift = 0;
  for (const char* at = first; at != end; ++at, shift += 7) {
    value |= std::uint64_t{static_cast<unsigned char>(*at) & 0x7Fu} << shift;
  }
  end = first;
  if ((value & 1) != 0) return std::bit_cast<float>(static_cast<std::uint32_t>(value >> 1));
  return static_cast<float>(static_cast<std::uint32_t>(value >> 1));
}

// The calls of encoded addends (oldest first) summed newest first onto two sums at once, as the
// scan sums them: ((hours x 3600 + minutes x 60) + sum) + seconds. The bytes are whole addends
// (addend_count checked).
void sum_kept_addends(std::string_view bytes, float& first, float& second) {
  const char* const begin = bytes.data();
  const char* end = begin + bytes.size();
  float a = first;
  float b = second;
  while (end - begin >= 2) {
    const float minutes_part = addend_before(begin, end);
    if (end == begin) break;
    const float seconds = addend_before(begin, end);
    a = (minutes_part + a) + seconds;
    b = (minutes_part + b) + seconds;
  }
  first = a;
  second = b;
}

// The counters of CallerStatistics in one order, for both directions.
template <class Statistics, class Visit>
void counters_of(Statistics& s, Visit visit) {
  for (auto* field : {&s.files_downloaded,       &s.downloads_xmodem,  &s.downloads_ascii,
                      &s.download_aborts,        &s.files_uploaded,    &s.uploads_xmodem,
                      &s.uploads_ascii,          &s.upload_aborts,     &s.calls_switched_450,
                      &s.security_limit_changes, &s.operator_pages,    &s.security_violations,
                      &s.users_locked_out,       &s.exits_to_dos,      &s.locked_out_attempts,
                      &s.password_failures,      &s.password_changes,  &s.sysop_sessions,
                      &s.logons_denied,          &s.calls_1200_baud,   &s.calls_300_baud,
                      &s.calls_8_data_bits,      &s.calls_7_data_bits, &s.session_tenths,
                      &s.downloads_unsettled,    &s.uploads_unsettled, &s.lines_without_keyword}) {
    visit(*field);
  }
}

// The four counts of a day's or a caller's calls in one order, for both directions.
template <class Counts, class Visit>
void call_counts_of(Counts& counts, Visit visit) {
  for (auto* field : {&counts.calls, &counts.connect_tenths, &counts.downloads, &counts.uploads}) {
    visit(*field);
  }
}

template <class TallyType, class Visit>
void tally_counters_of(TallyType& t, Visit visit) {
  for (auto* field :
       {&t.kinds.activity_lines, &t.kinds.empty_records, &t.kinds.logon_pairs,
        &t.kinds.logons_on_at, &t.left_out.sessions, &t.left_out.logons_without_date,
        &t.left_out.lines_before_first_logon, &t.calls.user_calls, &t.calls.sysop_calls,
        &t.calls.unreadable_dates, &t.calls.unreadable_times, &t.calls.out_of_order}) {
    visit(*field);
  }
  for (auto& count : t.calls.by_hour) visit(count);
  for (auto& count : t.calls.by_weekday) visit(count);
  for (auto& count : t.calls.durations) visit(count);
}

void encode_counts(Encoder& out, const TextTable<std::int64_t>& table) {
  out.u64(table.size());
  for (const auto& [name, count] : table) {
    out.text(name);
    out.i64(count);
  }
}

void decode_counts(Decoder& in, TextTable<std::int64_t>& table) {
  const std::size_t entries = in.count(16);
  for (std::size_t k = 0; k < entries && in.good(); ++k) {
    std::string name = in.text();
    const std::int64_t count = in.i64();
    // A name stands once in a table.
    if (!table.emplace(name, count).second) in.fail();
  }
}

void encode_tally(Encoder& out, const PartialTally& p, std::uint64_t kept_calls) {
  // The counters go through the same list that decoding fills.
  const Tally& t = p.tally;
  const CallerStatistics& s = t.statistics;
  counters_of(s, [&](const std::int64_t& field) { out.i64(field); });
  out.text(s.first_logon_date);
  out.text(s.first_logon_time);
  out.text(s.last_logon_date);
  out.text(s.last_logon_time);
  out.f32(s.session_seconds);
  out.text(s.protocol_letter);
  out.flag(s.protocol_letter_known);

  const DownloadTable& downloads = t.downloads;
  out.i64(downloads.distinct_files);
  for (int slot = 1; slot <= downloads.distinct_files; ++slot) {
    out.text(downloads.download_names[static_cast<std::size_t>(slot)]);
    out.i64(downloads.download_counts[static_cast<std::size_t>(slot)]);
  }
  out.flag(downloads.download_overflow);
  out.i64(downloads.limit);

  out.flag(t.cut_at_front);
  tally_counters_of(t, [&](const std::int64_t& field) { out.i64(field); });
  out.u64(t.content_hash);
  std::size_t days = 0;
  for (auto day = t.calls.days.begin(); day != t.calls.days.end(); ++day) ++days;
  out.u64(days);
  for (const auto& [day, figures] : t.calls.days) {
    out.i64(day);
    call_counts_of(figures, [&](const std::int64_t& field) { out.i64(field); });
  }
  out.flag(!t.calls.logon_days.empty());
  if (!t.calls.logon_days.empty()) {
    out.i64(t.calls.logon_days.first);
    out.i64(t.calls.logon_days.last);
  }
  encode_counts(out, t.calls.speeds);
  encode_counts(out, t.calls.cities);
  out.u64(t.calls.callers.size());
  for (const auto& [name, figures] : t.calls.callers) {
    out.text(name);
    call_counts_of(figures, [&](const std::int64_t& field) { out.i64(field); });
    out.minute(figures.first_call);
    out.minute(figures.last_call);
  }

  out.flag(p.keeps_addends);
  out.flag(p.whole_durations);
  out.minute(p.first_dated_call);
  out.minute(p.last_dated_call);
  out.u64(kept_calls + p.connect_addends.size());
}

void decode_tally(Decoder& in, PartialTally& p, std::uint64_t& calls) {
  Tally& t = p.tally;
  CallerStatistics& s = t.statistics;
  counters_of(s, [&](std::int64_t& field) { field = in.i64(); });
  s.first_logon_date = in.text();
  s.first_logon_time = in.text();
  s.last_logon_date = in.text();
  s.last_logon_time = in.text();
  s.session_seconds = in.f32();
  s.protocol_letter = in.text();
  if (s.protocol_letter.size() > 1) in.fail();
  s.protocol_letter_known = in.flag();

  DownloadTable& downloads = t.downloads;
  // A name and a count each, never more than the bytes left could hold (the table is made
  // before it is filled).
  const std::size_t files = in.count(16);
  if (!in.good() || files > static_cast<std::size_t>(std::numeric_limits<int>::max() / 2)) {
    in.fail();
    return;
  }
  if (files + 1 > downloads.download_names.size()) {
    downloads.download_names.resize(files + 1);
    downloads.download_counts.resize(files + 1, 0);
  }
  for (std::size_t slot = 1; slot <= files && in.good(); ++slot) {
    downloads.download_names[slot] = in.text();
    downloads.download_counts[slot] = in.i64();
  }
  downloads.distinct_files = static_cast<int>(files);
  downloads.index.indexed_files = -1;  // built again when first needed
  downloads.download_overflow = in.flag();
  downloads.limit = in.whole(no_download_limit, std::numeric_limits<int>::max());

  t.cut_at_front = in.flag();
  tally_counters_of(t, [&](std::int64_t& field) { field = in.i64(); });
  t.content_hash = in.u64();
  const std::size_t days = in.count(40);
  std::int64_t previous_day = std::numeric_limits<std::int64_t>::min();
  for (std::size_t k = 0; k < days && in.good(); ++k) {
    const std::int64_t day = in.i64();
    CallCounts figures;
    call_counts_of(figures, [&](std::int64_t& field) { field = in.i64(); });
    // Days come earliest first, each with calls, within the calendar's reach (two-digit years:
    // a few centuries about 1970), so that the table's block stays the size of the log's span.
    if (day <= previous_day || figures.calls <= 0 || day < -most_days || day > most_days) {
      in.fail();
      return;
    }
    previous_day = day;
    t.calls.days.add(day, figures);
  }
  if (in.flag()) {
    const std::int64_t first = in.i64();
    const std::int64_t last = in.i64();
    if (last < first || first < -most_days || last > most_days) {
      in.fail();
      return;
    }
    t.calls.logon_days = DaySpan{first, last};
  }
  decode_counts(in, t.calls.speeds);
  decode_counts(in, t.calls.cities);
  const std::size_t callers = in.count(42);
  for (std::size_t k = 0; k < callers && in.good(); ++k) {
    std::string name = in.text();
    CallerFigures figures;
    call_counts_of(figures, [&](std::int64_t& field) { field = in.i64(); });
    figures.first_call = in.minute();
    figures.last_call = in.minute();
    if (!t.calls.callers.emplace(name, figures).second) in.fail();
  }

  p.keeps_addends = in.flag();
  p.whole_durations = in.flag();
  p.first_dated_call = in.minute();
  p.last_dated_call = in.minute();
  calls = in.u64();
  // Only a tally that keeps its addends can be joined onto.
  if (!p.keeps_addends) in.fail();
}

}  // namespace

ResumePoint fresh_resume_point() {
  ResumePoint point;
  start_partial(point.below, false, true);
  return point;
}

std::int64_t next_resume_start(RecordSource& source, std::int64_t start) {
  const std::int64_t top = source.record_count();
  if (top <= start) return start;
  // A cut at start or above it: the first half of its pair at start or above.
  return cut_near(source, top, start + 1).value_or(start);
}

ResumedTally join_resumed(ResumePoint from, PartialTally middle, const Trace& middle_trace,
                          PartialTally newest, const Trace& newest_trace, std::int64_t next_start,
                          std::int64_t records, std::size_t tail_bytes, KeptBytes* next_bytes) {
  ResumedTally result;
  // The one scan ends where the scan of the oldest records scanned ends.
  const bool below_holds_records = from.start > 1;
  const bool middle_holds_records = next_start > from.start;
  result.next.trace = below_holds_records    ? std::move(from.trace)
                      : middle_holds_records ? middle_trace
                                             : Trace{};
  result.trace = below_holds_records || middle_holds_records ? result.next.trace : newest_trace;

  result.next.start = next_start;
  result.next.kept_addends = from.kept_addends;
  result.next.kept_calls = from.kept_calls;
  // The kept calls' addends stay where they lie: each join sums onto them (unless its sums are
  // exact), both in one pass over them, after the joins of the rest.
  const bool middle_exact = connect_time_exact(from.below, middle);
  float onto_middle = middle.tally.statistics.session_seconds;
  result.next.below = std::move(from.below);
  join_newer(result.next.below, middle);
  result.next.below.tally.records = records;
  result.next.below.tally.tail_bytes = tail_bytes;
  const bool newest_exact = connect_time_exact(result.next.below, newest);
  float onto_newest = newest.tally.statistics.session_seconds;
  for (const ConnectAddends& call : result.next.below.connect_addends) {
    const float with_earlier_calls = call.minutes_part + onto_newest;
    onto_newest = with_earlier_calls + call.seconds;
  }
  if (!middle_exact || !newest_exact) {
    sum_kept_addends(result.next.kept_addends, onto_middle, onto_newest);
  }
  if (!middle_exact) result.next.below.tally.statistics.session_seconds = onto_middle;
  if (next_bytes != nullptr) {
    next_bytes->tally = encode_resume_point(result.next);
    next_bytes->appended_addends = appended_addends(result.next);
    next_bytes->kept_addends = result.next.kept_addends;
  }

  // The report: the newest records joined onto the rest; the kept tally goes into it.
  PartialTally whole = std::move(result.next.below);
  join_newer(whole, newest);
  if (!newest_exact) whole.tally.statistics.session_seconds = onto_newest;
  whole.tally.records = records;
  whole.tally.tail_bytes = tail_bytes;
  result.tally = finished_tally(whole);
  result.next.below = PartialTally();
  return result;
}

std::string encode_resume_point(const ResumePoint& point) {
  Encoder out;
  // Made once, at about its size: the addends take most of a large log's.
  const Tally& tally = point.below.tally;
  out.reserve(4096 +
              64 * (tally.calls.callers.size() + tally.calls.cities.size() +
                    tally.calls.speeds.size() +
                    static_cast<std::size_t>(tally.downloads.distinct_files)) +
              48 * static_cast<std::size_t>(tally.calls.days.empty()
                                                ? 0
                                                : tally.calls.days.last_day() -
                                                      tally.calls.days.first_day() + 1));
  out.raw(std::string_view(point_magic, sizeof point_magic));
  out.u32(point_version);
  out.i64(point.start);
  out.i64(step_number(point.trace.step));
  out.text(point.trace.current_line);
  encode_tally(out, point.below, point.kept_calls);
  return out.take();
}

std::string appended_addends(const ResumePoint& point) {
  Encoder out;
  out.addends(point.below.connect_addends);
  return out.take();
}

std::optional<ResumePoint> decode_resume_point(std::string_view bytes, std::string_view addends) {
  Decoder in(bytes);
  if (in.raw(sizeof point_magic) != std::string_view(point_magic, sizeof point_magic)) {
    return std::nullopt;
  }
  if (in.u32() != point_version) return std::nullopt;
  ResumePoint point;
  point.start = in.i64();
  if (point.start < 1) return std::nullopt;
  point.trace.step = static_cast<Step>(in.whole(0, 100000));
  point.trace.current_line = in.text();
  if (point.trace.current_line.size() > 2 * RecordSource::record_length) return std::nullopt;
  std::uint64_t calls = 0;
  decode_tally(in, point.below, calls);
  if (!in.good() || !in.at_end()) return std::nullopt;
  // The addends are whole: as many as two a call, the last one ended.
  if (calls > addends.size() / 2 || addend_count(addends) != 2 * calls ||
      (!addends.empty() && (static_cast<unsigned char>(addends.back()) & 0x80) != 0)) {
    return std::nullopt;
  }
  point.kept_addends = addends;
  point.kept_calls = calls;
  return point;
}

}  // namespace lwt
