// The LOG arguments expanded into logs: every kind of archive and compressed stream, made by the
// real tools, gives the records of the plain log byte for byte; folders, standard input, names,
// and each bad input as a failed log in its place.

#include "io/log_inputs.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.hpp"
#include "io/memory_records.hpp"
#include "io/record_file.hpp"
#include "io/source_bytes.hpp"
#include "support/temp_dir.hpp"
#include "tools/callers_generator.hpp"

namespace lwt {
namespace {

using test::same_bytes;
using test::source_bytes;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

void shell(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string generated_log(std::uint64_t seed, int records = 1500) {
  tools::GeneratorOptions options;
  options.seed = seed;
  options.records = records;
  // An incomplete last record, which every kind of source must keep as its tail.
  return tools::generate_callers(options).bytes + "end";
}

std::vector<LogItem> all_items(std::vector<std::string> arguments, InputSettings settings = {}) {
  LogInputs inputs(std::move(arguments), std::move(settings));
  std::vector<LogItem> items;
  while (std::optional<LogItem> item = inputs.next()) items.push_back(std::move(*item));
  return items;
}

// Each item as "NAME" for a log and "NAME: reason" for a failure.
std::vector<std::string> outline(const std::vector<LogItem>& items) {
  std::vector<std::string> lines;
  for (const LogItem& item : items) {
    lines.push_back(item.failed() ? item.name + ": " + item.failure : item.name);
  }
  return lines;
}

std::string bytes_of(const LogItem& item) {
  if (item.failed() || !item.open) return "(failed: " + item.failure + ")";
  const std::unique_ptr<RecordSource> records = item.open();
  return source_bytes(*records);
}

class Inputs : public ::testing::Test {
 protected:
  Inputs() : log_(generated_log(3)) { folder_.write("CALLERS", log_); }

  TempDir folder_;
  std::string log_;
};

TEST_F(Inputs, EveryKindOfArchiveGivesTheRecordsOfThePlainLog) {
  struct Case {
    std::string command;
    std::string argument;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"true", "CALLERS", "CALLERS"},
      {"gzip -k CALLERS", "CALLERS.gz", "CALLERS.gz"},
      {"bzip2 -k CALLERS", "CALLERS.bz2", "CALLERS.bz2"},
      {"xz -k CALLERS", "CALLERS.xz", "CALLERS.xz"},
      {"xz --format=lzma -k CALLERS", "CALLERS.lzma", "CALLERS.lzma"},
      {"zstd -q -k CALLERS", "CALLERS.zst", "CALLERS.zst"},
      {"lzip -k CALLERS", "CALLERS.lz", "CALLERS.lz"},
      {"compress -c CALLERS > CALLERS.Z", "CALLERS.Z", "CALLERS.Z"},
      {"gzip -c CALLERS | gzip -c > twice.gz", "twice.gz", "twice.gz"},
      {"zip -q a.zip CALLERS", "a.zip", "a.zip!CALLERS"},
      {"zip -q -0 stored.zip CALLERS", "stored.zip", "stored.zip!CALLERS"},
      {"tar cf a.tar CALLERS", "a.tar", "a.tar!CALLERS"},
      {"tar czf a.tar.gz CALLERS", "a.tar.gz", "a.tar.gz!CALLERS"},
      {"tar cjf a.tar.bz2 CALLERS", "a.tar.bz2", "a.tar.bz2!CALLERS"},
      {"tar cJf a.tar.xz CALLERS", "a.tar.xz", "a.tar.xz!CALLERS"},
      {"tar --zstd -cf a.tar.zst CALLERS", "a.tar.zst", "a.tar.zst!CALLERS"},
      {"7zz a -bd -bso0 a.7z CALLERS", "a.7z", "a.7z!CALLERS"},
      {"jlha a a.lzh CALLERS > /dev/null 2>&1", "a.lzh", "a.lzh!CALLERS"},
      // Names say nothing: a zip named like a text file, a gzip stream with no suffix.
      {"zip -q notes.txt CALLERS", "notes.txt", "notes.txt!CALLERS"},
      {"gzip -c CALLERS > LOG", "LOG", "LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    shell(c.command);
    const std::vector<LogItem> items = all_items({c.argument});
    ASSERT_THAT(outline(items), ElementsAre(c.name));
    EXPECT_EQ(items[0].size, log_.size());
    EXPECT_TRUE(same_bytes(bytes_of(items[0]), log_));
  }
}

TEST_F(Inputs, APlainLogIsReadWhereItLiesAndAMemberFromMemory) {
  shell("gzip -k CALLERS");
  const std::vector<LogItem> items = all_items({"CALLERS", "CALLERS.gz"});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_NE(dynamic_cast<RecordFile*>(items[0].open().get()), nullptr);
  EXPECT_NE(dynamic_cast<MemoryRecords*>(items[1].open().get()), nullptr);
}

TEST_F(Inputs, NestedArchivesAreOpenedAndSearched) {
  folder_.write("CALLERS.2", generated_log(4));
  shell(
      "gzip -k CALLERS && tar czf inner.tar.gz CALLERS.2 && zip -q a.zip CALLERS.gz inner.tar.gz &&"
      " tar cf outer.tar a.zip && gzip -c outer.tar > outer.tar.gz && zip -q deep.zip "
      "outer.tar.gz");
  const std::vector<LogItem> items = all_items({"a.zip", "deep.zip"});
  ASSERT_THAT(outline(items), ElementsAre("a.zip!CALLERS.gz", "a.zip!inner.tar.gz!CALLERS.2",
                                          "deep.zip!outer.tar.gz!a.zip!CALLERS.gz",
                                          "deep.zip!outer.tar.gz!a.zip!inner.tar.gz!CALLERS.2"));
  EXPECT_TRUE(same_bytes(bytes_of(items[0]), log_));
  EXPECT_TRUE(same_bytes(bytes_of(items[1]), folder_.read("CALLERS.2")));
  EXPECT_TRUE(same_bytes(bytes_of(items[2]), log_));
  EXPECT_TRUE(same_bytes(bytes_of(items[3]), folder_.read("CALLERS.2")));
}

TEST_F(Inputs, MembersAreReadByTheGlobOfTheirBaseNames) {
  folder_.write("README", "not a log");
  folder_.write("callers.001", generated_log(5));
  shell(
      "mkdir logs && cp CALLERS logs/ && zip -q -r a.zip README callers.001 logs &&"
      " gzip -c CALLERS > Callers.Z.gz && gzip -c CALLERS > other.gz &&"
      " zip -q streams.zip Callers.Z.gz other.gz");
  // The default: base names beginning with CALLERS, in any case.
  EXPECT_THAT(outline(all_items({"a.zip"})),
              ElementsAre("a.zip!callers.001", "a.zip!logs/CALLERS"));
  InputSettings readme;
  readme.member_glob = "read*";
  EXPECT_THAT(outline(all_items({"a.zip"}, readme)), ElementsAre("a.zip!README"));
  // A lone compressed member is matched by its name without the compression suffixes.
  EXPECT_THAT(outline(all_items({"streams.zip"})), ElementsAre("streams.zip!Callers.Z.gz"));
  InputSettings exact;
  exact.member_glob = "callers";
  EXPECT_THAT(outline(all_items({"streams.zip"}, exact)), ElementsAre("streams.zip!Callers.Z.gz"));
  InputSettings other;
  other.member_glob = "other";
  EXPECT_THAT(outline(all_items({"streams.zip"}, other)), ElementsAre("streams.zip!other.gz"));
  // A file named on the command line is read whatever its name.
  EXPECT_THAT(outline(all_items({"README", "other.gz"})), ElementsAre("README", "other.gz"));
}

TEST_F(Inputs, AFolderIsWalkedInByteOrderOfFullPathsReadingOnlyRegularFiles) {
  shell(
      "mkdir -p top/a top/b/deeper && cp CALLERS top/a/CALLERS && zip -q top/a.zip CALLERS &&"
      " cp CALLERS top/CALLERS.2 && gzip -c CALLERS > top/b/deeper/CALLERS.gz &&"
      " zip -q top/b/logs.zip CALLERS && cp CALLERS top/CALLERS.1 && echo text > top/notes &&"
      " mkfifo top/CALLERS.fifo top/b/fifo.zip && ln -s ../CALLERS top/CALLERS.link &&"
      " ln -s .. top/b/loop && ln -s /dev/null top/CALLERS.null && ln -s missing top/CALLERS.gone");
  const std::vector<LogItem> items = all_items({"top"});
  // "a.zip" before "a/CALLERS": '.' is 0x2E, '/' 0x2F. FIFOs, devices and links to folders
  // are passed over; a link to a regular file is read under its own path.
  EXPECT_THAT(outline(items),
              ElementsAre("top/CALLERS.1", "top/CALLERS.2", "top/CALLERS.link", "top/a.zip!CALLERS",
                          "top/a/CALLERS", "top/b/deeper/CALLERS.gz", "top/b/logs.zip!CALLERS"));
  for (const LogItem& item : items) EXPECT_TRUE(same_bytes(bytes_of(item), log_)) << item.name;
  EXPECT_EQ(outline(all_items({"top/"})).front(), "top/CALLERS.1");
}

TEST_F(Inputs, NamesThatAreNotUtf8AreShownAsCodePage437) {
  shell(
      "mkdir -p names && cp CALLERS 'names/CALLERS.\x82' && cp CALLERS 'names/CALLERS.\xc3\xa9' &&"
      " cd names && zip -q ../names.zip CALLERS.* && 7zz a -bd -bso0 ../names.7z 'CALLERS.\x82'");
  // 0x82 is é in code page 437; "CALLERS.é" in UTF-8 stays as it is.
  EXPECT_THAT(outline(all_items({"names"})),
              ElementsAre("names/CALLERS.\xc3\xa9", "names/CALLERS.\xc3\xa9"));
  EXPECT_THAT(outline(all_items({"names.zip", "names.7z"})),
              ElementsAre("names.zip!CALLERS.\xc3\xa9", "names.zip!CALLERS.\xc3\xa9",
                          "names.7z!CALLERS.\xc3\xa9"));
  EXPECT_THAT(outline(all_items({"names/CALLERS.\x82"})), ElementsAre("names/CALLERS.\xc3\xa9"));
}

TEST_F(Inputs, MemberNamesWithPathsOrControlBytesAreOnlyShown) {
  shell(
      "mkdir -p sub/x && cp CALLERS 'sub/x/CALLERS\x1b[2J' && cp CALLERS sub/x/CALLERS.up &&"
      " cd sub/x && tar -P -cf ../../evil.tar ../x/CALLERS.up 'CALLERS\x1b[2J'");
  const std::filesystem::path before = std::filesystem::current_path();
  const std::vector<LogItem> items = all_items({"evil.tar"});
  ASSERT_THAT(outline(items), ElementsAre("evil.tar!../x/CALLERS.up", "evil.tar!CALLERS\x1b[2J"));
  EXPECT_TRUE(same_bytes(bytes_of(items[1]), log_));
  EXPECT_EQ(escape_controls(items[1].name), "evil.tar!CALLERS\\u001b[2J");
  // Nothing was made anywhere by a member's name.
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_FALSE(std::filesystem::exists(folder_.path().parent_path() / "x"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "CALLERS\x1b[2J"));
}

TEST_F(Inputs, StandardInputIsReadWholeAndMayBeAnArchive) {
  shell("tar czf a.tar.gz CALLERS && gzip -k CALLERS");
  for (const std::string file : {"CALLERS", "CALLERS.gz", "a.tar.gz"}) {
    SCOPED_TRACE(file);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const std::string bytes = folder_.read(file);
    std::thread writer([&] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(pipe_ends[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(pipe_ends[1]);
    });
    InputSettings settings;
    settings.standard_input = pipe_ends[0];
    const std::vector<LogItem> items = all_items({"-"}, settings);
    writer.join();
    ::close(pipe_ends[0]);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, file == "a.tar.gz" ? "-!CALLERS" : "-");
    EXPECT_TRUE(same_bytes(bytes_of(items[0]), log_));
  }
  // Redirected from a file: read where it lies.
  UniqueFd file(::open("CALLERS", O_RDONLY | O_CLOEXEC));
  InputSettings settings;
  settings.standard_input = file.get();
  const std::vector<LogItem> items = all_items({"-"}, settings);
  ASSERT_THAT(outline(items), ElementsAre("-"));
  EXPECT_NE(dynamic_cast<RecordFile*>(items[0].open().get()), nullptr);
  EXPECT_TRUE(same_bytes(bytes_of(items[0]), log_));
}

TEST_F(Inputs, AFifoNamedOnTheCommandLineIsReadLikeStandardInput) {
  shell("mkfifo pipe && gzip -k CALLERS");
  std::thread writer([] { shell("cat CALLERS.gz > pipe"); });
  const std::vector<LogItem> items = all_items({"pipe"});
  writer.join();
  ASSERT_THAT(outline(items), ElementsAre("pipe"));
  EXPECT_TRUE(same_bytes(bytes_of(items[0]), log_));
}

TEST_F(Inputs, BadInputsAreFailedLogsInTheirPlace) {
  folder_.write("CALLERS.2", generated_log(6, 3000));
  shell(
      "mkdir empty nothing && echo text > nothing/README && gzip -k CALLERS &&"
      " head -c 3000 CALLERS.gz > cut.gz && printf 'PK\\003\\004 no zip' > bad.zip &&"
      " tar czf two.tar.gz CALLERS CALLERS.2 && zip -q two.zip CALLERS CALLERS.2 &&"
      " tar cf none.tar nothing");
  // Both cut in their second member.
  const auto cut = [&](const std::string& from, const std::string& to) {
    const std::string bytes = folder_.read(from);
    folder_.write(to, bytes.substr(0, bytes.size() * 3 / 4));
  };
  cut("two.tar.gz", "cut.tar.gz");
  cut("two.zip", "cut.zip");
  const std::string long_name(300, 'x');
  // The glob the reasons name.
  InputSettings settings;
  settings.member_glob = "CALLERS*";
  const std::vector<LogItem> items =
      all_items({"missing", long_name, "empty", "nothing", "none.tar", "cut.gz", "bad.zip",
                 "cut.tar.gz", "cut.zip", "CALLERS"},
                settings);
  const std::vector<std::string> lines = outline(items);
  ASSERT_EQ(lines.size(), 12u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "missing: No such file or directory");
  EXPECT_EQ(lines[1], long_name + ": File name too long");
  EXPECT_EQ(lines[2], "empty: no member matching CALLERS*");
  EXPECT_EQ(lines[3], "nothing: no member matching CALLERS*");
  EXPECT_EQ(lines[4], "none.tar: no member matching CALLERS*");
  EXPECT_THAT(lines[5], HasSubstr("cut.gz: "));
  EXPECT_THAT(lines[6], HasSubstr("bad.zip: "));
  // The members read before the fault are logs, then the fault, named by the member it cut.
  EXPECT_EQ(lines[7], "cut.tar.gz!CALLERS");
  EXPECT_EQ(lines[8], "cut.tar.gz!CALLERS.2: truncated gzip input");
  EXPECT_EQ(lines[9], "cut.zip!CALLERS");
  EXPECT_EQ(lines[10], "cut.zip!CALLERS.2: ZIP decompression failed (-5)");
  EXPECT_EQ(lines[11], "CALLERS");
  for (const std::size_t i : {5u, 6u, 8u, 10u}) {
    EXPECT_TRUE(items[i].failed()) << lines[i];
    EXPECT_FALSE(items[i].open);
  }
  EXPECT_TRUE(same_bytes(bytes_of(items[7]), log_));
  EXPECT_TRUE(same_bytes(bytes_of(items[9]), log_));
}

// A figure of this process's memory from /proc/self/status ("VmRSS:", "VmHWM:" the peak since
// the last reset), in bytes.
std::uint64_t memory_figure(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size())) * 1024;
  }
  return 0;
}

