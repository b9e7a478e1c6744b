#include "tally/sessions.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif
#include <string>
#include <utility>
#include <vector>

#include "tally/simd_path.hpp"

namespace lwt {

namespace {

constexpr std::size_t date_offset = 6;   // from the start of "on at"
constexpr std::size_t time_offset = 16;  // from the start of "on at"
constexpr std::size_t period_length = 8;
constexpr std::size_t duration_field = 120;  // positions 121 to 128 hold the call's duration

std::string_view field(std::string_view pair, std::size_t at, std::size_t length) {
  if (at >= pair.size()) return {};
  return std::string_view(pair.data() + at, std::min(length, pair.size() - at));
}

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A city ends where the speed begins, after its comma: without its blanks in front, and its
// blanks and commas at the end.
std::string_view city_text(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == ',')) --end;
  return std::string_view(text.data() + begin, end - begin);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Where the digits that end text before `end` begin: eight bytes at a time, each read as one
// word where they are the text's, byte by byte near its start.
inline std::size_t digits_before(std::string_view text, std::size_t end) {
  if constexpr (std::endian::native == std::endian::little) {
    // The top bit of each byte that is no digit, exact for every byte: no carry crosses from
    // one byte into the next.
    constexpr std::uint64_t each_byte = 0x0101010101010101u;
    constexpr std::uint64_t top_bits = 0x8080808080808080u;
    while (end >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + end - 8, sizeof word);
      const std::uint64_t x = word ^ (each_byte * '0');
      const std::uint64_t non_digits = (((x & ~top_bits) + each_byte * 0x76) | x) & top_bits;
      if (non_digits != 0) return end - static_cast<std::size_t>(__builtin_clzll(non_digits)) / 8;
      end -= 8;
    }
  }
  while (end > 0 && is_digit(text[end - 1])) --end;
  return end;
}

// Where " from " and the speed's " BAUD" stand in a logon line: the first " from " after a
// position, and the first "BAUD" after it that has a blank and a digit before it (a " BAUD"
// without a number, as in a city's name, is not the speed). One pass over the line looks for
// the two letters 'f' and 'B' sixteen bytes at a time, and looks closer only where they stand.
struct Landmarks {
  std::size_t from = std::string_view::npos;  // of "from "
  std::size_t baud = std::string_view::npos;  // of "BAUD"
};

// Whether the four bytes at `at` are `word`, compared as one load.
bool four_bytes_at(std::string_view text, std::size_t at, const char (&word)[5]) {
  if (at + 4 > text.size()) return false;
  std::uint32_t bytes;
  std::uint32_t wanted;
  std::memcpy(&bytes, text.data() + at, 4);
  std::memcpy(&wanted, word, 4);
  return bytes == wanted;
}

// Whether a position decides a landmark not found before; whether both are found.
inline bool look_at(std::string_view text, std::size_t at, Landmarks& found) {
  if (text[at] == 'f') {
    if (found.from == std::string_view::npos && text[at - 1] == ' ' &&
        four_bytes_at(text, at, "from") && at + 4 < text.size() && text[at + 4] == ' ') {
      found.from = at;
    }
  } else if (found.baud == std::string_view::npos && at >= 2 && text[at - 1] == ' ' &&
             is_digit(text[at - 2]) && four_bytes_at(text, at, "BAUD")) {
    found.baud = at;
  }
  return found.from != std::string_view::npos && found.baud != std::string_view::npos;
}

// The positions from `at` on one at a time.
inline Landmarks landmarks_from(std::string_view text, std::size_t at, Landmarks found) {
  for (; at < text.size(); ++at) {
    if ((text[at] == 'f' || text[at] == 'B') && look_at(text, at, found)) return found;
  }
  return found;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LWT_LANDMARKS_AVX2 1
// Thirty-two positions at a time, only those of an 'f' or a 'B' after a blank looked at.
__attribute__((target("avx2"))) Landmarks landmarks_avx2(std::string_view text, std::size_t at) {
  Landmarks found;
  const __m256i f = _mm256_set1_epi8('f');
  const __m256i b = _mm256_set1_epi8('B');
  const __m256i blank = _mm256_set1_epi8(' ');
  for (; at + 32 <= text.size(); at += 32) {
    const char* block = text.data() + at;
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block - 1));
    auto candidates = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(here, f), _mm256_cmpeq_epi8(here, b)),
                         _mm256_cmpeq_epi8(before, blank))));
    while (candidates != 0) {
      if (look_at(text, at + static_cast<std::size_t>(__builtin_ctz(candidates)), found)) {
        return found;
      }
      candidates &= candidates - 1;
    }
  }
  return landmarks_from(text, at, found);
}

