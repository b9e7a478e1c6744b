#include "tally/sessions.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

namespace lwt {

namespace {

constexpr std::size_t date_offset = 6;   // from the start of "on at"
constexpr std::size_t time_offset = 16;  // from the start of "on at"
constexpr std::size_t period_length = 8;
constexpr std::size_t duration_field = 120;  // positions 121 to 128 hold the call's duration

std::string_view field(std::string_view pair, std::size_t at, std::size_t length) {
  if (at >= pair.size()) return {};
  return pair.substr(at, length);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == ',')) text.remove_suffix(1);
  return text;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::int64_t day_of(const CivilDate& date) {
  return days_since_epoch(date);
}

// Monday 0 to Sunday 6.
std::size_t weekday_of(std::int64_t day) {
  const std::chrono::weekday weekday{std::chrono::sys_days{std::chrono::days{day}}};
  return weekday.iso_encoding() - 1;
}

std::size_t duration_bucket(std::int64_t tenths) {
  if (tenths < 3000) return under_5_min;
  if (tenths < 9000) return from_5_to_15;
  if (tenths < 18000) return from_15_to_30;
  if (tenths < 36000) return from_30_to_60;
  return over_60_min;
}

}  // namespace

CallFacts call_facts(std::string_view pair, const LogonFacts& facts) {
  CallFacts call;
  if (facts.on_at == LogonFacts::no_on_at) return call;
  call.caller = trimmed(pair.substr(0, facts.on_at));
  call.date = calendar_date(field(pair, facts.on_at + date_offset, period_length));
  if (call.date)
    call.minute = calendar_minute(field(pair, facts.on_at + time_offset, period_length));

  // The speed: the digits that stand before " BAUD".
  const std::string_view text = pair.substr(0, std::min(pair.size(), duration_field));
  const std::size_t baud = text.find(" BAUD", facts.on_at);
  std::size_t speed_start = std::string_view::npos;
  if (baud != std::string_view::npos) {
    speed_start = baud;
    while (speed_start > 0 && is_digit(text[speed_start - 1])) --speed_start;
    call.speed = text.substr(speed_start, baud - speed_start);
  }
  const std::size_t from = text.find(" from ", facts.on_at);
  if (from != std::string_view::npos) {
    const std::size_t start = from + 6;
    const std::size_t end =
        speed_start != std::string_view::npos && speed_start >= start ? speed_start : text.size();
    call.city = trimmed(text.substr(start, end - start));
  }
  return call;
}

void count_call(CallStatistics& calls, const LogonFacts& facts, const CallFacts& call,
                std::int64_t downloads, std::int64_t uploads) {
  const bool sysop = facts.kind == LogonKind::sysop;
  ++(sysop ? calls.sysop_calls : calls.user_calls);
  calls.durations[duration_bucket(facts.duration_tenths)] += 1;

  std::optional<CalendarMinute> when;
  if (!call.date) {
    ++calls.unreadable_dates;
  } else {
    const std::int64_t day = day_of(*call.date);
    DayFigures& figures = calls.days[day];
    ++figures.calls;
    figures.connect_tenths += facts.duration_tenths;
    figures.downloads += downloads;
    figures.uploads += uploads;
    calls.by_weekday[weekday_of(day)] += 1;
    if (!call.minute) {
      ++calls.unreadable_times;
    } else {
      calls.by_hour[static_cast<std::size_t>(*call.minute / 60)] += 1;
      when = CalendarMinute{day, *call.minute};
    }
  }
  if (sysop) return;

  const std::string_view speed = call.speed.empty() ? std::string_view("unknown") : call.speed;
  auto found_speed = calls.speeds.find(speed);
  if (found_speed == calls.speeds.end()) found_speed = calls.speeds.emplace(speed, 0).first;
  ++found_speed->second;

  auto found_caller = calls.callers.find(call.caller);
  if (found_caller == calls.callers.end()) {
    found_caller = calls.callers.emplace(call.caller, CallerFigures{}).first;
  }
  CallerFigures& caller = found_caller->second;
  ++caller.calls;
  caller.connect_tenths += facts.duration_tenths;
  caller.downloads += downloads;
  caller.uploads += uploads;
  if (when) {
    if (!caller.first_call || *when < *caller.first_call) caller.first_call = when;
    if (!caller.last_call || *caller.last_call < *when) caller.last_call = when;
  }

  auto found_city = calls.cities.find(call.city);
  if (found_city == calls.cities.end()) found_city = calls.cities.emplace(call.city, 0).first;
  ++found_city->second;
}

CallStatistics& CallStatistics::operator+=(const CallStatistics& other) {
  user_calls += other.user_calls;
  sysop_calls += other.sysop_calls;
  for (std::size_t k = 0; k < by_hour.size(); ++k) by_hour[k] += other.by_hour[k];
  for (std::size_t k = 0; k < by_weekday.size(); ++k) by_weekday[k] += other.by_weekday[k];
  for (const auto& [day, figures] : other.days) {
    DayFigures& into = days[day];
    into.calls += figures.calls;
    into.connect_tenths += figures.connect_tenths;
    into.downloads += figures.downloads;
    into.uploads += figures.uploads;
  }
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

void SessionTally::on_logon(std::string_view pair, const LogonFacts& facts, Tally& tally) {
  // The session's activity lines were counted since the logon pair met before this one.
  const std::int64_t downloads = tally.statistics.files_downloaded - downloads_before_;
  const std::int64_t uploads = tally.statistics.files_uploaded - uploads_before_;
  const bool counts = !filter_ || filter_->admit(pair, facts, tally);
  downloads_before_ = tally.statistics.files_downloaded;
  uploads_before_ = tally.statistics.files_uploaded;
  if (!counts || calls_ == nullptr) return;
  if (facts.on_at == LogonFacts::no_on_at || facts.kind == LogonKind::denied) return;

  const CallFacts call = call_facts(pair, facts);
  count_call(*calls_, facts, call, downloads, uploads);
  if (call.date && call.minute) {
    const CalendarMinute when{day_of(*call.date), *call.minute};
    // The scan meets the calls newest first: one dated after the call logged after it was
    // logged with a clock set wrong.
    if (later_call_ && *later_call_ < when) ++calls_->out_of_order;
    later_call_ = when;
  }
}

void SessionTally::on_end(Tally& tally) {
  if (filter_) filter_->on_end(tally);
}

}  // namespace lwt