TEST_F(Inputs, AnArchiveBombFailsWithoutFillingMemoryOrDisk) {
  // 1 GiB of blank records: 64 gzip members of 16 MiB each, one stream of some 5 MiB.
  shell(
      "head -c 16M /dev/zero | tr '\\0' ' ' | gzip -1 > part.gz &&"
      " for i in $(seq 64); do cat part.gz; done > CALLERS.gz && rm part.gz &&"
      " tar czf bombs.tar.gz CALLERS.gz && zip -q bombs.zip CALLERS.gz CALLERS && mkdir spill");
  const auto bomb = [](std::uint64_t size) {
    return "an archive bomb: it expands past --max-member-size (" + std::to_string(size) +
           " bytes)";
  };
  InputSettings settings;
  settings.max_member_size = 8 << 20;
  settings.temporary_folder = (folder_.path() / "spill").string();
  // The peak is measured from here: writing 5 to clear_refs resets it.
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::uint64_t before = memory_figure("VmRSS:");
  const std::vector<LogItem> items =
      all_items({"CALLERS.gz", "bombs.tar.gz", "bombs.zip", "CALLERS"}, settings);
  const std::uint64_t peak = memory_figure("VmHWM:");
  EXPECT_THAT(
      outline(items),
      ElementsAre("CALLERS.gz: " + bomb(8 << 20), "bombs.tar.gz!CALLERS.gz: " + bomb(8 << 20),
                  "bombs.zip!CALLERS.gz: " + bomb(8 << 20), "bombs.zip!CALLERS", "CALLERS"));
  // Read on past the size allowed, it would hold the memory limit (256 MiB) and then fill
  // the disk.
  EXPECT_LT(peak - std::min(peak, before), std::uint64_t{128} << 20);
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path() / "spill"));

  // A bomb that is a member of a compressed archive: passing over it would mean expanding it,
  // so the archive is not read on; a zip member is passed over by a seek.
  settings.max_member_size = 1 << 20;
  EXPECT_THAT(outline(all_items({"bombs.tar.gz", "bombs.zip"}, settings)),
              ElementsAre("bombs.tar.gz!CALLERS.gz: " + bomb(1 << 20),
                          "bombs.tar.gz: not read past an archive bomb",
                          "bombs.zip!CALLERS.gz: " + bomb(1 << 20), "bombs.zip!CALLERS"));
}