// Sixty-four positions at a time with AVX-512 (BW), the end of the line in the last block's
// mask: no byte past it is read.
__attribute__((target("avx2,avx512f,avx512bw"))) Landmarks landmarks_avx512(std::string_view text,
                                                                            std::size_t at) {
  Landmarks found;
  const __m512i f = _mm512_set1_epi8('f');
  const __m512i b = _mm512_set1_epi8('B');
  const __m512i blank = _mm512_set1_epi8(' ');
  for (; at < text.size(); at += 64) {
    const std::size_t left = text.size() - at;
    const __mmask64 in_line = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    const char* block = text.data() + at;
    const __m512i here = _mm512_maskz_loadu_epi8(in_line, block);
    const __m512i before = _mm512_maskz_loadu_epi8(in_line, block - 1);
    std::uint64_t candidates =
        _mm512_mask_cmpeq_epi8_mask(
            _mm512_cmpeq_epi8_mask(here, f) | _mm512_cmpeq_epi8_mask(here, b), before, blank) &
        in_line;
    for (; candidates != 0; candidates &= candidates - 1) {
      if (look_at(text, at + static_cast<std::size_t>(std::countr_zero(candidates)), found)) {
        return found;
      }
    }
  }
  return found;
}
#endif

Landmarks find_landmarks(std::string_view text, std::size_t start) {
#if defined(LWT_LANDMARKS_AVX2)
  // (From the second byte on: the block's byte before it is read.)
  if (simd_path() == SimdPath::avx512 && start >= 1) return landmarks_avx512(text, start);
  if (takes_avx2(simd_path()) && start >= 1) return landmarks_avx2(text, start);
#endif
  Landmarks found;
  std::size_t at = start;
#if defined(__SSE2__)
  const __m128i f = _mm_set1_epi8('f');
  const __m128i b = _mm_set1_epi8('B');
  const std::size_t wide_end = simd_path() == SimdPath::scalar ? start : text.size();
  for (; at + 16 <= wide_end; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    auto candidates = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, f), _mm_cmpeq_epi8(bytes, b))));
    while (candidates != 0) {
      if (look_at(text, at + static_cast<std::size_t>(__builtin_ctz(candidates)), found)) {
        return found;
      }
      candidates &= candidates - 1;
    }
  }
#endif
  return landmarks_from(text, at, found);
}

// Monday 0 to Sunday 6; day 0, 1970-01-01, was a Thursday.
int weekday_of(std::int64_t day) {
  const std::int64_t from_monday = (day + 3) % 7;
  return static_cast<int>(from_monday < 0 ? from_monday + 7 : from_monday);
}

std::size_t duration_bucket(std::int64_t tenths) {
  if (tenths < 3000) return under_5_min;
  if (tenths < 9000) return from_5_to_15;
  if (tenths < 18000) return from_15_to_30;
  if (tenths < 36000) return from_30_to_60;
  return over_60_min;
}

}  // namespace

// The date of a field, and its day.
void read_date(std::string_view text, CallFacts& call) {
  call.date = calendar_date(text);
  if (call.date) {
    call.day = days_since_epoch(*call.date);
    call.weekday = weekday_of(call.day);
  }
}

