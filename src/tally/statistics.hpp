#pragma once
// What the backward scan of a CALLERS log fills: the counters, the period texts, the connect time
// and the table of downloaded file names. Counts are exact 64-bit whole numbers; the connect time
// is also summed in single precision in scan order, as the report's arithmetic depends on it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lwt {

struct CallerStatistics {
  // Activity lines.
  std::int64_t files_downloaded = 0;
  std::int64_t downloads_xmodem = 0;
  std::int64_t downloads_ascii = 0;
  std::int64_t download_aborts = 0;
  std::int64_t files_uploaded = 0;
  std::int64_t uploads_xmodem = 0;
  std::int64_t uploads_ascii = 0;
  std::int64_t upload_aborts = 0;  // no line changes it
  std::int64_t calls_switched_450 = 0;
  std::int64_t security_limit_changes = 0;
  std::int64_t operator_pages = 0;
  std::int64_t security_violations = 0;
  std::int64_t users_locked_out = 0;
  std::int64_t exits_to_dos = 0;
  std::int64_t locked_out_attempts = 0;
  std::int64_t password_failures = 0;
  std::int64_t password_changes = 0;

  // Logon lines.
  std::int64_t sysop_sessions = 0;
  std::int64_t logons_denied = 0;
  std::int64_t calls_1200_baud = 0;
  std::int64_t calls_300_baud = 0;
  std::int64_t calls_8_data_bits = 0;
  std::int64_t calls_7_data_bits = 0;

  // The period of the log: the oldest logon (first_*) and the most recent one (last_*).
  std::string first_logon_date;
  std::string first_logon_time;
  std::string last_logon_date;  // starts as one blank: no logon line met yet
  std::string last_logon_time;
  // The connect time as the report sums it: single precision, in scan order.
  float session_seconds = 0;
  // The same durations summed exactly, in tenths of a second (a field of two characters such as
  // ".5" reads as a fraction).
  std::int64_t session_tenths = 0;

  // The protocol letter carries over from one transfer line to the next; at most one character.
  std::string protocol_letter;
  // False while the letter carried into the lines in hand is not known yet: a part of a log
  // scanned on its own, whose letter comes from the records after it. Transfers counted then are
  // counted as ASCII and also here, to be settled when the letter is known.
  bool protocol_letter_known = true;
  std::int64_t downloads_unsettled = 0;
  std::int64_t uploads_unsettled = 0;

  // Activity lines that hold none of the keywords.
  std::int64_t lines_without_keyword = 0;
};

// A log whose scan starts: no logon line met yet.
inline CallerStatistics fresh_statistics() {
  CallerStatistics statistics;
  statistics.last_logon_date.assign(1, ' ');
  return statistics;
}

// Whether the scan has met a logon line: the period texts are the log's.
inline bool has_logon(const CallerStatistics& statistics) {
  return !(statistics.last_logon_date.size() == 1 && statistics.last_logon_date[0] == ' ');
}

inline constexpr int download_table_limit = 500;  // the interactive report's table
inline constexpr int no_download_limit = -1;      // batch reports keep every name

// A hash index over download_names, kept by record_download so that a look-up does not
// compare the name with every entry; it finds the same entry the linear look-up would. Entries
// filled or reordered by other code (the sort) are noticed and the index is built again.
struct DownloadIndex {
  // Enough for the interactive table's 501 names at most half full, so that its index is made
  // once, before the scan; a table without a limit builds it larger as it grows.
  static constexpr std::size_t first_bucket_count = 1024;
  std::vector<std::uint32_t> slot = std::vector<std::uint32_t>(first_bucket_count, 0);  // 0: free
  std::vector<std::uint32_t> hash = std::vector<std::uint32_t>(first_bucket_count, 0);
  int indexed_files = 0;
};

// A name of the download table and its count.
struct DownloadEntry {
  const std::string& name;
  std::int64_t count;
};

// The entries of a download table in use, in the order of its slots.
class DownloadEntries {
 public:
  class Iterator {
   public:
    DownloadEntry operator*() const { return {(*names_)[slot_], (*counts_)[slot_]}; }
    Iterator& operator++() {
      ++slot_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return slot_ == other.slot_; }

   private:
    friend class DownloadEntries;
    Iterator(const std::vector<std::string>* names, const std::vector<std::int64_t>* counts,
             std::size_t slot)
        : names_(names), counts_(counts), slot_(slot) {}
    const std::vector<std::string>* names_;
    const std::vector<std::int64_t>* counts_;
    std::size_t slot_;
  };

  DownloadEntries(const std::vector<std::string>& names, const std::vector<std::int64_t>& counts,
                  int in_use)
      : names_(names), counts_(counts), in_use_(static_cast<std::size_t>(in_use)) {}
  Iterator begin() const { return {&names_, &counts_, 1}; }
  Iterator end() const { return {&names_, &counts_, 1 + in_use_}; }
  std::size_t size() const { return in_use_; }

 private:
  const std::vector<std::string>& names_;
  const std::vector<std::int64_t>& counts_;
  std::size_t in_use_;
};

struct DownloadTable {
  // The interactive table's slots 0 to 600 are there from the start, so that counting a name
  // takes no memory; a table without a limit grows.
  static constexpr std::size_t first_slots = 601;

  DownloadTable() : download_names(first_slots), download_counts(first_slots, 0) {}

  std::vector<std::string> download_names;  // slot 0 is never used
  std::vector<std::int64_t> download_counts;
  int distinct_files = 0;  // entries 1 to distinct_files are in use
  bool download_overflow = false;
  // The number of different names that ends the scan with the overflow; no_download_limit: none.
  int limit = download_table_limit;
  DownloadIndex index;
  // When set, the slot of every download counted is noted here (a date filter takes back the
  // downloads of a session it leaves out).
  std::vector<std::uint32_t>* journal = nullptr;

  // The names in use and their counts, slot 1 first: no reader counts slots itself.
  DownloadEntries entries() const { return {download_names, download_counts, distinct_files}; }
};

}  // namespace lwt