TEST_F(Inputs, AMemberPastTheMemoryLimitIsReadFromAnUnlinkedTemporaryFile) {
  shell("zip -q a.zip CALLERS && mkdir spill");
  InputSettings settings;
  settings.memory_limit = 64 << 10;
  settings.temporary_folder = (folder_.path() / "spill").string();
  const std::vector<LogItem> items = all_items({"a.zip"}, settings);
  ASSERT_THAT(outline(items), ElementsAre("a.zip!CALLERS"));
  EXPECT_NE(dynamic_cast<RecordFile*>(items[0].open().get()), nullptr);
  EXPECT_TRUE(same_bytes(bytes_of(items[0]), log_));
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path() / "spill"));
  // A temporary file that cannot be made fails that log only.
  settings.temporary_folder = (folder_.path() / "missing").string();
  EXPECT_THAT(outline(all_items({"a.zip", "CALLERS"}, settings)),
              ElementsAre("a.zip!CALLERS: No such file or directory", "CALLERS"));
}

TEST_F(Inputs, ArchivesNestedTooDeepAreAFailure) {
  shell("zip -q z0.zip CALLERS && for i in $(seq 1 16); do zip -q z$i.zip z$((i - 1)).zip; done");
  EXPECT_THAT(outline(all_items({"z15.zip"})).size(), 1u);
  const std::vector<std::string> lines = outline(all_items({"z16.zip"}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("!z0.zip: archives nested more than 16 deep"));
}

TEST_F(Inputs, ALogThatBeginsWithEmptyRecordsIsNotTakenForAnEmptyTarArchive) {
  // NUL bytes at the start of a stream are a tar archive's end to libarchive.
  const std::string log = std::string(1024, '\0') + log_;
  folder_.write("CALLERS", log);
  shell("gzip -k CALLERS && mkdir logs && cp CALLERS.gz logs/");
  const std::vector<LogItem> items = all_items({"CALLERS.gz", "logs"});
  ASSERT_THAT(outline(items), ElementsAre("CALLERS.gz", "logs/CALLERS.gz"));
  EXPECT_TRUE(same_bytes(bytes_of(items[0]), log));
  EXPECT_TRUE(same_bytes(bytes_of(items[1]), log));
}

TEST_F(Inputs, AFileThatOnlyLooksLikeAnArchiveIsAPlainLog) {
  const std::string log = "ab-lh5-" + log_;
  folder_.write("CALLERS", log);
  const std::vector<LogItem> items = all_items({"CALLERS"});
  ASSERT_THAT(outline(items), ElementsAre("CALLERS"));
  EXPECT_TRUE(same_bytes(bytes_of(items[0]), log));
}

TEST_F(Inputs, EachLogIsFoundWhenItIsAskedForAndKeepsTheRecordsItHadThen) {
  folder_.write("CALLERS.2", log_);
  LogInputs inputs({"CALLERS", "CALLERS.2"}, InputSettings{});
  std::optional<LogItem> first = inputs.next();
  ASSERT_TRUE(first.has_value());
  // Grown after it was found: the records it held then.
  std::ofstream(folder_.path() / "CALLERS", std::ios::app) << std::string(640, 'x');
  EXPECT_TRUE(same_bytes(bytes_of(*first), log_));
  // Not looked at before it is asked for.
  std::filesystem::remove(folder_.path() / "CALLERS.2");
  std::optional<LogItem> second = inputs.next();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->name + ": " + second->failure, "CALLERS.2: No such file or directory");
  EXPECT_FALSE(inputs.next().has_value());
}