namespace {

// call_facts and count_call, inline in the session handler's look at a logon pair.
[[gnu::always_inline]] inline CallFacts read_call(std::string_view pair, const LogonFacts& facts,
                                                  const TextTable<CallerFigures>* callers,
                                                  LastDate* last_date) {
  CallFacts call;
  if (facts.on_at == LogonFacts::no_on_at) return call;
  call.caller = without_blanks(std::string_view(pair.data(), std::min(facts.on_at, pair.size())));
  // The caller's entry is looked up last; its slot is brought into the cache while the dates
  // are read, and the entry while the line is searched.
  const std::size_t caller_hash = call.caller_hash = TextHash{}(call.caller);
  if (callers != nullptr) callers->prefetch_slot(caller_hash);
  const std::string_view date_text = field(pair, facts.on_at + date_offset, period_length);
  if (last_date != nullptr && date_text.size() == period_length) {
    std::uint64_t bytes;
    std::memcpy(&bytes, date_text.data(), sizeof bytes);
    if (!last_date->held || last_date->bytes != bytes) {
      read_date(date_text, call);
      *last_date = LastDate{bytes, true, call.date, call.day, call.weekday};
    } else {
      call.date = last_date->date;
      call.day = last_date->day;
      call.weekday = last_date->weekday;
    }
  } else {
    read_date(date_text, call);
  }
  if (call.date) {
    const std::string_view time = field(pair, facts.on_at + time_offset, period_length);
    call.minute = time.size() == period_length ? calendar_minute_of_field(time.data())
                                               : calendar_minute(time);
  }

  if (callers != nullptr) callers->prefetch_entry(caller_hash);
  const std::string_view text(pair.data(), std::min(pair.size(), duration_field));
  const Landmarks landmarks = find_landmarks(text, facts.on_at + 1);
  const std::size_t from = landmarks.from;
  // The speed: the number that stands before " BAUD".
  std::size_t speed_start = std::string_view::npos;
  if (landmarks.baud != std::string_view::npos) {
    speed_start = digits_before(text, landmarks.baud - 1);
    call.speed = std::string_view(text.data() + speed_start, landmarks.baud - 1 - speed_start);
  }
  if (from != std::string_view::npos) {
    const std::size_t start = from + 5;
    const std::size_t end =
        speed_start != std::string_view::npos && speed_start >= start ? speed_start : text.size();
    call.city = city_text(std::string_view(text.data() + start, end - start));
    call.has_city = true;
  }
  return call;
}

[[gnu::always_inline]] inline void add_call(CallStatistics& calls, const LogonFacts& facts,
                                            const CallFacts& call, std::int64_t downloads,
                                            std::int64_t uploads) {
  const bool sysop = facts.kind == LogonKind::sysop;
  ++(sysop ? calls.sysop_calls : calls.user_calls);
  calls.durations[duration_bucket(facts.duration_tenths)] += 1;

  // Held as two plain numbers (an optional copied in pieces stalls the store of the caller's).
  bool dated = false;
  CalendarMinute when;
  if (!call.date) {
    ++calls.unreadable_dates;
  } else {
    const std::int64_t day = call.day;
    calls.days.add(day, CallCounts{1, facts.duration_tenths, downloads, uploads});
    calls.by_weekday[static_cast<std::size_t>(call.weekday)] += 1;
    if (!call.minute) {
      ++calls.unreadable_times;
    } else {
      calls.by_hour[static_cast<std::size_t>(*call.minute / 60)] += 1;
      when = CalendarMinute{day, *call.minute};
      dated = true;
    }
  }
  if (sysop) return;

  const std::string_view speed = call.speed.empty() ? std::string_view("unknown") : call.speed;
  ++calls.speeds.recent(speed);

  CallerFigures& caller = calls.callers.with_hash(call.caller, call.caller_hash);
  ++caller.calls;
  caller.connect_tenths += facts.duration_tenths;
  caller.downloads += downloads;
  caller.uploads += uploads;
  if (dated) {
    if (!caller.first_call || when < *caller.first_call) caller.first_call = when;
    if (!caller.last_call || *caller.last_call < when) caller.last_call = when;
  }

  if (!call.has_city) return;
  ++calls.cities[call.city];
}

}  // namespace

CallFacts call_facts(std::string_view pair, const LogonFacts& facts,
                     const TextTable<CallerFigures>* callers, LastDate* last_date) {
  return read_call(pair, facts, callers, last_date);
}

void count_call(CallStatistics& calls, const LogonFacts& facts, const CallFacts& call,
                std::int64_t downloads, std::int64_t uploads) {
  add_call(calls, facts, call, downloads, uploads);
}

