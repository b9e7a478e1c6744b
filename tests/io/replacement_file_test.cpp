// A file written beside its name and renamed into place: the old file whole until the new one
// is complete, links kept, permission bits kept, nothing left behind on any way out.

#include "io/replacement_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "support/error_raised.hpp"
#include "support/process_limits.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using namespace std::string_literals;
using test::error_raised_by;
using test::FileSizeLimit;
using test::folder_entries;
using test::run_unprivileged;
using test::TempDir;

// Follows symbolic links, so a link's name gives the bits of the file it leads to. The mask drops
// the file type and keeps the set-id and sticky bits along with the nine access bits. If stat
// fails, the zeroed status makes the result 0 besides the failed expectation.
mode_t permission_bits(const std::string& name) {
  struct stat status {};
  EXPECT_EQ(::stat(name.c_str(), &status), 0) << name;
  return status.st_mode & 07777;
}

TEST(ReplacementFile, TheOldFileStaysWholeUntilTheNewOneIsCommitted) {
  TempDir folder;
  folder.write("HARDCOPY.TXT", "the old report");
  {
    ReplacementFile file("HARDCOPY.TXT");
    file.write("the new ");
    // The s suffix keeps the closing NUL byte as data. A plain literal would end at it, and the
    // comparisons below would miss a lost byte.
    file.write("report\x1A\0"s);
    EXPECT_EQ(folder.read("HARDCOPY.TXT"), "the old report");
    // The temporary file lies beside it, named after it.
    const std::string temporary = file.temporary_name();
    // Twelve characters of the name, a dot and six more make 19. The digits in the literal merely
    // hold the place of the six.
    ASSERT_EQ(temporary.size(), "HARDCOPY.TXT.123456"s.size());
    EXPECT_EQ(temporary.rfind("HARDCOPY.TXT.", 0), 0u) << temporary;
    // Read while the file is still open and uncommitted, so the written bytes must already have
    // reached the temporary file.
    EXPECT_EQ(folder.read(temporary), "the new report\x1A\0"s);
    file.commit();
  }
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), "the new report\x1A\0"s);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"HARDCOPY.TXT"});
}

// Leaving the block destroys the uncommitted objects, which must remove their temporary files. Two
// of the three replace the same name at once, so their temporary files must not collide, and
// discarding one must not touch the other's.
TEST(ReplacementFile, UncommittedItLeavesTheOldFileOrNoneAndNoTemporaryFile) {
  TempDir folder;
  folder.write("OLD", "kept");
  {
    ReplacementFile old_one("OLD");
    old_one.write("half of it");
    ReplacementFile new_one("NEW");
    new_one.write("half of it");
    ReplacementFile discarded("OLD");
    discarded.write("x");
    discarded.discard();
    EXPECT_EQ(folder_entries(folder.path()).size(), 3u);  // OLD and the two still pending
    discarded.discard();                                  // once is enough
  }
  EXPECT_EQ(folder.read("OLD"), "kept");
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"OLD"});
}

// A new file gets 0666 less the umask, so 022 gives 0644 and 077 gives 0600. A replaced file keeps
// its bits whatever the umask: 0604 stays 0604 under 077, where a new file would get 0600.
TEST(ReplacementFile, KeepsTheOldPermissionBitsAndGivesANewFileTheUsualOnes) {
  TempDir folder;
  const struct {
    const char* name;
    mode_t old_bits;  // 0: no old file
    mode_t umask;
    mode_t expected;
  } cases[] = {
      {"NEW-022", 0, 022, 0644},    {"NEW-077", 0, 077, 0600},    {"NEW-000", 0, 0, 0666},
      {"OLD-640", 0640, 022, 0640}, {"OLD-604", 0604, 077, 0604}, {"OLD-666", 0666, 022, 0666},
  };
  for (const auto& c : cases) {
    if (c.old_bits != 0) {
      folder.write(c.name, "old");
      // Set by chmod because the umask does not apply to it, so the old file has exactly the bits
      // of the table.
      ASSERT_EQ(::chmod(c.name, c.old_bits), 0);
    }
    // The umask belongs to the whole process. It covers everything from construction to commit,
    // and is put back before the expectations so that the next case's old file and later tests do
    // not inherit it.
    const mode_t previous = ::umask(c.umask);
    {
      ReplacementFile file(c.name);
      file.write("new");
      file.commit();
    }
    ::umask(previous);
    EXPECT_EQ(permission_bits(c.name), c.expected) << c.name;
    EXPECT_EQ(folder.read(c.name), "new") << c.name;
  }
  // One file for each case; a temporary file left by any of them would raise the count.
  EXPECT_EQ(folder_entries(folder.path()).size(), std::size(cases));
}