TEST_F(Inputs, ALogThatLostBytesSinceItWasFoundFailsAsChangedWhileBeingRead) {
  // Truncated between the finding (the size seen then) and the scan, to a whole record and
  // into one; read whole, and in parts side by side.
  TallySettings whole;
  TallySettings in_parts;
  in_parts.parts = 4;
  in_parts.split_bytes = 0;
  in_parts.min_part_records = 16;
  for (const std::uint64_t left :
       {std::uint64_t{0}, std::uint64_t{64 * 700}, std::uint64_t{64 * 1400 + 9}}) {
    for (const TallySettings* settings : {&whole, &in_parts}) {
      folder_.write("CALLERS", log_);
      LogInputs inputs({"CALLERS"}, InputSettings{});
      std::optional<LogItem> item = inputs.next();
      ASSERT_TRUE(item.has_value());
      std::filesystem::resize_file(folder_.path() / "CALLERS", left);
      const LogReport report = tally_log(*item, *settings);
      EXPECT_EQ(report.failure, "changed while being read")
          << left << " bytes left, parts " << settings->parts;
    }
  }
  // Truncated once the parts are chosen, before they are read: the parts' scans meet it.
  folder_.write("CALLERS", log_);
  LogItem item = all_items({"CALLERS"}).at(0);
  int opened = 0;
  item.open = [open = item.open, &opened, this] {
    if (++opened == 2) std::filesystem::resize_file(folder_.path() / "CALLERS", 64 * 1000);
    return open();
  };
  EXPECT_EQ(tally_log(item, in_parts).failure, "changed while being read");
  EXPECT_GE(opened, 2);  // the parts chosen, then read from sources of their own
  // Unchanged, it is read: the failure is the truncation's.
  folder_.write("CALLERS", log_);
  EXPECT_FALSE(tally_log(all_items({"CALLERS"}).at(0), in_parts).failed());
}

