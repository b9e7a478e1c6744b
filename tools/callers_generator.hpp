#pragma once
// Sample CALLERS logs, made the way the bulletin board writes them, seeded and deterministic.
// The generator keeps its own account of every line it writes (what kind of line, which file
// name, which date and time, how long the call lasted), so it knows the counts a scan of the
// log must arrive at without searching the text it wrote; and of every call (who, from where, at
// which speed, when, how long, and the downloads and uploads of its session), so it knows the
// figures of the calls too.
//
// The log is a file of 64-byte records, the oldest first:
// - a logon line: "<NAME> on at MM-DD-YY, HH:MM PM from <CITY, ST>, 1200 BAUD, N,8,1", padded
//   with blanks to 128 characters and stored as two records, with the call's duration as
//   hh:mm:ss at positions 121 to 128. A remote sysop's line begins "SYSOP on at" and comes
//   "from REMOTE"; a denied logon has "***** LOGON DENIED *****" after the time.
// - the activity lines of the call, each one record beginning with three or five blanks: a
//   download is five blanks, a drive at positions 6 and 7, the file name from position 8, then
//   " Downloaded at HH:MM PM using X", X being the protocol letter the caller chose.
// - now and then an empty record (NUL bytes).
// Every logon line is long enough that its second record does not begin with three blanks, so
// the scan pairs the two records again.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lwt::tools {

struct GeneratorOptions {
  std::uint64_t seed = 1;
  int records = 2000;
  int distinct_files = 120;   // different file names downloaded (as many as the downloads allow)
  bool overflow = false;      // more than 500 different file names: at least 501
  bool random_bytes = false;  // control bytes, high bytes, garbage records (counts stay exact)
  // The account of a date filter: only the sessions whose logon day (days_from_civil) lies in
  // this range, both ends included, are counted; the log itself is the same.
  std::optional<std::pair<long, long>> counted_days;
};

// One call as the generator wrote it: a caller's or the sysop's logon line (a denied logon is no
// call), with what its session (the logon line and the lines after it, up to the next logon
// line) holds.
struct WrittenCall {
  int record = 0;  // of the logon line's first record
  bool sysop = false;
  std::string date;           // MM-DD-YY, as written
  std::string time;           // HH:MM AM or PM, as written
  long minute = 0;            // of that date and time, in minutes since 1 January 1970
  std::string name;           // the text before " on at"
  std::string city;           // the text after " from ", up to the speed
  int speed = 0;              // the number before " BAUD"
  long duration_seconds = 0;  // what the duration fields add
  long downloads = 0;         // download lines of its session
  long uploads = 0;           // upload lines of its session
  bool counted = true;        // within counted_days (always, without them)
};

// One line as the generator wrote it (a logon line is one line of two records), with what the
// rows of the log say of it.
struct WrittenLine {
  int record = 0;
  std::string kind;       // the counter it counts toward first, or logon, logon_denied,
                          // sysop_session, empty, other
  int call_record = 0;    // the record of the call whose session holds it; 0: none
  bool counted = true;    // within counted_days (always, without them)
  std::string bytes;      // as written: 64 bytes, 128 for a logon line
  bool transfer = false;  // a download or upload line
  std::string file;       // its file name as the download table takes it
  bool xmodem = false;    // counted as an XMODEM transfer
};

// What a backward scan of the log must arrive at. With more than 500 different file names the
// scan stops at the download that brings the 501st; the counts are those at that moment.
struct ExpectedCounts {
  int records = 0;
  int activity_lines = 0;
  int empty_records = 0;
  int logon_pairs = 0;

  long files_downloaded = 0;
  long downloads_xmodem = 0;
  long downloads_ascii = 0;
  long download_aborts = 0;
  long files_uploaded = 0;
  long uploads_xmodem = 0;
  long uploads_ascii = 0;
  long calls_switched_450 = 0;
  long security_limit_changes = 0;
  long operator_pages = 0;
  long security_violations = 0;
  long users_locked_out = 0;
  long exits_to_dos = 0;
  long locked_out_attempts = 0;
  long password_failures = 0;
  long password_changes = 0;

  long sysop_sessions = 0;
  long logons_denied = 0;
  long calls_1200_baud = 0;
  long calls_300_baud = 0;
  long calls_8_data_bits = 0;
  long calls_7_data_bits = 0;

  std::string first_logon_date;
  std::string first_logon_time;
  std::string last_logon_date = " ";
  std::string last_logon_time;
  long session_seconds = 0;  // whole seconds, summed exactly
  std::string protocol_letter;

  // The download table in the order the backward scan first meets the names.
  std::vector<std::pair<std::string, long>> downloads;
  int overflow_record = 0;  // the download line that brings the 501st name; 0: none

  // With counted_days: what the filter leaves out.
  long sessions_left_out = 0;         // logon lines dated outside the days
  long logons_without_date = 0;       // logon lines without a date (garbage pairs)
  long lines_before_first_logon = 0;  // activity lines before the first logon line

  // Every call of the log in file order, the whole log's even where the scan of a log with more
  // than 500 different file names stops early.
  std::vector<WrittenCall> calls;
  // Every line of the log in file order, and the same for every log however the scan ends.
  std::vector<WrittenLine> lines;
};

struct GeneratedLog {
  std::string bytes;
  ExpectedCounts expected;
};

namespace generator_detail {

constexpr std::size_t record_length = 64;
constexpr std::size_t logon_length = 128;
constexpr int table_limit = 500;

// splitmix64: the same numbers on every platform and library, so a seed always makes the same
// log.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // From lo to hi, both included.
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  bool chance(double p) { return unit() < p; }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[static_cast<std::size_t>(between(0, static_cast<int>(N) - 1))];
  }
  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      std::swap(items[i - 1], items[static_cast<std::size_t>(between(0, static_cast<int>(i) - 1))]);
    }
  }

 private:
  std::uint64_t state_;
};

enum class Kind {
  download,
  download_abort,
  upload,
  switched_450,
  temp_password,
  operator_paged,
  security_violation,
  automatic_lockout,
  exited_to_dos,
  locked_out_attempt,
  password_failed,
  password_changed,
  other_activity,
  empty_record,
  caller_logon,
  sysop_logon,
  denied_logon,
  garbage_pair,  // two records of garbage that the scan takes as a logon pair without keywords
};