void DayTable::add_outside(std::int64_t day, const CallCounts& figures) {
  if (slots_.empty()) {
    // The backward scan meets the newest day first: room before it.
    constexpr std::int64_t first_room = 64;
    slots_.resize(first_room);
    base_ = day - (first_room - 1);
  } else if (day < base_) {
    const auto size = static_cast<std::int64_t>(slots_.size());
    const std::int64_t room = std::max(base_ - day, size / 2 + 1);
    std::vector<CallCounts> grown(slots_.size() + static_cast<std::size_t>(room));
    std::copy(slots_.begin(), slots_.end(), grown.begin() + room);
    slots_ = std::move(grown);
    base_ -= room;
  } else if (day - base_ >= static_cast<std::int64_t>(slots_.size())) {
    const auto size = static_cast<std::int64_t>(slots_.size());
    slots_.resize(static_cast<std::size_t>(std::max(day - base_ + 1, size + size / 2 + 1)));
  }
  CallCounts& into = slots_[static_cast<std::size_t>(day - base_)];
  into.calls += figures.calls;
  into.connect_tenths += figures.connect_tenths;
  into.downloads += figures.downloads;
  into.uploads += figures.uploads;
  if (!in_use_) {
    first_ = last_ = day;
    in_use_ = true;
  }
  first_ = std::min(first_, day);
  last_ = std::max(last_, day);
}

CallStatistics& CallStatistics::operator+=(const CallStatistics& other) {
  user_calls += other.user_calls;
  sysop_calls += other.sysop_calls;
  for (std::size_t k = 0; k < by_hour.size(); ++k) by_hour[k] += other.by_hour[k];
  for (std::size_t k = 0; k < by_weekday.size(); ++k) by_weekday[k] += other.by_weekday[k];
  for (const auto& [day, figures] : other.days) days.add(day, figures);
  logon_days.add(other.logon_days);
  for (const auto& [speed, count] : other.speeds) speeds[speed] += count;
  for (const auto& [name, figures] : other.callers) {
    CallerFigures& into = callers[name];
    into.calls += figures.calls;
    into.connect_tenths += figures.connect_tenths;
    into.downloads += figures.downloads;
    into.uploads += figures.uploads;
    if (figures.first_call && (!into.first_call || *figures.first_call < *into.first_call)) {
      into.first_call = figures.first_call;
    }
    if (figures.last_call && (!into.last_call || *into.last_call < *figures.last_call)) {
      into.last_call = figures.last_call;
    }
  }
  for (const auto& [city, count] : other.cities) cities[city] += count;
  for (std::size_t k = 0; k < durations.size(); ++k) durations[k] += other.durations[k];
  unreadable_dates += other.unreadable_dates;
  unreadable_times += other.unreadable_times;
  out_of_order += other.out_of_order;
  return *this;
}

SessionTally::SessionTally(const DateRange& dates, Tally& tally, CallStatistics* calls)
    : calls_(calls),
      downloads_before_(tally.statistics.files_downloaded),
      uploads_before_(tally.statistics.files_uploaded) {
  if (dates.limits()) filter_.emplace(dates, tally);
}

bool SessionTally::on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally) {
  // The session's activity lines were counted since the logon pair met before this one.
  const std::int64_t downloads = tally.statistics.files_downloaded - downloads_before_;
  const std::int64_t uploads = tally.statistics.files_uploaded - uploads_before_;
  const bool counts = !filter_ || filter_->admit(pair, facts, tally);
  downloads_before_ = tally.statistics.files_downloaded;
  uploads_before_ = tally.statistics.files_uploaded;
  if (calls_ == nullptr) return counts;
  if (facts.on_at == LogonFacts::no_on_at || facts.kind == LogonKind::denied) return counts;
  if (!counts) {
    // Left out by the dates, its date still tells the days the log covers.
    if (const std::optional<CivilDate> date = logon_date(pair, facts)) {
      calls_->logon_days.add(days_since_epoch(*date));
    }
    return counts;
  }
  const CallFacts call = read_call(pair, facts, &calls_->callers, &last_date_);
  if (call.date) calls_->logon_days.add(call.day);
  add_call(*calls_, facts, call, downloads, uploads);
  if (call.date && call.minute) {
    const CalendarMinute when{call.day, *call.minute};
    // The scan meets the calls newest first: one dated after the call logged after it was
    // logged with a clock set wrong.
    if (later_call_ && *later_call_ < when) ++calls_->out_of_order;
    later_call_ = when;
  }
  return counts;
}

void SessionTally::on_end(Tally& tally) {
  if (filter_) filter_->on_end(tally);
}

}  // namespace lwt