TEST_F(Inputs, SourcesOfOneItemReadInParallel) {
  shell("zip -q a.zip CALLERS && mkdir spill");
  InputSettings spilled;
  spilled.memory_limit = 1 << 10;
  spilled.temporary_folder = (folder_.path() / "spill").string();
  std::vector<LogItem> items = all_items({"CALLERS", "a.zip"});
  items.push_back(std::move(all_items({"a.zip"}, spilled).at(0)));
  for (const LogItem& item : items) {
    std::vector<std::string> seen(4);
    std::vector<std::thread> jobs;
    for (std::string& bytes : seen) jobs.emplace_back([&item, &bytes] { bytes = bytes_of(item); });
    for (std::thread& job : jobs) job.join();
    for (const std::string& bytes : seen) EXPECT_TRUE(same_bytes(bytes, log_)) << item.name;
  }
}

TEST(DecodeName, KeepsUtf8AndDecodesEachOtherPartAsCodePage437) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"CALLERS", "CALLERS"},
      {"caf\xc3\xa9/CALLERS.\x82", "caf\xc3\xa9/CALLERS.\xc3\xa9"},  // each part on its own
      {"\x82\xc3\xa9", "\xc3\xa9\xe2\x94\x9c\xe2\x8c\x90"},          // one bad byte: all CP437
      {"\xc0\xaf", "\xe2\x94\x94\xc2\xbb"},                          // overlong: not UTF-8
      {"\xed\xa0\x80", "\xcf\x86\xc3\xa1\xc3\x87"},                  // a surrogate: not UTF-8
      {"\xf0\x9f\x93\x9e", "\xf0\x9f\x93\x9e"},                      // four bytes, valid
      {"a\x1b[2J\x82", "a\x1b[2J\xc3\xa9"},                          // controls stay as they are
  };
  for (const Case& c : cases) EXPECT_EQ(decode_name(c.bytes), c.text) << c.bytes;
}