// A rename onto the link's own name would put a plain file in the link's place, so the link has to
// be followed first and the file at its end replaced.
TEST(ReplacementFile, ASymbolicLinkKeepsPointingWhereItPointedAndItsFileIsReplaced) {
  TempDir folder;
  std::filesystem::create_directory("reports");
  std::filesystem::create_directory("SUB");
  folder.write("reports/real.txt", "old");
  ASSERT_EQ(::chmod("reports/real.txt", 0640), 0);
  const std::string absolute = (folder.path() / "reports/real.txt").string();
  const struct {
    const char* link;
    std::string points_to;
  } links[] = {
      {"RELATIVE", "reports/real.txt"},
      {"SUB/UP", "../reports/real.txt"},
      {"ABSOLUTE", absolute},
      {"CHAIN", "SUB/UP"},  // a link to a link: the file at the end is replaced
  };
  for (const auto& l : links) std::filesystem::create_symlink(l.points_to, l.link);
  for (const auto& l : links) {
    SCOPED_TRACE(l.link);
    {
      ReplacementFile file(l.link);
      // The temporary file must lie in the folder of the file that the link leads to, not in the
      // link's folder, since a rename cannot cross file systems.
      EXPECT_EQ(std::filesystem::path(file.temporary_name()).parent_path(),
                std::filesystem::path(file.target()).parent_path());
      file.write(std::string("by ") + l.link);
      file.commit();
    }
    // The text names the link, so what an earlier pass wrote cannot pass for this one's.
    EXPECT_EQ(folder.read("reports/real.txt"), std::string("by ") + l.link);
    EXPECT_EQ(std::filesystem::read_symlink(l.link).string(), l.points_to);
    EXPECT_EQ(permission_bits("reports/real.txt"), 0640u);
  }
  // SUB holds a link but not its target, so a temporary file put beside the link would show in the
  // second list.
  EXPECT_EQ(folder_entries("reports"), std::vector<std::string>{"real.txt"});
  EXPECT_EQ(folder_entries("SUB"), std::vector<std::string>{"UP"});

  // A link to a file not there yet: the file it names is made, and the link stays a link.
  std::filesystem::create_symlink("reports/later.txt", "LATER");
  {
    ReplacementFile file("LATER");
    file.write("made");
    file.commit();
  }
  EXPECT_EQ(folder.read("reports/later.txt"), "made");
  EXPECT_TRUE(std::filesystem::is_symlink("LATER"));
}

TEST(ReplacementFile, RefusesWhatARenameMustNotReplaceAndLeavesNothingBehind) {
  TempDir folder;
  folder.write("PLAIN", "keep");
  std::filesystem::create_directory("FOLDER");
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  std::filesystem::create_symlink("LOOP", "LOOP");
  const struct {
    // A std::string, not a char pointer, so that the name with a NUL inside arrives whole. Cut at
    // the NUL it would be OUT, a name that could be created.
    std::string name;
    int number;
  } cases[] = {
      {"FOLDER", error_code::path_file_access_error},
      {"PIPE", error_code::path_file_access_error},
      {"/dev/null", error_code::path_file_access_error},
      {"NOFOLDER/OUT", error_code::file_not_found},
      {"PLAIN/OUT", error_code::path_not_found},
      {"LOOP", error_code::bad_file_name},
      {"", error_code::bad_file_name},
      {"OUT\0X"s, error_code::bad_file_name},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_raised_by([&] { ReplacementFile file(c.name); }), c.number) << c.name;
    // Where_possible raises the same errors as the constructor: a name that is refused outright
    // does not become an empty result.
    EXPECT_EQ(error_raised_by([&] { ReplacementFile::where_possible(c.name); }), c.number)
        << c.name;
  }
  EXPECT_EQ(folder_entries(folder.path()),
            (std::vector<std::string>{"FOLDER", "LOOP", "PIPE", "PLAIN"}));
  EXPECT_TRUE(std::filesystem::is_empty("FOLDER"));
  EXPECT_EQ(folder.read("PLAIN"), "keep");
}