// One line as the generator wrote it, in file order.
struct Entry {
  Kind kind = Kind::other_activity;
  int record = 0;  // its (first) record number
  // Transfers: whether the line says "using ", and the letter after it ('\0': "using " ends
  // the line).
  bool says_protocol = true;
  char letter = 'X';
  std::string table_name;  // transfers: the name the download table gets (or would)
  // Logon lines.
  int speed = 1200;  // 1200, 300 or 2400 (counted as neither)
  int data_bits = 8;
  std::string date;
  std::string time;
  long minute = 0;            // of the date and time, since 1 January 1970
  std::string name;           // before " on at"
  std::string city;           // after " from ", up to the speed
  long duration_seconds = 0;  // what the duration fields add
  std::string bytes;          // as written
};

struct CallPlan {
  Kind kind = Kind::caller_logon;
  std::vector<Kind> activities;  // the call's activity lines, in file order
  std::vector<Kind> after;       // empty records and garbage between this call and the next
  long duration_seconds = 0;
  long start_minute = 0;
};

struct FileName {
  std::string written;     // what stands from position 8
  std::string table_name;  // what the download table gets from it
};

constexpr std::array<std::string_view, 44> first_names = {
    "JOHN",   "MARY",    "ROBERT", "LINDA",  "JAMES",   "SUSAN",  "MICHAEL", "KAREN", "DAVID",
    "NANCY",  "RICHARD", "BETTY",  "THOMAS", "HELEN",   "PAUL",   "SANDRA",  "MARK",  "DONNA",
    "GARY",   "CAROL",   "LARRY",  "RUTH",   "STEVEN",  "SHARON", "KENNETH", "LAURA", "BRIAN",
    "KEVIN",  "ED",      "AL",     "JO",     "WARD",    "FRANK",  "RAY",     "JOE",   "TIM",
    "DENNIS", "WALTER",  "PETER",  "HAROLD", "DOUGLAS", "HENRY",  "CARL",    "ARTHUR"};
constexpr std::array<std::string_view, 40> last_names = {
    "SMITH",    "JOHNSON", "WILLIAMS", "BROWN",    "JONES",    "MILLER",  "DAVIS",  "WILSON",
    "ANDERSON", "TAYLOR",  "THOMAS",   "MOORE",    "MARTIN",   "JACKSON", "WHITE",  "HARRIS",
    "CLARK",    "LEWIS",   "ROBINSON", "WALKER",   "YOUNG",    "ALLEN",   "KING",   "WRIGHT",
    "LOPEZ",    "HILL",    "SCOTT",    "GREEN",    "ADAMS",    "BAKER",   "NELSON", "CARTER",
    "MITCHELL", "ROBERTS", "TURNER",   "PHILLIPS", "CAMPBELL", "PARKER",  "EVANS",  "LEE"};
constexpr std::array<std::string_view, 32> cities = {
    "WASHINGTON, DC",   "ALEXANDRIA, VA",    "ARLINGTON, VA",    "FAIRFAX, VA",    "BETHESDA, MD",
    "ROCKVILLE, MD",    "SILVER SPRING, MD", "BALTIMORE, MD",    "RICHMOND, VA",   "NORFOLK, VA",
    "VIENNA, VA",       "RESTON, VA",        "HERNDON, VA",      "LAUREL, MD",     "BOWIE, MD",
    "COLUMBIA, MD",     "FREDERICK, MD",     "ANNAPOLIS, MD",    "MANASSAS, VA",   "LEESBURG, VA",
    "GAITHERSBURG, MD", "MCLEAN, VA",        "FALLS CHURCH, VA", "WOODBRIDGE, VA", "DALE CITY, VA",
    "NEW YORK, NY",     "CHICAGO, IL",       "DALLAS, TX",       "SEATTLE, WA",    "BOSTON, MA",
    "ATLANTA, GA",      "DENVER, CO"};
constexpr std::array<std::string_view, 48> name_stems = {
    "GAME",    "CHESS", "TREK",  "PACMAN", "QMODEM", "PCTALK", "KERMIT", "XMODEM",
    "PROCOMM", "DBASE", "LOTUS", "CALC",   "EDIT",   "WORD",   "SPELL",  "SORT",
    "DIR",     "ARC",   "PKARC", "SQ",     "USQ",    "LU",     "BASIC",  "TURBO",
    "PASCAL",  "ASM",   "DEBUG", "UTIL",   "DISK",   "FORMAT", "COPY",   "BACKUP",
    "PRINT",   "FONT",  "GRAPH", "PAINT",  "MUSIC",  "TAX",    "CHECK",  "BUDGET",
    "MAIL",    "LABEL", "RBBS",  "CONFIG", "MENU",   "HELP",   "NEWS",   "BULLET"};
constexpr std::array<std::string_view, 16> extensions = {"ARC", "ZIP", "EXE", "COM", "LBR", "TXT",
                                                         "DOC", "BAS", "PAS", "C",   "ASM", "DAT",
                                                         "BAT", "SYS", "HLP", "PIC"};
constexpr std::array<std::string_view, 3> drives = {"A:", "B:", "C:"};
constexpr std::array<std::string_view, 12> other_activities = {
    "   Read messages 1 to 20",  "   Left message to SYSOP",
    "   Viewed bulletin 3",      "   Viewed the list of files downloaded most",
    "   Joined conference 2",    "   Time limit reached",
    "   Carrier dropped",        "   Logoff",
    "     Listed new files",     "     Searched files for GAME",
    "   Questionnaire answered", "   Scanned messages 100 to 180"};
// Bytes of code page 437 letters for names in the random-bytes mode.
constexpr std::array<char, 10> high_letters = {'\x81', '\x94', '\x99', '\x8e', '\x9a',
                                               '\xa5', '\x84', '\x82', '\x90', '\xe1'};

constexpr std::array<std::string_view, 12> activity_keywords = {"Downloaded",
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
                                                                "Password changed to"};
constexpr std::array<std::string_view, 9> logon_keywords = {
    "SYSOP on",    "LOGON DENIED", "1200 BAUD", "300 BAUD", "8 DATA BITS",
    "7 DATA BITS", "N,8,1",        "E,7,1",     "on at"};

template <std::size_t N>
bool holds_any(std::string_view text, const std::array<std::string_view, N>& keywords) {
  return std::any_of(keywords.begin(), keywords.end(), [text](std::string_view keyword) {
    return text.find(keyword) != std::string_view::npos;
  });
}

// Days since 1 January 1970 to a civil date (proleptic Gregorian).
inline void civil_from_days(long days, int& year, int& month, int& day) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

