// The CALLERS file as records of 64 bytes, read through the backward block buffer.

#include "io/record_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "support/error_raised.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using test::error_raised_by;
using test::TempDir;

// Record k: its number in eight digits, then 56 bytes that differ from record to record and
// from position to position, so a record read from the wrong place or shifted shows.
std::string record_bytes(std::int64_t number) {
  char digits[16];
  // Zero padding fills eight places for numbers up to 99999999; the string below copies exactly
  // those eight characters, without the terminating NUL.
  std::snprintf(digits, sizeof digits, "%08lld", static_cast<long long>(number));
  std::string record(digits, 8);
  // The factor 13 is odd, so the 56 bytes of one record all differ. Record 1 goes on with 7, 20,
  // 33 and record 2 with 14, 27, 40. The pattern comes round again after 256 records, where the
  // digits in front still tell the two apart.
  for (int i = 0; i < 56; ++i) record.push_back(static_cast<char>((number * 7 + i * 13) & 0xFF));
  return record;
}

std::string records(std::int64_t count) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * 64);
  // Numbers start at 1, so record k begins at byte (k - 1) * 64: record 3 at byte 128.
  for (std::int64_t k = 1; k <= count; ++k) bytes += record_bytes(k);
  return bytes;
}

TEST(RecordFile, ReadsEveryRecordLastToFirst) {
  TempDir folder;
  // 3000 records: the blocks of the backward buffer end at 3000, 1976 and 952.
  folder.write("CALLERS", records(3000));
  RecordFile file;
  file.open("CALLERS");
  ASSERT_TRUE(file.is_open());
  EXPECT_EQ(file.file_length(), 3000u * 64);
  // A block holds 1024 records, so the way down crosses a border from 1977 to 1976 and again from
  // 953 to 952.
  for (std::int64_t k = 3000; k >= 1; --k) {
    ASSERT_EQ(file.read_record(k), record_bytes(k)) << "record " << k;
  }
}

TEST(RecordFile, ReadsRecordsInAnyOrder) {
  TempDir folder;
  folder.write("CALLERS", records(2500));
  RecordFile file;
  file.open("CALLERS");
  std::vector<std::int64_t> order(2500);
  std::iota(order.begin(), order.end(), 1);
  // The fixed seed keeps the order the same from run to run, so a failure can be repeated.
  std::shuffle(order.begin(), order.end(), std::mt19937(1234));
  for (std::int64_t k : order) ASSERT_EQ(file.read_record(k), record_bytes(k)) << "record " << k;
  // Upwards, and back and forth over a block border.
  for (std::int64_t k = 1; k <= 2500; k += 37) ASSERT_EQ(file.read_record(k), record_bytes(k));
  // With 2500 records the blocks end at 2500, 1476 and 452, which puts 1477 and 1476, and also 453
  // and 452, on opposite sides of a border.
  for (std::int64_t k : {2500, 1477, 1476, 1477, 1, 2500, 453, 452}) {
    ASSERT_EQ(file.read_record(k), record_bytes(k)) << "record " << k;
  }
}

// 32767 is the largest signed 16-bit number; a record number or offset cut to that width would
// fail here.
TEST(RecordFile, AFileOfMoreThan32767RecordsReadsWhole) {
  TempDir folder;
  // 40000 records: the block nearest the file's start is short (64 records).
  const std::int64_t count = 40000;
  const std::string bytes = records(count);
  folder.write("CALLERS", bytes);
  RecordFile file;
  file.open("CALLERS");
  EXPECT_EQ(file.file_length(), bytes.size());
  for (std::int64_t k = count; k >= 1; --k) {
    ASSERT_EQ(file.read_record(k), std::string_view(bytes).substr((k - 1) * 64, 64))
        << "record " << k;
  }
}

TEST(RecordFile, RecordNumbersBelowOneAreBadRecordNumbers) {
  TempDir folder;
  folder.write("CALLERS", records(3));
  RecordFile file;
  file.open("CALLERS");
  ASSERT_EQ(file.read_record(3), record_bytes(3));
  // INT64_MIN is among them because taking 1 from it to form an offset would overflow: the number
  // has to be checked before that subtraction.
  for (std::int64_t number : {0LL, -1LL, -32768LL, static_cast<long long>(INT64_MIN)}) {
    EXPECT_EQ(error_raised_by([&] { file.read_record(number); }), error_code::bad_record_number)
        << number;
  }
  // A refused number must leave the file open and readable.
  EXPECT_EQ(file.read_record(2), record_bytes(2));
}

TEST(RecordFile, AnIncompleteLastRecordIsNoRecordAndReadsAsNulBytesBeyondTheEnd) {
  TempDir folder;
  folder.write("CALLERS", records(3) + "PARTIAL!!!");
  RecordFile file;
  file.open("CALLERS");
  EXPECT_EQ(file.file_length(), 3u * 64 + 10);
  // 202 / 64 is 3 with 10 left over: integer division leaves the incomplete tail out of the record
  // count.
  EXPECT_EQ(file.file_length() / RecordFile::record_length, 3u);
  for (std::int64_t k = 3; k >= 1; --k) EXPECT_EQ(file.read_record(k), record_bytes(k));
  // Record 4 begins at byte 192 and finds 10 bytes, so 54 NUL bytes fill it up. Record 5 begins at
  // 256, wholly past the end, and is still no error.
  EXPECT_EQ(file.read_record(4), "PARTIAL!!!" + std::string(54, '\0'));
  EXPECT_EQ(file.read_record(5), std::string(64, '\0'));
  EXPECT_EQ(file.read_record(1), record_bytes(1));
}

