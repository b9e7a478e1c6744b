#include "render/log_order.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <tuple>

namespace lwt {

namespace {

// The first day of the days table; logs without one after every day, failed ones after those.
std::pair<int, std::int64_t> first_day_key(const LogReport& log) {
  if (log.failed()) return {2, 0};
  if (log.tally.calls.days.empty()) return {1, 0};
  return {0, log.tally.calls.days.first_day()};
}

}  // namespace

void order_logs(std::vector<LogReport>& logs, LogOrder order) {
  switch (order) {
    case LogOrder::given:
      return;
    case LogOrder::name:
      std::stable_sort(logs.begin(), logs.end(), [](const LogReport& a, const LogReport& b) {
        return std::string_view(a.name) < std::string_view(b.name);
      });
      return;
    case LogOrder::period:
      std::stable_sort(logs.begin(), logs.end(), [](const LogReport& a, const LogReport& b) {
        return std::make_tuple(first_day_key(a), std::string_view(a.name)) <
               std::make_tuple(first_day_key(b), std::string_view(b.name));
      });
      return;
  }
}

}  // namespace lwt