inline long days_from_civil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yoe = year - era * 400;
  const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline std::string two_digits(long value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// MM-DD-YY of an absolute minute (minutes since 1 January 1970).
inline std::string date_text(long minute) {
  int year = 0, month = 0, day = 0;
  civil_from_days(minute / 1440, year, month, day);
  return two_digits(month) + "-" + two_digits(day) + "-" + two_digits(year % 100);
}

// The board's clock: morning hours with their leading zero ("09:05 AM", "00:10 AM"), noon as
// "12:30 PM", afternoon hours below 10 with a leading blank (" 9:05 PM").
inline std::string time_text(long minute) {
  const long hour = minute / 60 % 24;
  const long minutes = minute % 60;
  if (hour < 12) return two_digits(hour) + ":" + two_digits(minutes) + " AM";
  if (hour == 12) return "12:" + two_digits(minutes) + " PM";
  const long afternoon = hour - 12;
  const std::string hours = afternoon < 10
                                ? " " + std::string(1, static_cast<char>('0' + afternoon))
                                : two_digits(afternoon);
  return hours + ":" + two_digits(minutes) + " PM";
}

inline std::string padded(std::string text, std::size_t length, char fill = ' ') {
  if (text.size() > length) throw std::logic_error("line too long: " + text);
  text.resize(length, fill);
  return text;
}

class Generator {
 public:
  explicit Generator(const GeneratorOptions& options) : options_(options), random_(options.seed) {
    if (options_.records < 0) throw std::invalid_argument("--records must not be negative");
    if (options_.distinct_files < 1)
      throw std::invalid_argument("--distinct-files must be at least 1");
    if (options_.overflow && options_.distinct_files <= table_limit) {
      options_.distinct_files = table_limit + 1;
    }
  }

  GeneratedLog run() {
    plan_calls();
    assign_times();
    make_file_names();
    GeneratedLog log;
    log.bytes.reserve(static_cast<std::size_t>(options_.records) * record_length);
    for (const CallPlan& call : calls_) write_call(call, log.bytes);
    if (log.bytes.size() != static_cast<std::size_t>(options_.records) * record_length) {
      throw std::logic_error("generator wrote the wrong number of records");
    }
    log.expected = account();
    return log;
  }

 private:
  // --- Planning: which lines each call has, within the number of records asked for. ---

  int geometric(double mean, int cap) {
    const double q = mean / (1 + mean);
    int n = 0;
    while (n < cap && random_.chance(q)) ++n;
    return n;
  }

  CallPlan plan_one_call(double download_mean) {
    CallPlan call;
    const double roll = random_.unit();
    call.kind = roll < 0.04   ? Kind::denied_logon
                : roll < 0.07 ? Kind::sysop_logon
                              : Kind::caller_logon;
    auto& lines = call.activities;
    if (call.kind == Kind::caller_logon) {
      lines.insert(lines.end(), static_cast<std::size_t>(geometric(download_mean, 12)),
                   Kind::download);
      if (random_.chance(0.12)) lines.push_back(Kind::upload);
      if (random_.chance(0.10)) lines.push_back(Kind::download_abort);
      lines.insert(lines.end(), static_cast<std::size_t>(geometric(0.6, 3)), Kind::other_activity);
      const std::array<std::pair<Kind, double>, 8> rare = {{{Kind::switched_450, 0.02},
                                                            {Kind::temp_password, 0.02},
                                                            {Kind::operator_paged, 0.06},
                                                            {Kind::security_violation, 0.02},
                                                            {Kind::automatic_lockout, 0.01},
                                                            {Kind::locked_out_attempt, 0.01},
                                                            {Kind::password_failed, 0.04},
                                                            {Kind::password_changed, 0.03}}};
      for (const auto& [kind, p] : rare) {
        if (random_.chance(p)) lines.push_back(kind);
      }
      random_.shuffle(lines);
      // A call that ends on a lockout has it last.
      const auto lockout = std::find(lines.begin(), lines.end(), Kind::automatic_lockout);
      if (lockout != lines.end()) std::rotate(lockout, lockout + 1, lines.end());
    } else if (call.kind == Kind::sysop_logon) {
      lines.insert(lines.end(), static_cast<std::size_t>(geometric(0.4, 4)), Kind::download);
      if (random_.chance(0.2)) lines.push_back(Kind::upload);
      if (random_.chance(0.3)) lines.push_back(Kind::temp_password);
      if (random_.chance(0.15)) lines.push_back(Kind::password_changed);
      lines.insert(lines.end(), static_cast<std::size_t>(geometric(0.3, 2)), Kind::other_activity);
      random_.shuffle(lines);
      if (random_.chance(0.6)) lines.push_back(Kind::exited_to_dos);
    }
    if (random_.chance(0.03)) call.after.push_back(Kind::empty_record);
    if (options_.random_bytes) {
      if (random_.chance(0.08)) call.after.push_back(Kind::other_activity);
      if (random_.chance(0.05)) call.after.push_back(Kind::empty_record);
      if (random_.chance(0.04)) call.after.push_back(Kind::garbage_pair);
      random_.shuffle(call.after);
    }
    return call;
  }

  static int records_of(Kind kind) {
    return kind == Kind::caller_logon || kind == Kind::sysop_logon || kind == Kind::denied_logon ||
                   kind == Kind::garbage_pair
               ? 2
               : 1;
  }

  static int records_of(const CallPlan& call) {
    int n = records_of(call.kind);
    for (Kind k : call.activities) n += records_of(k);
    for (Kind k : call.after) n += records_of(k);
    return n;
  }

  // Cut a call down to the records that are left; a single record left over is an empty one.
  static void fit(CallPlan& call, int left) {
    while (records_of(call) > left && !call.after.empty()) call.after.pop_back();
    while (records_of(call) > left && !call.activities.empty()) call.activities.pop_back();
  }

  std::vector<CallPlan> plan_with(double download_mean) {
    std::vector<CallPlan> calls;
    int left = options_.records;
    while (left > 0) {
      if (left == 1) {
        CallPlan filler;
        filler.kind = Kind::empty_record;
        calls.push_back(filler);
        break;
      }
      CallPlan call = plan_one_call(download_mean);
      fit(call, left);
      left -= records_of(call);
      calls.push_back(std::move(call));
    }
    return calls;
  }

  static long downloads_in(const std::vector<CallPlan>& calls) {
    long n = 0;
    for (const CallPlan& call : calls) {
      n += std::count(call.activities.begin(), call.activities.end(), Kind::download);
    }
    return n;
  }

  // Enough downloads that every one of the different file names is downloaded at least once.
  void plan_calls() {
    const Random start = random_;
    double download_mean = 1.4;
    // A log asked to overflow the table gets as many downloads as that takes; any other keeps
    // a realistic mix and downloads fewer names if it is short.
    const int attempts = options_.overflow ? 8 : 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
      random_ = start;
      calls_ = plan_with(download_mean);
      if (downloads_in(calls_) >= options_.distinct_files || options_.records < 2) break;
      download_mean *= 1.5;
    }
    if (options_.overflow && downloads_in(calls_) < options_.distinct_files) {
      throw std::invalid_argument("too few records for more than 500 different file names");
    }
  }

  // --- Time: calls follow one another on the one line, the oldest first. ---

  long call_duration(double mean_seconds) {
    const double u = std::max(random_.unit(), 1e-9);
    const double seconds = 30 + (mean_seconds - 30) * -std::log(u);
    return std::min(static_cast<long>(seconds), 2L * 3600 + 59 * 60 + 59);
  }

  void assign_times() {
    long calls = 0;
    for (const CallPlan& call : calls_) calls += call.kind == Kind::empty_record ? 0 : 1;
    // About a quarter of an hour a call; less in a long log, so that the connect time stays
    // far below 546 hours (32767 minutes).
    const double budget_seconds = 480.0 * 3600;
    const double mean = std::clamp(
        calls > 0 ? budget_seconds / static_cast<double>(calls) * 0.6 : 900.0, 60.0, 900.0);
    long total = 0;
    for (CallPlan& call : calls_) {
      if (call.kind == Kind::denied_logon) {
        call.duration_seconds = random_.between(5, 50);
      } else if (call.kind != Kind::empty_record) {
        call.duration_seconds = call_duration(mean);
        total += call.duration_seconds;
      }
    }
    if (static_cast<double>(total) > budget_seconds) {
      for (CallPlan& call : calls_) {
        if (call.kind == Kind::caller_logon || call.kind == Kind::sysop_logon) {
          call.duration_seconds = static_cast<long>(static_cast<double>(call.duration_seconds) *
                                                    budget_seconds / static_cast<double>(total));
        }
      }
    }
    // The log begins on some evening between 1985 and 1987.
    long minute = (days_from_civil(1985, 1, 1) + random_.between(0, 1000)) * 1440 +
                  random_.between(17 * 60, 22 * 60);
    const double mean_gap = 3 * mean / 60;
    for (CallPlan& call : calls_) {
      call.start_minute = minute;
      const double u = std::max(random_.unit(), 1e-9);
      minute += (call.duration_seconds + 59) / 60 + 1 + static_cast<long>(mean_gap * -std::log(u));
    }
  }

  // --- File names: a set of different names, each downloaded at least once. ---

  std::string stem_name() {
    std::string stem(random_.pick(name_stems));
    if (random_.chance(0.6)) stem += std::to_string(random_.between(1, 99));
    if (stem.size() > 8) stem.resize(8);
    return stem + "." + std::string(random_.pick(extensions));
  }

  FileName odd_file_name(int which) {
    std::string stem = stem_name();
    switch (which % 6) {
      case 0: {  // letters of code page 437 past 127
        stem[0] = random_.pick(high_letters);
        return {stem, stem};
      }
      case 1: {  // lower case: a different name
        std::transform(stem.begin(), stem.end(), stem.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        return {stem, stem};
      }
      case 2: {  // cut at the "="
        const std::string head = stem.substr(0, std::min<std::size_t>(stem.size(), 5));
        return {head + "=" + std::to_string(random_.between(1, 99)), head};
      }
      case 3: {  // a blank before the "=" stays
        const std::string head =
            "A " + std::string(1, static_cast<char>('A' + random_.between(0, 25)));
        return {head + "=X.ZIP", head};
      }
      case 4: {  // twelve characters, no cut
        std::string full = "NEWFILE" + two_digits(random_.between(0, 99)) + ".TXT";
        full.resize(12, 'Z');
        return {full, full};
      }
      default: {  // a control byte inside
        stem[1] = static_cast<char>(random_.between(1, 31));
        return {stem, stem};
      }
    }
  }

  void make_file_names() {
    std::set<std::string> taken;
    int odd = 0;
    std::vector<FileName> pool;
    for (int attempt = 0; static_cast<int>(pool.size()) < options_.distinct_files; ++attempt) {
      FileName name;
      if (options_.random_bytes && random_.chance(0.1)) {
        name = odd_file_name(odd++);
      } else if (attempt < 50 * options_.distinct_files) {
        const std::string stem = stem_name();
        name = {stem, stem};
      } else {
        const std::string numbered = "FILE" + std::to_string(pool.size()) + ".ZIP";
        name = {numbered, numbered};
      }
      if (taken.insert(name.table_name).second) pool.push_back(name);
    }
    if (options_.random_bytes) pool.front() = {"=EMPTY.TXT", ""};  // an empty name is a name too

    const long downloads = downloads_in(calls_);
    std::vector<FileName> order;
    for (std::size_t i = 0; i < pool.size() && static_cast<long>(order.size()) < downloads; ++i) {
      order.push_back(pool[i]);
    }
    // The rest: some files are far more popular than others.
    while (static_cast<long>(order.size()) < downloads) {
      const double u = random_.unit();
      order.push_back(pool[static_cast<std::size_t>(u * u * u * static_cast<double>(pool.size()))]);
    }
    random_.shuffle(order);
    download_names_ = std::move(order);
    upload_pool_ = pool;
  }

  // --- Writing. ---

  std::string person_name() {
    for (;;) {
      std::string name =
          std::string(random_.pick(first_names)) + " " + std::string(random_.pick(last_names));
      if (options_.random_bytes && random_.chance(0.15)) {
        name[name.size() - 2] = random_.pick(high_letters);
      }
      if (!holds_any(name, logon_keywords)) return name;
    }
  }

  std::string city_name() {
    std::string city(random_.pick(cities));
    if (options_.random_bytes && random_.chance(0.1)) {
      city[1] = static_cast<char>(random_.between(1, 31));  // a control byte, ESC included
      if (random_.chance(0.5)) city[1] = '\x1b';
    }
    return city;
  }

  // hh:mm:ss; in the random-bytes mode now and then a field the reader takes as 0 or with a
  // leading blank. Returns the text and sets what the reader adds.
  std::string duration_text(long seconds, long& adds) {
    long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    std::string hh = two_digits(h), mm = two_digits(m), ss = two_digits(s);
    if (options_.random_bytes) {
      const int variant = random_.between(0, 19);
      if (variant == 0) hh = "  ", h = 0;
      if (variant == 1) mm = "--", m = 0;
      if (variant == 2 && h < 10) hh = " " + std::string(1, static_cast<char>('0' + h));
      if (variant == 3) ss = "??", s = 0;
    }
    adds = h * 3600 + m * 60 + s;
    return hh + ":" + mm + ":" + ss;
  }

  void write_logon(const CallPlan& call, std::string& out) {
    Entry entry;
    entry.kind = call.kind;
    entry.date = date_text(call.start_minute);
    entry.time = time_text(call.start_minute);
    const std::string when = " on at " + entry.date + ", " + entry.time;
    std::string text;
    for (int attempt = 0;; ++attempt) {
      if (call.kind == Kind::sysop_logon) {
        entry.speed = random_.chance(0.7) ? 1200 : 300;
        text = "SYSOP" + when + " from REMOTE, " + std::to_string(entry.speed) +
               " BAUD, NO PARITY, 8 DATA BITS, 1 STOP BIT";
      } else if (call.kind == Kind::denied_logon) {
        const bool seven = random_.chance(0.6);
        text = person_name() + when + "***** LOGON DENIED *****, " + (seven ? "300" : "1200") +
               " BAUD, " + (seven ? "EVEN PARITY, 7" : "NO PARITY, 8") + " DATA BITS, 1 STOP BIT.";
      } else {
        const double roll = random_.unit();
        entry.speed = roll < 0.7 ? 1200 : roll < 0.92 ? 300 : 2400;
        entry.data_bits = random_.chance(entry.speed == 300 ? 0.45 : 0.1) ? 7 : 8;
        std::string format = entry.data_bits == 8 ? "N,8,1" : "E,7,1";
        if (random_.chance(0.05)) {
          format = entry.data_bits == 8 ? "NO PARITY, 8 DATA BITS, 1 STOP BIT"
                                        : "EVEN PARITY, 7 DATA BITS, 1 STOP BIT";
        }
        text = person_name() + when + " from " + city_name() + ", " + std::to_string(entry.speed) +
               " BAUD, " + format;
      }
      // The second record must not begin with three blanks, or the scan would not pair the two.
      if (text.size() <= 120 && padded(text, 120).compare(64, 3, "   ") != 0) break;
      if (attempt > 100) throw std::logic_error("no logon line of the right length");
    }
    // The caller and the city as the line holds them (taken from the text, so that the random
    // numbers drawn stay those of every earlier version of the generator).
    entry.minute = call.start_minute;
    entry.name = text.substr(0, text.find(when));
    if (call.kind == Kind::sysop_logon) {
      entry.city = "REMOTE";
    } else if (call.kind == Kind::caller_logon) {
      const std::size_t city = entry.name.size() + when.size() + std::string_view(" from ").size();
      entry.city =
          text.substr(city, text.rfind(", " + std::to_string(entry.speed) + " BAUD") - city);
    }
    long adds = 0;
    const std::string duration = duration_text(call.duration_seconds, adds);
    entry.duration_seconds = call.kind == Kind::denied_logon ? 0 : adds;
    const std::string line = padded(text, 120) + duration;
    push(entry, line, out);
  }

  std::string garbage(std::size_t length) {
    std::string bytes(length, ' ');
    for (char& c : bytes) c = static_cast<char>(random_.between(0, 255));
    return bytes;
  }

  void write_garbage_pair(long seconds, std::string& out) {
    for (;;) {
      std::string pair = garbage(logon_length);
      pair[64] = static_cast<char>(random_.between('!', '~'));  // not an activity line
      pair[68] = static_cast<char>(random_.between(1, 255));    // not an empty record
      Entry entry;
      entry.kind = Kind::garbage_pair;
      long adds = 0;
      const long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
      pair.replace(120, 8, two_digits(h) + ":" + two_digits(m) + ":" + two_digits(s));
      adds = h * 3600 + m * 60 + s;
      entry.duration_seconds = adds;
      if (holds_any(pair, logon_keywords)) continue;
      push(entry, pair, out);
      return;
    }
  }

  void write_empty(std::string& out) {
    Entry entry;
    entry.kind = Kind::empty_record;
    if (!options_.random_bytes || random_.chance(0.5)) {
      push(entry, std::string(record_length, '\0'), out);
      return;
    }
    std::string record = garbage(record_length);
    record[0] = static_cast<char>(random_.between('!', 255));  // not three blanks
    record[4] = record[5] = record[6] = '\0';
    push(entry, record, out);
  }

  std::string random_word(int length) {
    std::string word;
    for (int i = 0; i < length; ++i) {
      word += random_.chance(0.7) ? static_cast<char>('A' + random_.between(0, 25))
                                  : static_cast<char>('0' + random_.between(0, 9));
    }
    return word;
  }

  std::string garbage_activity() {
    if (random_.chance(0.3)) {  // three blanks and NULs at positions 5 to 7: still activity
      std::string record(record_length, '\0');
      record[0] = record[1] = record[2] = ' ';
      return record;
    }
    for (;;) {
      std::string record = "   " + garbage(record_length - 3);
      if (random_.chance(0.3)) record.replace(3, 24, "downloaded at 10:15 PM  ");
      if (!holds_any(record, activity_keywords)) return record;
    }
  }

  void write_transfer(Entry& entry, std::string line, std::string& out) {
    const double roll = options_.random_bytes ? random_.unit() : 1.0;
    if (roll < 0.08) {
      entry.says_protocol = false;  // the letter of the transfer before it counts
    } else if (roll < 0.12) {
      entry.letter = '\0';  // "using " ends the line: no letter
      line = padded(line, record_length - 6) + "using ";
    } else {
      const double pick = random_.unit();
      entry.letter = pick < 0.55   ? 'X'
                     : pick < 0.65 ? 'x'
                     : pick < 0.85 ? 'A'
                     : pick < 0.93 ? 'a'
                                   : 'Y';
      if (options_.random_bytes && random_.chance(0.05)) entry.letter = '\xb0';
      line += " using ";
      line += entry.letter;
    }
    push(entry, padded(line, record_length), out);
  }

  void write_activity(Kind kind, long minute, std::string& out) {
    Entry entry;
    entry.kind = kind;
    const std::string at = " at " + time_text(minute);
    const std::string drive(random_.chance(0.8) ? drives[1] : random_.pick(drives));
    switch (kind) {
      case Kind::download: {
        const FileName& name = download_names_[next_download_++];
        entry.table_name = name.table_name;
        write_transfer(entry, "     " + drive + name.written + " Downloaded" + at, out);
        return;
      }
      case Kind::upload: {
        const FileName& name = upload_pool_[static_cast<std::size_t>(
            random_.between(0, static_cast<int>(upload_pool_.size()) - 1))];
        entry.table_name = name.table_name;
        write_transfer(entry, "     " + drive + name.written + " >> uploaded <<" + at, out);
        return;
      }
      case Kind::download_abort: {
        const FileName& name = upload_pool_[static_cast<std::size_t>(
            random_.between(0, static_cast<int>(upload_pool_.size()) - 1))];
        // An aborted upload says both; it counts as a download abort.
        const bool upload = options_.random_bytes && random_.chance(0.3);
        push(entry,
             padded("     " + drive + name.written +
                        (upload ? " >> uploaded << Aborted" : " Aborted") + at,
                    record_length),
             out);
        return;
      }
      case Kind::switched_450:
        push(entry, padded("   Change to 450 baud completed" + at, record_length), out);
        return;
      case Kind::temp_password:
        push(entry,
             padded(
                 "   Temp password, time limit " + std::to_string(random_.between(30, 90)) + " min",
                 record_length),
             out);
        return;
      case Kind::operator_paged:
        push(entry, padded("   Operator paged" + at, record_length), out);
        return;
      case Kind::security_violation:
        push(entry,
             padded("   SV! Tried command " +
                        std::string(1, static_cast<char>('A' + random_.between(0, 25))),
                    record_length),
             out);
        return;
      case Kind::automatic_lockout:
        push(entry, padded("   Automatic Lockout of " + person_name(), record_length), out);
        return;
      case Kind::exited_to_dos:
        push(entry, padded("   Exited to DOS" + at, record_length), out);
        return;
      case Kind::locked_out_attempt:
        push(entry, padded("   Locked out attempt by " + person_name(), record_length), out);
        return;
      case Kind::password_failed:
        push(entry,
             padded("   Password Attempt Failed: " + random_word(random_.between(3, 8)),
                    record_length),
             out);
        return;
      case Kind::password_changed:
        push(entry,
             padded("   Password changed to " + random_word(random_.between(4, 8)), record_length),
             out);
        return;
      default: {
        if (options_.random_bytes && random_.chance(0.3)) {
          push(entry, garbage_activity(), out);
        } else {
          push(entry, padded(std::string(random_.pick(other_activities)), record_length), out);
        }
        return;
      }
    }
  }

  void write_call(const CallPlan& call, std::string& out) {
    if (call.kind == Kind::empty_record) {
      write_empty(out);
      return;
    }
    write_logon(call, out);
    // The activity lines at times within the call, in order.
    std::vector<long> offsets;
    for (std::size_t i = 0; i < call.activities.size(); ++i) {
      offsets.push_back(random_.between(0, static_cast<int>(call.duration_seconds / 60)));
    }
    std::sort(offsets.begin(), offsets.end());
    for (std::size_t i = 0; i < call.activities.size(); ++i) {
      write_activity(call.activities[i], call.start_minute + offsets[i], out);
    }
    for (Kind kind : call.after) {
      if (kind == Kind::empty_record) {
        write_empty(out);
      } else if (kind == Kind::garbage_pair) {
        write_garbage_pair(random_.between(0, 600), out);
      } else {
        Entry entry;
        entry.kind = kind;
        push(entry, garbage_activity(), out);
      }
    }
  }

  void push(Entry entry, const std::string& bytes, std::string& out) {
    if (bytes.size() % record_length != 0) throw std::logic_error("not whole records");
    entry.record = static_cast<int>(out.size() / record_length) + 1;
    entry.bytes = bytes;
    out += bytes;
    entries_.push_back(std::move(entry));
  }

  // --- The account: what the scan must find, from the generator's own record of each line,
  // taken in the order the scan meets them (the last record first). ---

  static bool is_logon(Kind kind) {
    return kind == Kind::caller_logon || kind == Kind::sysop_logon || kind == Kind::denied_logon ||
           kind == Kind::garbage_pair;
  }

  // Whether each entry counts under the date filter: a session (a logon line and the lines after
  // it up to the next) counts when its logon day is within the days; lines before the first
  // logon line and the sessions of logon lines without a date do not.
  std::vector<bool> counted_entries(ExpectedCounts& e) const {
    std::vector<bool> counted(entries_.size(), true);
    if (!options_.counted_days) return counted;
    const auto [from, to] = *options_.counted_days;
    bool in_session = false;
    bool keep = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& entry = entries_[i];
      if (is_logon(entry.kind)) {
        in_session = true;
        if (entry.kind == Kind::garbage_pair) {
          keep = false;
          ++e.logons_without_date;
        } else {
          const auto number = [&](std::size_t at) { return std::stol(entry.date.substr(at, 2)); };
          const long year = number(6);
          const long day =
              days_from_civil(year <= 83 ? 2000 + year : 1900 + year, number(0), number(3));
          keep = day >= from && day <= to;
          if (!keep) ++e.sessions_left_out;
        }
      } else if (!in_session) {
        keep = false;
        if (entry.kind != Kind::empty_record) ++e.lines_before_first_logon;
      }
      counted[i] = keep;
    }
    return counted;
  }

  // The calls in file order; a session's downloads and uploads are those up to the next logon
  // line (denied and garbage pairs included).
  std::vector<WrittenCall> written_calls(const std::vector<bool>& counted) const {
    std::vector<WrittenCall> calls;
    bool in_call = false;  // the lines in hand belong to the last call's session
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& entry = entries_[i];
      if (is_logon(entry.kind)) {
        in_call = false;
        if (entry.kind != Kind::caller_logon && entry.kind != Kind::sysop_logon) continue;
        WrittenCall call;
        call.record = entry.record;
        call.sysop = entry.kind == Kind::sysop_logon;
        call.date = entry.date;
        call.time = entry.time;
        call.minute = entry.minute;
        call.name = entry.name;
        call.city = entry.city;
        call.speed = entry.speed;
        call.duration_seconds = entry.duration_seconds;
        call.counted = counted[i];
        calls.push_back(std::move(call));
        in_call = true;
      } else if (in_call) {
        calls.back().downloads += entry.kind == Kind::download ? 1 : 0;
        calls.back().uploads += entry.kind == Kind::upload ? 1 : 0;
      }
    }
    return calls;
  }

  static std::string kind_name(Kind kind) {
    switch (kind) {
      case Kind::download:
        return "files_downloaded";
      case Kind::download_abort:
        return "download_aborts";
      case Kind::upload:
        return "files_uploaded";
      case Kind::switched_450:
        return "calls_switched_450";
      case Kind::temp_password:
        return "security_limit_changes";
      case Kind::operator_paged:
        return "operator_pages";
      case Kind::security_violation:
        return "security_violations";
      case Kind::automatic_lockout:
        return "users_locked_out";
      case Kind::exited_to_dos:
        return "exits_to_dos";
      case Kind::locked_out_attempt:
        return "locked_out_attempts";
      case Kind::password_failed:
        return "password_failures";
      case Kind::password_changed:
        return "password_changes";
      case Kind::other_activity:
        return "other";
      case Kind::empty_record:
        return "empty";
      case Kind::sysop_logon:
        return "sysop_session";
      case Kind::denied_logon:
        return "logon_denied";
      case Kind::caller_logon:
      case Kind::garbage_pair:  // no keyword of a logon line: a caller's kind
        break;
    }
    return "logon";
  }

  // Every line in file order: the session that holds it (a caller's or the sysop's logon line
  // and the lines after it, up to the next logon line) and, for a transfer, the protocol as
  // the scan counts it: the letter of the line, or of the transfer line after it that says one.
  std::vector<WrittenLine> written_lines(const std::vector<bool>& counted) const {
    std::vector<WrittenLine> lines(entries_.size());
    int call_record = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& entry = entries_[i];
      WrittenLine& line = lines[i];
      if (is_logon(entry.kind)) {
        const bool call = entry.kind == Kind::caller_logon || entry.kind == Kind::sysop_logon;
        call_record = call ? entry.record : 0;
      }
      line.record = entry.record;
      line.kind = kind_name(entry.kind);
      line.call_record = call_record;
      line.counted = counted[i];
      line.bytes = entry.bytes;
      line.transfer = entry.kind == Kind::download || entry.kind == Kind::upload;
      if (line.transfer) line.file = entry.table_name;
    }
    std::string letter;
    for (std::size_t i = entries_.size(); i-- > 0;) {
      const Entry& entry = entries_[i];
      if (!lines[i].transfer) continue;
      if (entry.says_protocol)
        letter = entry.letter == '\0' ? std::string() : std::string(1, entry.letter);
      lines[i].xmodem = letter == "X" || letter == "x";
    }
    return lines;
  }

  ExpectedCounts account() const {
    ExpectedCounts e;
    e.records = options_.records;
    const std::vector<bool> counted = counted_entries(e);
    e.calls = written_calls(counted);
    e.lines = written_lines(counted);
    const bool filtered = options_.counted_days.has_value();
    std::map<std::string, std::size_t> slot_of;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
      const Entry& entry = *it;
      const bool counts = counted[static_cast<std::size_t>(entries_.rend() - it - 1)];
      if (!counts) {
        // Still read: the protocol letter carries over every line, counted or not, and a name
        // takes its place in the table where the scan first meets it.
        if ((entry.kind == Kind::download || entry.kind == Kind::upload) && entry.says_protocol) {
          e.protocol_letter = entry.letter == '\0' ? std::string() : std::string(1, entry.letter);
        }
        if (entry.kind == Kind::download && slot_of.find(entry.table_name) == slot_of.end()) {
          slot_of.emplace(entry.table_name, e.downloads.size());
          e.downloads.emplace_back(entry.table_name, 0);
        }
        if (entry.kind == Kind::empty_record)
          ++e.empty_records;
        else if (is_logon(entry.kind))
          ++e.logon_pairs;
        else
          ++e.activity_lines;
        continue;
      }
      switch (entry.kind) {
        case Kind::download:
        case Kind::upload: {
          ++e.activity_lines;
          if (entry.says_protocol) {
            e.protocol_letter = entry.letter == '\0' ? std::string() : std::string(1, entry.letter);
          }
          const bool xmodem = e.protocol_letter == "X" || e.protocol_letter == "x";
          if (entry.kind == Kind::upload) {
            ++e.files_uploaded;
            ++(xmodem ? e.uploads_xmodem : e.uploads_ascii);
            break;
          }
          ++e.files_downloaded;
          ++(xmodem ? e.downloads_xmodem : e.downloads_ascii);
          const auto found = slot_of.find(entry.table_name);
          if (found != slot_of.end()) {
            ++e.downloads[found->second].second;
            break;
          }
          slot_of.emplace(entry.table_name, e.downloads.size());
          e.downloads.emplace_back(entry.table_name, 1);
          if (!filtered && static_cast<int>(e.downloads.size()) > table_limit) {
            e.overflow_record = entry.record;
            return e;
          }
          break;
        }
        case Kind::download_abort:
          ++e.activity_lines;
          ++e.download_aborts;
          break;
        case Kind::switched_450:
          ++e.activity_lines;
          ++e.calls_switched_450;
          break;
        case Kind::temp_password:
          ++e.activity_lines;
          ++e.security_limit_changes;
          break;
        case Kind::operator_paged:
          ++e.activity_lines;
          ++e.operator_pages;
          break;
        case Kind::security_violation:
          ++e.activity_lines;
          ++e.security_violations;
          break;
        case Kind::automatic_lockout:
          ++e.activity_lines;
          ++e.users_locked_out;
          break;
        case Kind::exited_to_dos:
          ++e.activity_lines;
          ++e.exits_to_dos;
          break;
        case Kind::locked_out_attempt:
          ++e.activity_lines;
          ++e.locked_out_attempts;
          break;
        case Kind::password_failed:
          ++e.activity_lines;
          ++e.password_failures;
          break;
        case Kind::password_changed:
          ++e.activity_lines;
          ++e.password_changes;
          break;
        case Kind::other_activity:
          ++e.activity_lines;
          break;
        case Kind::empty_record:
          ++e.empty_records;
          break;
        case Kind::denied_logon:
          ++e.logon_pairs;
          ++e.logons_denied;
          break;
        case Kind::garbage_pair:
          ++e.logon_pairs;
          e.session_seconds += entry.duration_seconds;
          break;
        case Kind::caller_logon:
        case Kind::sysop_logon:
          ++e.logon_pairs;
          if (entry.kind == Kind::sysop_logon) {
            ++e.sysop_sessions;
          } else {
            if (entry.speed == 1200) ++e.calls_1200_baud;
            if (entry.speed == 300) ++e.calls_300_baud;
            ++(entry.data_bits == 8 ? e.calls_8_data_bits : e.calls_7_data_bits);
          }
          e.first_logon_date = entry.date;
          e.first_logon_time = entry.time;
          if (e.last_logon_date == " ") {
            e.last_logon_date = entry.date;
            e.last_logon_time = entry.time;
          }
          e.session_seconds += entry.duration_seconds;
          break;
      }
    }
    if (filtered) {
      // Names met only in sessions left out are not in the table.
      std::erase_if(e.downloads, [](const auto& entry) { return entry.second == 0; });
    }
    return e;
  }

  GeneratorOptions options_;
  Random random_;
  std::vector<CallPlan> calls_;
  std::vector<FileName> download_names_;
  std::vector<FileName> upload_pool_;
  std::size_t next_download_ = 0;
  std::vector<Entry> entries_;
};

