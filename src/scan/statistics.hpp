#pragma once
// What the backward scan of the CALLERS file fills: the counters, the period texts, the connect
// time and the table of downloaded file names. Counters are single precision, as the report's
// arithmetic depends on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lwt {

struct CallerStatistics {
  // Activity lines.
  float files_downloaded = 0;
  float downloads_xmodem = 0;
  float downloads_ascii = 0;
  float download_aborts = 0;
  float files_uploaded = 0;
  float uploads_xmodem = 0;
  float uploads_ascii = 0;
  float upload_aborts = 0;  // no line changes it
  float calls_switched_450 = 0;
  float security_limit_changes = 0;
  float operator_pages = 0;
  float security_violations = 0;
  float users_locked_out = 0;
  float exits_to_dos = 0;
  float locked_out_attempts = 0;
  float password_failures = 0;
  float password_changes = 0;

  // Logon lines.
  float sysop_sessions = 0;
  float logons_denied = 0;
  float calls_1200_baud = 0;
  float calls_300_baud = 0;
  float calls_8_data_bits = 0;
  float calls_7_data_bits = 0;

  // The period of the log: the oldest logon (first_*) and the most recent one (last_*).
  std::string first_logon_date;
  std::string first_logon_time;
  std::string last_logon_date;  // start-up sets it to one blank: no logon line met yet
  std::string last_logon_time;
  float session_seconds = 0;

  // The protocol letter carries over from one transfer line to the next; at most one character.
  std::string protocol_letter;
};

inline constexpr int download_table_limit = 500;
inline constexpr int download_table_slots = 601;  // slots 0 to 600; slot 0 is never used

// A hash index over download_names, kept by record_download so that a look-up does not
// compare the name with every entry; it finds the same entry the linear look-up would. Entries
// filled or reordered by other code (the sort) are noticed and the index is built again.
struct DownloadIndex {
  static constexpr std::size_t bucket_count = 1024;  // at most half full during the scan
  std::array<std::uint16_t, bucket_count> slot{};    // 0: a free bucket
  std::array<std::uint32_t, bucket_count> hash{};
  int indexed_files = 0;
};

struct DownloadTable {
  std::array<std::string, download_table_slots> download_names{};
  std::array<float, download_table_slots> download_counts{};
  int distinct_files = 0;  // entries 1 to distinct_files are in use
  bool download_overflow = false;
  DownloadIndex index;
};

}  // namespace lwt
