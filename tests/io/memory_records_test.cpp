// Records in memory read exactly as the same bytes read from a file, and an expansion that
// passes its memory limit goes on in an unlinked temporary file.

#include "io/memory_records.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "io/record_file.hpp"
#include "io/source_bytes.hpp"
#include "support/error_raised.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using test::error_raised_by;
using test::same_bytes;
using test::source_bytes;
using test::TempDir;

// Bytes that differ from position to position, so a record read from the wrong place shows.
std::string patterned(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 64 * 13 + 1) & 0xFF);
  }
  return bytes;
}

bool folder_is_empty(const std::filesystem::path& folder) {
  return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

TEST(MemoryRecords, ReadEveryRecordAsTheFileOfTheSameBytes) {
  // Lengths with and without an incomplete last record, below and above one block of the file.
  for (const std::size_t length : {0u, 1u, 63u, 64u, 65u, 6500u, 3000u * 64, 3000u * 64 + 17}) {
    SCOPED_TRACE("length " + std::to_string(length));
    TempDir folder;
    const std::string bytes = patterned(length);
    folder.write("CALLERS", bytes);
    RecordFile file;
    file.open("CALLERS");
    const auto shared = std::make_shared<const std::string>(bytes);
    MemoryRecords owning{std::string(bytes)};
    MemoryRecords sharing{shared};
    MemoryRecords viewing{std::string_view(*shared)};
    for (MemoryRecords* memory : {&owning, &sharing, &viewing}) {
      ASSERT_EQ(memory->record_count(), file.record_count());
      ASSERT_EQ(memory->tail_bytes(), file.tail_bytes());
      ASSERT_EQ(memory->byte_length(), length);
      // Past the end too: the incomplete record, then NUL bytes, as the file reads them.
      for (std::int64_t n = file.record_count() + 2; n >= 1; --n) {
        ASSERT_EQ(memory->read_record(n), file.read_record(n)) << "record " << n;
      }
      EXPECT_EQ(error_raised_by([&] { memory->read_record(0); }), error_code::bad_record_number);
    }
  }
}

TEST(MemoryRecords, SourcesOverSharedBytesReadThemInPlaceInParallel) {
  const auto shared = std::make_shared<const std::string>(patterned(5000 * 64 + 9));
  std::vector<std::string> seen(4);
  std::vector<std::thread> jobs;
  for (std::string& bytes : seen) {
    jobs.emplace_back([&shared, &bytes] {
      MemoryRecords records{shared};
      // No copy: record 1 is the first byte of the buffer the jobs share.
      if (records.read_record(1).data() == shared->data()) bytes = source_bytes(records);
    });
  }
  for (std::thread& job : jobs) job.join();
  for (const std::string& bytes : seen) EXPECT_TRUE(same_bytes(bytes, *shared));
}

TEST(Expansion, StaysInMemoryUpToItsLimitAndGoesOnInAnUnlinkedFile) {
  TempDir folder;
  const std::filesystem::path spill = folder.path() / "spill";
  std::filesystem::create_directory(spill);
  struct Case {
    std::size_t length;
    std::size_t limit;
    bool in_file;
  };
  for (const Case c : {Case{0, 0, false}, Case{1000, 1000, false}, Case{1001, 1000, true},
                       Case{300, 0, true}, Case{200'000, 65'536, true}}) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes, limit " + std::to_string(c.limit));
    const std::string bytes = patterned(c.length);
    Expansion expansion(c.limit, spill.string());
    // In pieces of odd sizes, so the move to the file happens inside a piece.
    for (std::size_t at = 0; at < bytes.size(); at += 333) {
      expansion.append(std::string_view(bytes).substr(at, 333));
    }
    EXPECT_EQ(expansion.head(), std::string_view(bytes).substr(0, Expansion::head_length));
    const ExpandedBytes expanded = expansion.finish();
    EXPECT_EQ(expanded.size(), c.length);
    EXPECT_EQ(expanded.in_file(), c.in_file);
    EXPECT_EQ(expanded.memory() != nullptr, !c.in_file);
    // The temporary file has no name at any time after its making.
    EXPECT_TRUE(folder_is_empty(spill));
    const std::unique_ptr<RecordSource> records = expanded.open_records();
    EXPECT_EQ(dynamic_cast<RecordFile*>(records.get()) != nullptr, c.in_file);
    EXPECT_TRUE(same_bytes(source_bytes(*records), bytes));
  }
}

TEST(Expansion, SourcesOverOneTemporaryFileKeepOffsetsOfTheirOwn) {
  TempDir folder;
  const std::string bytes = patterned(4000 * 64 + 5);
  Expansion expansion(100, folder.path().string());
  expansion.append(bytes);
  const ExpandedBytes expanded = expansion.finish();
  ASSERT_TRUE(expanded.in_file());
  std::vector<std::string> seen(3);
  std::vector<std::thread> jobs;
  for (std::string& copy : seen) {
    jobs.emplace_back([&expanded, &copy] {
      const std::unique_ptr<RecordSource> records = expanded.open_records();
      copy = source_bytes(*records);
    });
  }
  for (std::thread& job : jobs) job.join();
  for (const std::string& copy : seen) EXPECT_TRUE(same_bytes(copy, bytes));
}

TEST(Expansion, HolesOfASparseMemberAreNulBytes) {
  Expansion expansion(1 << 20, "");
  expansion.append("ab");
  expansion.append_zeros(200'000);
  expansion.append("cd");
  const ExpandedBytes expanded = expansion.finish();
  std::string expected = "ab" + std::string(200'000, '\0') + "cd";
  EXPECT_TRUE(same_bytes(*expanded.memory(), expected));
}

TEST(Expansion, ATemporaryFileThatCannotBeMadeIsASystemError) {
  TempDir folder;
  Expansion expansion(10, (folder.path() / "missing").string());
  expansion.append("0123456789");
  try {
    expansion.append("x");
    FAIL() << "no error";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), ENOENT);
  }
}

}  // namespace
}  // namespace lwt