// A text as the expectations print it: in double quotes, bytes outside printable ASCII (and
// the quote and backslash) as \xNN.
inline std::string quoted_text(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126 || c == '"' || c == '\\') {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace generator_detail

inline GeneratedLog generate_callers(const GeneratorOptions& options) {
  return generator_detail::Generator(options).run();
}

// The expected counts as lines of name=value; texts in double quotes.
inline std::string expected_counts_text(const ExpectedCounts& e) {
  using generator_detail::quoted_text;
  std::string out;
  const auto line = [&out](std::string_view name, const std::string& value) {
    out += name;
    out += '=';
    out += value;
    out += '\n';
  };
  const std::array<std::pair<std::string_view, long>, 29> numbers = {{
      {"records", e.records},
      {"activity_lines", e.activity_lines},
      {"empty_records", e.empty_records},
      {"logon_pairs", e.logon_pairs},
      {"files_downloaded", e.files_downloaded},
      {"downloads_xmodem", e.downloads_xmodem},
      {"downloads_ascii", e.downloads_ascii},
      {"download_aborts", e.download_aborts},
      {"files_uploaded", e.files_uploaded},
      {"uploads_xmodem", e.uploads_xmodem},
      {"uploads_ascii", e.uploads_ascii},
      {"upload_aborts", 0},
      {"calls_switched_450", e.calls_switched_450},
      {"security_limit_changes", e.security_limit_changes},
      {"operator_pages", e.operator_pages},
      {"security_violations", e.security_violations},
      {"users_locked_out", e.users_locked_out},
      {"exits_to_dos", e.exits_to_dos},
      {"locked_out_attempts", e.locked_out_attempts},
      {"password_failures", e.password_failures},
      {"password_changes", e.password_changes},
      {"sysop_sessions", e.sysop_sessions},
      {"logons_denied", e.logons_denied},
      {"calls_1200_baud", e.calls_1200_baud},
      {"calls_300_baud", e.calls_300_baud},
      {"calls_8_data_bits", e.calls_8_data_bits},
      {"calls_7_data_bits", e.calls_7_data_bits},
      {"session_seconds", e.session_seconds},
      {"distinct_files", static_cast<long>(e.downloads.size())},
  }};
  for (const auto& [name, value] : numbers) line(name, std::to_string(value));
  line("download_overflow", e.overflow_record != 0 ? "1" : "0");
  line("overflow_record", std::to_string(e.overflow_record));
  line("first_logon_date", quoted_text(e.first_logon_date));
  line("first_logon_time", quoted_text(e.first_logon_time));
  line("last_logon_date", quoted_text(e.last_logon_date));
  line("last_logon_time", quoted_text(e.last_logon_time));
  line("protocol_letter", quoted_text(e.protocol_letter));
  for (const auto& [name, count] : e.downloads)
    line("download", quoted_text(name) + " " + std::to_string(count));
  return out;
}

// Every call, transfer and line of the log (of the sessions counted, with counted_days), one
// JSON object a line in file order: "table" (calls, transfers or events) and the columns of
// that table as the program names them, each text as the hexadecimal digits of its bytes
// (name_hex, city_hex, file_hex, text_hex; text_hex null for an empty record).
inline std::string expected_rows_text(const ExpectedCounts& e) {
  static constexpr char hex[] = "0123456789abcdef";
  const auto hex_text = [](std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
      out += hex[static_cast<unsigned char>(c) >> 4];
      out += hex[static_cast<unsigned char>(c) & 15];
    }
    return out + "\"";
  };
  const auto call_record = [](int record) {
    return record == 0 ? std::string("null") : std::to_string(record);
  };
  std::string out;
  for (const WrittenCall& call : e.calls) {
    if (!call.counted) continue;
    int year = 0;
    int month = 0;
    int day = 0;
    generator_detail::civil_from_days(call.minute / 1440, year, month, day);
    out += "{\"table\":\"calls\",\"record\":" + std::to_string(call.record) + ",\"date\":\"" +
           std::to_string(year) + "-" + generator_detail::two_digits(month) + "-" +
           generator_detail::two_digits(day) + "\",\"time\":\"" +
           generator_detail::two_digits(call.minute % 1440 / 60) + ":" +
           generator_detail::two_digits(call.minute % 60) +
           "\",\"sysop\":" + (call.sysop ? "true" : "false") +
           ",\"name_hex\":" + hex_text(call.name) + ",\"city_hex\":" + hex_text(call.city) +
           ",\"speed\":" + std::to_string(call.speed) +
           ",\"connect_seconds\":" + std::to_string(call.duration_seconds) +
           ",\"downloads\":" + std::to_string(call.downloads) +
           ",\"uploads\":" + std::to_string(call.uploads) + "}\n";
  }
  for (const WrittenLine& line : e.lines) {
    if (!line.counted || !line.transfer) continue;
    out += "{\"table\":\"transfers\",\"record\":" + std::to_string(line.record) +
           ",\"call_record\":" + call_record(line.call_record) + ",\"direction\":\"" +
           (line.kind == "files_downloaded" ? "download" : "upload") +
           "\",\"file_hex\":" + hex_text(line.file) + ",\"protocol\":\"" +
           (line.xmodem ? "xmodem" : "ascii") + "\"}\n";
  }
  for (const WrittenLine& line : e.lines) {
    if (!line.counted) continue;
    out += "{\"table\":\"events\",\"record\":" + std::to_string(line.record) +
           ",\"call_record\":" + call_record(line.call_record) + ",\"kind\":\"" + line.kind +
           "\",\"text_hex\":" + (line.kind == "empty" ? "null" : hex_text(line.bytes)) + "}\n";
  }
  return out;
}

}  // namespace lwt::tools
