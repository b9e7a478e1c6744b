// Archives and compressed streams made by the real tools: recognised by their first bytes,
// members read with their names as the archive holds them, bombs stopped at the size allowed.

#include "io/archive_records.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::TempDir;

void shell(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::shared_ptr<const UniqueFd> open_file(const std::string& name) {
  auto fd = std::make_shared<UniqueFd>(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd->get() < 0) ADD_FAILURE() << "cannot open " << name;
  return fd;
}

std::string head_of(const TempDir& folder, const std::string& name) {
  return folder.read(name).substr(0, Expansion::head_length);
}

// A generated log with an incomplete last record.
std::string sample_log() {
  tools::GeneratorOptions options;
  options.seed = 7;
  options.records = 600;
  return tools::generate_callers(options).bytes + "tail";
}

TEST(IsCompressedOrArchive, KnowsEveryKindByItsFirstBytes) {
  TempDir folder;
  folder.write("CALLERS", sample_log());
  const std::vector<std::pair<std::string, std::string>> made = {
      {"gzip -k CALLERS", "CALLERS.gz"},
      {"bzip2 -k CALLERS", "CALLERS.bz2"},
      {"xz -k CALLERS", "CALLERS.xz"},
      {"xz --format=lzma -k CALLERS", "CALLERS.lzma"},
      {"zstd -q -k CALLERS", "CALLERS.zst"},
      {"lzip -k CALLERS", "CALLERS.lz"},
      {"compress -c CALLERS > CALLERS.Z", "CALLERS.Z"},
      {"zip -q a.zip CALLERS", "a.zip"},
      {"tar cf a.tar CALLERS", "a.tar"},
      {"tar --format=v7 -cf v7.tar CALLERS", "v7.tar"},
      {"7zz a -bd -bso0 a.7z CALLERS", "a.7z"},
      {"jlha a a.lzh CALLERS > /dev/null 2>&1", "a.lzh"},
  };
  for (const auto& [command, file] : made) {
    shell(command);
    EXPECT_TRUE(is_compressed_or_archive(head_of(folder, file))) << file;
  }
  const std::string log = sample_log();
  const std::vector<std::string> plain = {
      log,
      std::string(1024, '\0') + log,  // a log that begins with empty records
      "",
      "PK",
      "BZh",
      "\x1F",
      std::string("]") + log,  // the byte of an lzma stream's properties, then text
  };
  for (const std::string& bytes : plain) {
    EXPECT_FALSE(is_compressed_or_archive(std::string_view(bytes).substr(0, 512)))
        << bytes.substr(0, 16);
  }
}

TEST(ArchiveReader, GivesMemberNamesAsTheArchiveHoldsThem) {
  TempDir folder;
  shell("mkdir in && printf 'x' > 'in/CALLERS.\x82' && printf 'y' > 'in/CALLERS.\xc3\xa9'");
  // 7-Zip keeps a name byte that is not UTF-8 as U+EF82; the reader gives the byte again.
  shell("cd in && 7zz a -bd -bso0 ../names.7z . && zip -q ../names.zip * && tar cf ../names.tar *");
  // Whatever the program's locale: libarchive's conversions depend on it.
  for (const char* locale : {"C", "C.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
    for (const std::string archive : {"names.7z", "names.zip", "names.tar"}) {
      ArchiveReader reader(open_file(archive));
      std::vector<std::string> names;
      ArchiveMember member;
      while (reader.next_member(member)) {
        if (member.regular) names.push_back(member.path);
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{"CALLERS.\x82", "CALLERS.\xc3\xa9"}))
          << archive << " in " << locale;
    }
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(ArchiveReader, ReadsNoFurtherThanAskedAndNeverPastTheLargestSize) {
  TempDir folder;
  // 64 MiB of blank records in a gzip stream of some 300 KiB.
  shell("head -c 64M /dev/zero | tr '\\0' ' ' | gzip -1 > blanks.gz");
  ArchiveReader reader(open_file("blanks.gz"));
  ArchiveMember member;
  ASSERT_TRUE(reader.next_member(member));
  EXPECT_TRUE(member.lone_stream);
  Expansion expansion(256 << 20, folder.path().string());
  EXPECT_EQ(reader.read_member(expansion, 512, 1 << 20), MemberRead::reached);
  EXPECT_GE(expansion.size(), 512u);
  EXPECT_LT(expansion.size(), 1u << 20);
  EXPECT_EQ(reader.read_member(expansion, 0, 1 << 20), MemberRead::too_large);
  EXPECT_LE(expansion.size(), 1u << 20);
  EXPECT_EQ(expansion.head(), std::string(512, ' '));
}

TEST(ArchiveReader, ACutArchiveRaisesItsFault) {
  TempDir folder;
  folder.write("CALLERS", sample_log());
  shell("gzip -k CALLERS && head -c 5000 CALLERS.gz > cut.gz");
  ArchiveMember member;
  Expansion expansion(1 << 20, "");
  try {
    // The fault comes where libarchive meets it: the opening reads ahead.
    ArchiveReader reader(open_file("cut.gz"));
    if (reader.next_member(member)) reader.read_member(expansion, 0, 1 << 30);
    FAIL() << "no fault";
  } catch (const std::runtime_error& fault) {
    EXPECT_STREQ(fault.what(), "truncated gzip input");
  }
}

TEST(ArchiveReader, AStreamThatOnlyLooksLikeAnArchiveIsPlainAfterAll) {
  TempDir folder;
  // An lha header's method mark at its place, and nothing of an lha archive after it.
  folder.write("CALLERS", "ab-lh5-" + sample_log());
  ASSERT_TRUE(is_compressed_or_archive(head_of(folder, "CALLERS")));
  ArchiveReader reader(open_file("CALLERS"));
  ArchiveMember member;
  ASSERT_TRUE(reader.next_member(member));
  EXPECT_TRUE(reader.plain_after_all());
}

// An archive or a compressed stream that loses bytes while it is read (truncated under the
// run): the read that comes back short of the size seen at the open fails, never reads on as if
// the stream had ended there.
TEST(ArchiveReader, AFileThatLostBytesSinceItWasOpenedChangedWhileBeingRead) {
  TempDir folder;
  shell("head -c 4M /dev/urandom > CALLERS && tar cf a.tar CALLERS && gzip -c CALLERS > a.gz");
  for (const std::string archive : {"a.tar", "a.gz"}) {
    SCOPED_TRACE(archive);
    ArchiveReader reader(open_file(archive));
    std::filesystem::resize_file(folder.path() / archive, 1 << 20);
    Expansion expansion(64 << 20, folder.path().string());
    try {
      ArchiveMember member;
      ASSERT_TRUE(reader.next_member(member));
      reader.read_member(expansion, 0, 64 << 20);
      FAIL() << "read to the end, " << expansion.size() << " bytes";
    } catch (const ArchiveFault& fault) {
      EXPECT_STREQ(fault.what(), "changed while being read");
    }
  }
}

// gzip members checked here: the content of each member against its own CRC-32 and length,
// members one after another, NUL padding after the last; anything else after it is damage.
TEST(ArchiveReader, EveryGzipMemberIsCheckedAgainstItsTrailer) {
  TempDir folder;
  folder.write("CALLERS", sample_log());
  shell("gzip -c CALLERS > one.gz && cat one.gz one.gz > two.gz && cp two.gz padded.gz &&"
        " head -c 1024 /dev/zero >> padded.gz && cp two.gz junk.gz && printf 'junk' >> junk.gz");
  const auto content_of = [&](const std::string& name) {
    ArchiveReader reader(open_file(name));
    ArchiveMember member;
    Expansion expansion(64 << 20, "");
    if (!reader.next_member(member)) return std::string("(no member)");
    reader.read_member(expansion, 0, 64 << 20);
    const ExpandedBytes bytes = expansion.finish();
    return *bytes.memory();
  };
  const std::string log = sample_log();
  EXPECT_EQ(content_of("two.gz"), log + log);
  EXPECT_EQ(content_of("padded.gz"), log + log);
  try {
    content_of("junk.gz");
    FAIL() << "bytes after the last member read as nothing";
  } catch (const std::runtime_error& fault) {
    EXPECT_STREQ(fault.what(),
                 "damaged gzip stream: bytes after its last member that are not a gzip member");
  }
}

}  // namespace
}  // namespace lwt