TEST(EscapeControls, EscapesC0DelAndC1ControlsAndNothingElse) {
  EXPECT_EQ(escape_controls("CALLERS"), "CALLERS");
  EXPECT_EQ(escape_controls(std::string("a\0b", 3)), "a\\u0000b");
  EXPECT_EQ(escape_controls("\x1b[31m\t\r\n\x1f\x7f"),
            "\\u001b[31m\\u0009\\u000d\\u000a\\u001f\\u007f");
  EXPECT_EQ(escape_controls("\xc2\x9b"
                            "2J \xc2\x80\xc2\x9f"),
            "\\u009b2J \\u0080\\u009f");
  // Other characters, including U+00A0 and é, stay.
  EXPECT_EQ(escape_controls("\xc2\xa0\xc3\xa9\xe2\x94\x9c"), "\xc2\xa0\xc3\xa9\xe2\x94\x9c");
  // The direction and line marks are escaped; their neighbours U+2027, U+202F, U+2065 and
  // U+206A stay, as does a mark cut at the end of the text.
  EXPECT_EQ(escape_controls("a\u202a\u202e\u2066\u2069\u2028\u2029b"),
            "a\\u202a\\u202e\\u2066\\u2069\\u2028\\u2029b");
  EXPECT_EQ(escape_controls("\u2027\u202f\u2065\u206a"), "\u2027\u202f\u2065\u206a");
  EXPECT_EQ(escape_controls("x\xe2\x80"), "x\xe2\x80");
}

TEST(MatchesMemberGlob, IgnoresCase) {
  EXPECT_TRUE(matches_member_glob("CALLERS*", "callers.001"));
  EXPECT_TRUE(matches_member_glob("CALLERS*", "CALLERS"));
  EXPECT_TRUE(matches_member_glob("*.log", "MAY.LOG"));
  EXPECT_FALSE(matches_member_glob("CALLERS*", "OLDCALLERS"));
  EXPECT_FALSE(matches_member_glob("CALLERS", "CALLERS.1"));
}

}  // namespace
}  // namespace lwt