TEST(ReplacementFile, AWriteBeyondTheFileSizeLimitKeepsTheOldFileWhole) {
  TempDir folder;
  const std::string old(3000, 'o');
  // Written before the limit is set, as its 3000 bytes would exceed the 1024 allowed.
  folder.write("HARDCOPY.TXT", old);
  {
    // Declared before the file, so it is destroyed after it: the unfinished temporary file is
    // cleared away with the limit still in force.
    FileSizeLimit limit(1024);
    ReplacementFile file("HARDCOPY.TXT");
    EXPECT_EQ(error_raised_by([&] { file.write(std::string(2048, 'n')); }), error_code::disk_full);
  }
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), old);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"HARDCOPY.TXT"});
}

// Mode 0555 lets the folder be listed and entered but takes no new entry, so no temporary file can
// be made there. This runs unprivileged because root is not held back by permission bits.
TEST(ReplacementFile, AFolderThatTakesNoNewFileGivesNoneWherePossibleAndRaisesOtherwise) {
  TempDir folder;
  std::filesystem::create_directory("locked");
  folder.write("locked/HARDCOPY.TXT", "old");
  folder.write("locked/READ-ONLY", "old");
  ASSERT_EQ(::chmod("locked/READ-ONLY", 0444), 0);
  const std::string seen = run_unprivileged(folder.path(), [](std::ostream& out) {
    // Returning early leaves the output empty, so a failed chmod fails the comparison below
    // instead of passing unseen.
    if (::chmod("locked", 0555) != 0) return;
    out << "where possible " << ReplacementFile::where_possible("locked/HARDCOPY.TXT").has_value()
        << "\n";
    out << "raising " << error_raised_by([] { ReplacementFile file("locked/HARDCOPY.TXT"); })
        << "\n";
    // A file that may not be written is refused, as writing it in place would be.
    out << "read-only "
        << error_raised_by([] { ReplacementFile::where_possible("locked/READ-ONLY"); }) << "\n";
    out << "files " << folder_entries("locked").size() << "\n";
  });
  EXPECT_EQ(seen, "where possible 0\nraising 75\nread-only 75\nfiles 2\n");
  EXPECT_EQ(folder.read("locked/HARDCOPY.TXT"), "old");
}

TEST(ReplacementFile, AnUnnamedTemporaryFileIsSeenByNoOneUntilItIsCommitted) {
  TempDir folder;
  folder.write("REPORT", "the old report");
  ASSERT_EQ(::chmod("REPORT", 0640), 0);
  {
    ReplacementFile file("REPORT", ReplacementFile::Temporary::unnamed_where_possible);
    file.write("the new report");
    ReplacementFile new_one("NEW", ReplacementFile::Temporary::unnamed_where_possible);
    new_one.write("never seen");
    ReplacementFile dropped("REPORT", ReplacementFile::Temporary::unnamed_where_possible);
    dropped.write("dropped");
    dropped.discard();
    // An empty name means that the temporary file has no folder entry. Where a named one had to be
    // used, the pending files would be listed, so the check is skipped.
    if (file.temporary_name().empty()) {
      EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"REPORT"});
    }
    EXPECT_EQ(folder.read("REPORT"), "the old report");
    file.commit();
  }
  EXPECT_EQ(folder.read("REPORT"), "the new report");
  EXPECT_EQ(permission_bits("REPORT"), 0640u);
  // NEW is missing because its object was destroyed without a commit.
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"REPORT"});
}

// The entry must be the name, a dot and exactly six letters or digits. The false cases break this
// one at a time: five characters, seven, a dash for the dot, a dash among the six, no suffix,
// another name.
TEST(ReplacementFile, TellsTheNamesOfItsTemporaryFiles) {
  const struct {
    const char* entry;
    bool temporary;
  } cases[] = {
      {"report.json.AB12cd", true},  {"report.json.ab12c", false},  {"report.json.AB12cde", false},
      {"report.json-AB12cd", false}, {"report.json.AB-2cd", false}, {"report.json", false},
      {"other.json.AB12cd", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplacementFile::is_temporary_of("report.json", c.entry), c.temporary) << c.entry;
  }
}

}  // namespace
}  // namespace lwt
