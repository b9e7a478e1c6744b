#include "tally/download_order.hpp"

#include <algorithm>
#include <array>
#include <vector>
#include <limits>
#include <cstdint>
#include <string>
#include <utility>

namespace lwt {

namespace {

// Names compare byte by byte as unsigned codes; a name that begins another is the smaller.
bool name_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// An exchange moves the name and its count together; names are swapped, never copied.
void exchange(DownloadTable& table, int a, int b) {
  std::swap(table.download_names[a], table.download_names[b]);
  std::swap(table.download_counts[a], table.download_counts[b]);
}

// Ranges of at most ten entries: each new entry travels by exchanges to its place among the
// entries before it.
void sort_short_range(DownloadTable& table, int left, int right) {
  const auto& names = table.download_names;
  for (int i = left + 1; i <= right; ++i) {
    for (int j = left; j <= i - 1; ++j) {
      if (name_less(names[i], names[j])) exchange(table, i, j);
    }
  }
}

struct Range {
  std::int16_t left;
  std::int16_t right;
};

}  // namespace

int partition_download_range(DownloadTable& table, int left, int right) {
  const auto& names = table.download_names;
  int i = left;
  int j = right + 1;
  const int middle = left + (j - i) / 2;
  exchange(table, left, middle);
  // The pivot stays at the left end while the two scan positions close in on each other.
  const std::string& pivot = names[left];
  int m = 0;
  enum class Phase { a, b, c, d } phase = Phase::a;
  for (;;) {
    if (i + 1 == j) {
      m = phase == Phase::b ? i - 1 : phase == Phase::d ? j : i;
      break;
    }
    switch (phase) {
      case Phase::a:
        ++i;
        phase = name_less(pivot, names[i]) ? Phase::b : Phase::c;
        break;
      case Phase::b:  // entry i is greater than the pivot and waits for a partner
        --j;
        if (name_less(names[j], pivot)) {
          exchange(table, i, j);
          phase = Phase::a;
        }
        break;
      case Phase::c:
        --j;
        phase = name_less(names[j], pivot) ? Phase::d : Phase::a;
        break;
      case Phase::d:  // entry j is smaller than the pivot and waits for a partner
        ++i;
        if (name_less(pivot, names[i])) {
          exchange(table, i, j);
          phase = Phase::c;
        }
        break;
    }
  }
  exchange(table, left, m);
  return m;
}

void sort_download_table(DownloadTable& table) {
  // Of the two parts that a partition leaves, the larger one waits and the smaller one is
  // sorted next. Every waiting range is then larger than everything sorted after it, so at
  // most log2(600 / 11) + 1 ranges ever wait at once: the 18 places are never exceeded.
  std::array<Range, 18> pending_ranges{};
  int pending = 0;

  const int n = table.distinct_files;
  int left = 1;
  int right = n;
  for (;;) {
    if (right - left <= 9) {
      sort_short_range(table, left, right);
      if (pending == 0) return;
      --pending;
      left = pending_ranges[pending].left;
      right = pending_ranges[pending].right;
      continue;
    }
    const int m = partition_download_range(table, left, right);
    if (m > right - 2) {
      right = m - 1;
    } else if (m < left + 2) {
      left = left + 1;
    } else if (m - left >= right - m) {
      pending_ranges[pending++] =
          Range{static_cast<std::int16_t>(left), static_cast<std::int16_t>(m - 1)};
      left = m + 1;
    } else {
      pending_ranges[pending++] =
          Range{static_cast<std::int16_t>(m + 1), static_cast<std::int16_t>(right)};
      right = m - 1;
    }
  }
}

void sort_by_name(DownloadTable& table) {
  const int n = table.distinct_files;
  if (n <= std::numeric_limits<std::int16_t>::max()) {
    sort_download_table(table);
    return;
  }
  // Past the sort's 16-bit positions (a batch table of any size): the same order, as the names
  // are all different.
  std::vector<std::pair<std::string, std::int64_t>> entries;
  entries.reserve(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) {
    const auto at = static_cast<std::size_t>(k);
    entries.emplace_back(std::move(table.download_names[at]), table.download_counts[at]);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return name_less(a.first, b.first);
  });
  for (int k = 1; k <= n; ++k) {
    const auto at = static_cast<std::size_t>(k);
    table.download_names[at] = std::move(entries[at - 1].first);
    table.download_counts[at] = entries[at - 1].second;
  }
}

}  // namespace lwt
