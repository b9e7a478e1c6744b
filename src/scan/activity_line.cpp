/*
 * Counts one activity line of the log in the caller statistics. classify_activity_line finds the
 * deciding keyword and raises its counter; transfers go through count_download and count_upload,
 * which also split them by protocol, and a download's file name goes to the download table. The
 * protocol letter lives in the statistics and carries over from one transfer line to the next, so
 * the result depends on the order in which lines are handed in.
 */
#include "scan/activity_line.hpp"

#include <array>
#include <string_view>

#include "scan/download_table.hpp"
#include "scan/keyword_search.hpp"

namespace lwt {
namespace {

// The keywords in the order in which they are tried: the first one a line holds decides.
enum ActivityKeyword : std::size_t {
  downloaded,
  aborted,
  uploaded,
  switched_450,
  temp_password,
  operator_paged,
  security_violation,
  automatic_lockout,
  exited_to_dos,
  locked_out_attempt,
  password_failed,
  password_changed,
  keyword_count
};

// The enumerators above are positions in this list, so both must keep the same order. A line
// holding both "Downloaded" and "Aborted" counts as a download, as that keyword comes first.
constexpr KeywordSet<keyword_count> activity_keywords({
    "Downloaded",
    "Aborted",
    ">> uploaded <<",
    "Change to 450 baud completed",
    "Temp password",
    "Operator paged",
    "SV!",
    "Automatic Lockout",
    "Exited to DOS",
    "Locked out attempt",
    "Password Attempt Failed",
    "Password changed to",
});

// The blank belongs to the marker, so the letter is the character right after it: "using Xmodem"
// gives X.
constexpr std::string_view protocol_marker = "using ";
constexpr std::size_t name_start = 7;  // position 8
constexpr std::size_t name_length = 12;

// A transfer line that says "using " sets the letter the caller chose; one that does not keeps
// the letter of the transfer line met before it.
void take_protocol_letter(std::string_view line, std::string& protocol_letter) {
  const std::size_t at = line.find(protocol_marker);
  if (at == std::string_view::npos) return;
  const std::size_t letter = at + protocol_marker.size();
  if (letter < line.size()) {
    protocol_letter.assign(1, line[letter]);
  } else {
    // The line ends with the marker: the letter becomes empty, and the transfer counts as ASCII.
    protocol_letter.clear();
  }
}

bool is_xmodem(const std::string& protocol_letter) {
  return protocol_letter == "X" || protocol_letter == "x";
}

// Positions 8 to 19, cut at the first "=" or else at the first blank.
std::string_view download_file_name(std::string_view line) {
  // substr would throw for a start past the end of the line.
  if (line.size() <= name_start) return {};
  std::string_view name = line.substr(name_start, name_length);
  std::size_t cut = name.find('=');
  // The blank is looked for only when there is no "=", and with neither the full 12 characters are
  // the name.
  if (cut == std::string_view::npos) cut = name.find(' ');
  if (cut != std::string_view::npos) name = name.substr(0, cut);
  return name;
}

}  // namespace

void count_download(std::string_view line, CallerStatistics& statistics, DownloadTable& table) {
  statistics.files_downloaded += 1;
  // The letter must be taken before it is tested. Downloads and uploads share it, and since
  // scan_callers_file reads from the log's end, the line met before is a later one in the log.
  take_protocol_letter(line, statistics.protocol_letter);
  if (is_xmodem(statistics.protocol_letter)) {
    statistics.downloads_xmodem += 1;
  } else {
    statistics.downloads_ascii += 1;
  }
  // A line too short to hold a name still counts as a download and hands over an empty name.
  record_download(download_file_name(line), table);
}

void count_upload(std::string_view line, CallerStatistics& statistics) {
  statistics.files_uploaded += 1;
  take_protocol_letter(line, statistics.protocol_letter);
  if (is_xmodem(statistics.protocol_letter)) {
    statistics.uploads_xmodem += 1;
  } else {
    statistics.uploads_ascii += 1;
  }
}

// Raises at most one keyword's counter per line, however many keywords the line holds.
void classify_activity_line(std::string_view line, CallerStatistics& statistics,
                            DownloadTable& table) {
  switch (activity_keywords.first_in_order(line)) {
    case downloaded:
      count_download(line, statistics, table);
      break;
    case aborted:
      statistics.download_aborts += 1;
      break;
    case uploaded:
      count_upload(line, statistics);
      break;
    case switched_450:
      statistics.calls_switched_450 += 1;
      break;
    case temp_password:
      statistics.security_limit_changes += 1;
      break;
    case operator_paged:
      statistics.operator_pages += 1;
      break;
    case security_violation:
      statistics.security_violations += 1;
      break;
    case automatic_lockout:
      statistics.users_locked_out += 1;
      break;
    case exited_to_dos:
      statistics.exits_to_dos += 1;
      break;
    case locked_out_attempt:
      statistics.locked_out_attempts += 1;
      break;
    case password_failed:
      statistics.password_failures += 1;
      break;
    case password_changed:
      statistics.password_changes += 1;
      break;
    default:
      break;  // no keyword: the line counts for nothing
  }
}

}  // namespace lwt