TEST(RecordFile, AnEmptyFileHasLengthZero) {
  TempDir folder;
  folder.write("CALLERS", "");
  RecordFile file;
  file.open("CALLERS");
  EXPECT_TRUE(file.is_open());
  EXPECT_EQ(file.file_length(), 0u);
}

TEST(RecordFile, AFileThatLostBytesSinceItWasOpenedIsALogChanged) {
  TempDir folder;
  folder.write("CALLERS", records(2000));
  RecordFile file;
  file.open("CALLERS");
  for (std::int64_t k = 2000; k >= 1; --k) ASSERT_EQ(file.read_record(k), record_bytes(k));
  std::filesystem::resize_file("CALLERS", 1500 * 64 + 20);
  EXPECT_EQ(file.file_length(), 2000u * 64);  // the length as it was opened
  const auto changed = [&](std::int64_t number) {
    try {
      file.read_record(number);
    } catch (const LogChanged& error) {
      return error.number() == error_code::input_past_end;
    }
    return false;
  };
  // A block that reaches past what the file still holds, by whole records or by a part of one.
  EXPECT_TRUE(changed(2000));
  EXPECT_TRUE(changed(1501));
  // A block that the file still holds whole reads as it did.
  EXPECT_EQ(file.read_record(1500), record_bytes(1500));
  EXPECT_EQ(file.read_record(977), record_bytes(977));
}

TEST(RecordFile, AFileThatGrewSinceItWasOpenedKeepsItsRecordsAndItsTail) {
  TempDir folder;
  folder.write("CALLERS", records(3) + "PARTIAL!!!");
  RecordFile file;
  file.open("CALLERS");
  std::ofstream(folder.path() / "CALLERS", std::ios::app) << std::string(200, 'x');
  EXPECT_EQ(file.file_length(), 3u * 64 + 10);
  EXPECT_EQ(file.read_record(3), record_bytes(3));
  EXPECT_EQ(file.read_record(1), record_bytes(1));
}

TEST(RecordFile, RefusesWhatIsNoRecordFileAndNeverCreatesOne) {
  TempDir folder;
  folder.write("PLAIN", "x");
  std::filesystem::create_directory("FOLDER");
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"CALLERS", error_code::file_not_found},
      {"FOLDER", error_code::path_file_access_error},
      {"PIPE", error_code::path_file_access_error},  // and does not wait for a writer
      {"/dev/zero", error_code::path_file_access_error},
      {"PLAIN/CALLERS", error_code::path_not_found},
      {"", error_code::bad_file_name},
      {"COM1:", error_code::bad_file_name},
      {"scrn:", error_code::bad_file_name},
  };
  for (const auto& c : cases) {
    RecordFile file;
    EXPECT_EQ(error_raised_by([&] { file.open(c.name); }), c.number) << c.name;
    EXPECT_FALSE(file.is_open()) << c.name;
  }
  EXPECT_FALSE(folder.exists("CALLERS"));
}

TEST(RecordFile, ReopensAndClosesAndKnowsItsOwnFile) {
  TempDir folder;
  folder.write("CALLERS", records(5));
  folder.write("OTHER", records(5));
  RecordFile file;
  EXPECT_FALSE(file.is_same_file(STDIN_FILENO));
  file.open("CALLERS");
  EXPECT_EQ(file.read_record(5), record_bytes(5));

  const int same = ::open("CALLERS", O_RDONLY | O_CLOEXEC);
  const int other = ::open("OTHER", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(same, 0);
  ASSERT_GE(other, 0);
  // The comparison goes by the file, not by descriptor number or content: this descriptor comes
  // from a separate open, and OTHER holds the same bytes.
  EXPECT_TRUE(file.is_same_file(same));
  EXPECT_FALSE(file.is_same_file(other));
  EXPECT_FALSE(file.is_same_file(-1));

  // Opening again (the CALLERS file is closed and reopened before the scan) starts afresh.
  folder.write("CALLERS", records(7));
  file.open("CALLERS");
  // 448 bytes, where the first open saw 320: the earlier length must not survive a reopening.
  EXPECT_EQ(file.file_length(), 7u * 64);
  EXPECT_EQ(file.read_record(7), record_bytes(7));

  file.close();
  EXPECT_FALSE(file.is_open());
  // The descriptor is still open, but a closed RecordFile matches no file.
  EXPECT_FALSE(file.is_same_file(same));
  file.close();
  EXPECT_FALSE(file.is_open());
  // A closed file holds no records any more.
  EXPECT_NE(error_raised_by([&] { file.read_record(7); }), 0);
  ::close(same);
  ::close(other);
}

}  // namespace
}  // namespace lwt
