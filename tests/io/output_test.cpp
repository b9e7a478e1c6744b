// Output destinations: files, the devices that cannot take output, and the print spooler.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "io/record_file.hpp"
#include "io/output.hpp"
#include "base/error.hpp"
#include "support/disposition.hpp"
#include "support/environment_variable.hpp"
#include "support/error_raised.hpp"
#include "support/process_limits.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using namespace std::string_literals;
using test::EnvironmentVariable;
using test::error_raised_by;
using test::IgnoredBrokenPipe;
using test::FileSizeLimit;
using test::folder_entries;
using test::TempDir;

// ---- files ----

TEST(OutputFile, IsCreatedAndTakesTheBytesAsTheyAreWithTheEndOfFileByteAtClose) {
  TempDir folder;
  auto destination = open_output("HARDCOPY.TXT");
  ASSERT_TRUE(folder.exists("HARDCOPY.TXT"));
  const std::string bytes = "RBBS-PC\r\n\0\x1A\xC9\xCD\n"s;
  destination->write(bytes);
  destination->write("");
  destination->write("end");
  // Nothing waits in a buffer: a destination that fails now keeps what was written.
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), bytes + "end");
  destination->close();
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), bytes + "end\x1A");
  destination->close();  // once closed, closing again adds nothing
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), bytes + "end\x1A");
}

TEST(OutputFile, AnExistingFileIsEmptied) {
  TempDir folder;
  folder.write("HARDCOPY.TXT", std::string(10'000, 'o'));
  auto destination = open_output("HARDCOPY.TXT");
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), "");
  destination->write("new");
  destination->close();
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), "new\x1A");
}

TEST(OutputFile, LeftWithoutCloseGetsNoEndOfFileByte) {
  TempDir folder;
  {
    auto destination = open_output("OUT");
    destination->write("partial");
  }
  EXPECT_EQ(folder.read("OUT"), "partial");
}

TEST(OutputFile, NamesThatCannotBeOpenedRaiseTheirErrors) {
  TempDir folder;
  folder.write("PLAIN", "keep");
  std::filesystem::create_directory("FOLDER");
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"FOLDER", error_code::path_file_access_error},
      {"NOFOLDER/OUT", error_code::file_not_found},
      {"PLAIN/OUT", error_code::path_not_found},
      {"", error_code::bad_file_name},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_raised_by([&] { open_output(c.name); }), c.number) << c.name;
  }
  EXPECT_EQ(error_raised_by([] { open_output("OUT\0X"s); }), error_code::bad_file_name);
  EXPECT_FALSE(folder.exists("OUT"));
  EXPECT_EQ(folder.read("PLAIN"), "keep");
}

TEST(OutputFile, AWriteThatFailsRaisesItsError) {
  // /dev/full refuses every byte as a full disk does.
  auto destination = open_output("/dev/full");
  EXPECT_EQ(error_raised_by([&] { destination->write("line\r\n"); }), error_code::disk_full);
  EXPECT_EQ(error_raised_by([&] { destination->close(); }), error_code::disk_full);
}

// The CALLERS file is opened for reading only; a hardcopy name that leads to it must not
// empty it.
TEST(OutputFile, RefusesTheFileThatMustNeverBeWritten) {
  TempDir folder;
  const std::string log = std::string(64, 'L') + std::string(64, '\0') + std::string(64, ' ');
  folder.write("CALLERS", log);
  std::filesystem::create_directory("SUB");
  std::filesystem::create_symlink("CALLERS", "LINK");
  std::filesystem::create_symlink("../CALLERS", "SUB/LINK");
  std::filesystem::create_hard_link("CALLERS", "HARD");
  RecordFile callers;
  callers.open("CALLERS");

  for (const char* name : {"CALLERS", "./CALLERS", "SUB/../CALLERS", "LINK", "SUB/LINK", "HARD"}) {
    EXPECT_EQ(error_raised_by([&] { open_output(name, &callers); }),
              error_code::disk_write_protected)
        << name;
    EXPECT_EQ(folder.read("CALLERS"), log) << name;
  }
  EXPECT_EQ(callers.read_record(1), std::string(64, 'L'));

  // Any other file is written as usual with the CALLERS file open.
  auto other = open_output("OTHER", &callers);
  other->write("x");
  other->close();
  EXPECT_EQ(folder.read("OTHER"), "x\x1A");
  EXPECT_EQ(folder.read("CALLERS"), log);
}

// ---- files replaced when complete (the hardcopy) ----

OutputOptions replaced(std::vector<FileIdentity> never_write = {}) {
  return OutputOptions{std::move(never_write), FileWriting::replaced_when_complete};
}

TEST(ReplacedOutputFile, TheOldFileStaysWholeUntilTheWholeTextIsClosed) {
  TempDir folder;
  folder.write("HARDCOPY.TXT", "last month");
  ASSERT_EQ(::chmod("HARDCOPY.TXT", 0640), 0);
  std::filesystem::create_symlink("HARDCOPY.TXT", "LINK");
  auto destination = open_output("LINK", replaced());
  destination->write("this month\r\n");
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), "last month");
  destination->close();
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), "this month\r\n\x1A");
  destination->close();  // once closed, closing again adds nothing
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), "this month\r\n\x1A");
  EXPECT_TRUE(std::filesystem::is_symlink("LINK"));
  struct stat status {};
  ASSERT_EQ(::stat("HARDCOPY.TXT", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"HARDCOPY.TXT", "LINK"}));
}

TEST(ReplacedOutputFile, AbandonedOrFailedItLeavesTheOldFileOrNoneAndNoTemporaryFile) {
  TempDir folder;
  folder.write("OLD", "kept");
  {
    auto destination = open_output("OLD", replaced());
    destination->write("half");
    destination->abandon();
  }
  {
    auto destination = open_output("NEW", replaced());
    destination->write("half");
  }  // gone without a close, as on the way out after a signal
  {
    auto destination = open_output("OLD", replaced());
    FileSizeLimit limit(1000);
    destination->write(std::string(600, 'a'));
    EXPECT_EQ(error_raised_by([&] { destination->write(std::string(600, 'b')); }),
              error_code::disk_full);
    // Nothing more goes into a file that is not whole, and it never takes the old one's place.
    EXPECT_EQ(error_raised_by([&] { destination->write("c"); }), error_code::disk_full);
    EXPECT_EQ(error_raised_by([&] { destination->close(); }), error_code::disk_full);
  }
  EXPECT_EQ(folder.read("OLD"), "kept");
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"OLD"});
}

TEST(ReplacedOutputFile, ADeviceUnderAFileNameTakesTheTextAsItComes) {
  auto null = open_output("/dev/null", replaced());
  null->write("x");
  null->close();
  // /dev/full refuses every byte as a full disk does; the failure is raised once by the write,
  // and the output abandoned after it writes nothing more and raises nothing.
  auto full = open_output("/dev/full", replaced());
  EXPECT_EQ(error_raised_by([&] { full->write("line\r\n"); }), error_code::disk_full);
  EXPECT_EQ(error_raised_by([&] { full->abandon(); }), 0);
  // Without a failure before it, abandoning closes as close does.
  auto untouched = open_output("/dev/full", replaced());
  EXPECT_EQ(error_raised_by([&] { untouched->abandon(); }), error_code::disk_full);
}

// The hardcopy never goes over the CALLERS file or CONFIG.LWT, whatever name leads to them.
TEST(ReplacedOutputFile, RefusesTheFilesThatMustNeverBeWrittenBeforeAnythingIsMade) {
  TempDir folder;
  const std::string settings = "\"C\",\"CALLERS\",\"CONFIG.LWT\"\r\n\x1A";
  const std::string log(128, 'L');
  folder.write("CONFIG.LWT", settings);
  folder.write("CALLERS", log);
  std::filesystem::create_directory("SUB");
  std::filesystem::create_symlink("CONFIG.LWT", "LINK");
  std::filesystem::create_symlink("../CONFIG.LWT", "SUB/LINK");
  std::filesystem::create_hard_link("CONFIG.LWT", "HARD");
  RecordFile callers;
  callers.open("CALLERS");
  const std::vector<FileIdentity> never_write = {*callers.identity(),
                                                 *identity_of_name("CONFIG.LWT")};
  const std::vector<std::string> before = folder_entries(folder.path());
  for (const FileWriting writing : {FileWriting::replaced_when_complete, FileWriting::in_place}) {
    for (const char* name : {"CONFIG.LWT", "./CONFIG.LWT", "SUB/../CONFIG.LWT", "LINK", "SUB/LINK",
                             "HARD", "CALLERS"}) {
      EXPECT_EQ(error_raised_by([&] {
                  open_output(name, OutputOptions{never_write, writing});
                }),
                error_code::disk_write_protected)
          << name;
    }
  }
  EXPECT_EQ(folder.read("CONFIG.LWT"), settings);
  EXPECT_EQ(folder.read("CALLERS"), log);
  EXPECT_EQ(folder_entries(folder.path()), before);
  EXPECT_EQ(folder_entries("SUB"), std::vector<std::string>{"LINK"});
}

// A folder that takes no new file, holding a file that may be written: the file is written in
// place, as every file was before.
TEST(ReplacedOutputFile, WhereNoFileCanBeMadeBesideItItIsWrittenInPlace) {
  TempDir folder;
  std::filesystem::create_directory("locked");
  folder.write("locked/HARDCOPY.TXT", std::string(5000, 'o'));
  folder.write("locked/CONFIG.LWT", "settings");
  const std::string seen = test::run_unprivileged(folder.path(), [](std::ostream& out) {
    if (::chmod("locked", 0555) != 0) return;
    const std::vector<FileIdentity> never_write = {*identity_of_name("locked/CONFIG.LWT")};
    out << "settings "
        << error_raised_by([&] { open_output("locked/CONFIG.LWT", replaced(never_write)); })
        << "\n";
    auto destination = open_output("locked/HARDCOPY.TXT", replaced(never_write));
    out << "emptied " << test::read_file("locked/HARDCOPY.TXT").size() << "\n";
    destination->write("new");
    out << "as written " << test::read_file("locked/HARDCOPY.TXT") << "\n";
    destination->close();
    out << "closed " << test::read_file("locked/HARDCOPY.TXT") << "\n";
    out << "new file " << error_raised_by([] { open_output("locked/NEW", replaced()); }) << "\n";
    out << "files " << folder_entries("locked").size() << "\n";
  });
  EXPECT_EQ(seen, "settings 70\nemptied 0\nas written new\nclosed new\x1A\nnew file 75\nfiles 2\n");
}

// ---- devices ----

TEST(OutputDevice, DevicesThatCannotTakeOutputAreUnavailable) {
  for (const char* name : {"KYBD:", "kybd:", "CAS1:", "Cas1:", "SCRN:"}) {
    EXPECT_EQ(error_raised_by([&] { open_output(name); }), error_code::device_unavailable) << name;
  }
  EXPECT_FALSE(std::filesystem::exists("KYBD:"));
}

// A scratch folder with the fake spooler installed as "lp" in its bin folder, which is the
// only folder on PATH.
class Spooler : public ::testing::Test {
 protected:
  Spooler()
      : bin_((folder_.path() / "bin").string()),
        path_("PATH", bin_),
        record_("FAKE_LP_RECORD", (folder_.path() / "lp").string()),
        exit_("FAKE_LP_EXIT", std::nullopt),
        quit_("FAKE_LP_QUIT", std::nullopt),
        probe_("FAKE_LP_PROBE_FD", std::nullopt),
        printer1_("LOGWATCHTALLY_LPT1", std::nullopt),
        printer2_("LOGWATCHTALLY_LPT2", std::nullopt),
        printer3_("LOGWATCHTALLY_LPT3", std::nullopt) {
    std::filesystem::create_directory(bin_);
    std::filesystem::copy_file(LWT_SOURCE_DIR "/tests/support/fake_lp.sh", bin_ + "/lp");
    std::filesystem::permissions(bin_ + "/lp", std::filesystem::perms::owner_all);
  }

  std::string recorded(const char* part) const { return folder_.read("lp."s + part); }

  TempDir folder_;
  std::string bin_;
  EnvironmentVariable path_, record_, exit_, quit_, probe_, printer1_, printer2_, printer3_;
};

TEST_F(Spooler, ReceivesExactlyTheBytesWrittenAndNoEndOfFileByte) {
  const std::string bytes = "Line 1\r\n\0\xFF\x1A\r\n"s + std::string(200'000, 'p') + "\r\n";
  auto printer = open_output("LPT1:");
  printer->write(bytes.substr(0, 9));
  printer->write(bytes.substr(9));
  printer->close();
  EXPECT_EQ(recorded("input"), bytes);
  EXPECT_EQ(recorded("args"), "0\n");
}

TEST_F(Spooler, ThePrinterComesFromTheVariableOfItsDevice) {
  EnvironmentVariable first("LOGWATCHTALLY_LPT1", "office");
  EnvironmentVariable second("LOGWATCHTALLY_LPT2", "back room; rm -rf x");
  EnvironmentVariable third("LOGWATCHTALLY_LPT3", "");
  const struct {
    const char* name;
    const char* args;
  } cases[] = {
      {"LPT1:", "2\n-d\noffice\n"},
      {"lpt1:", "2\n-d\noffice\n"},
      // The name reaches lp as one argument: no shell reads it.
      {"LPT2:", "2\n-d\nback room; rm -rf x\n"},
      // An empty variable names no printer.
      {"LPT3:", "0\n"},
  };
  for (const auto& c : cases) {
    auto printer = open_output(c.name);
    printer->write("x");
    printer->close();
    EXPECT_EQ(recorded("args"), c.args) << c.name;
    EXPECT_EQ(recorded("input"), "x") << c.name;
  }
}

TEST_F(Spooler, StartsWithNothingOfTheProgramsOwnButItsInput) {
  // The program runs with SIGPIPE ignored and some signals blocked; a descriptor of its own
  // that is not marked close-on-exec stands for any descriptor another library opened.
  IgnoredBrokenPipe ignored;
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGWINCH);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &blocked, &previous), 0);
  const int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  EnvironmentVariable probe("FAKE_LP_PROBE_FD", std::to_string(stray));

  auto printer = open_output("LPT1:");
  printer->write("x");
  printer->close();
  ::close(stray);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);

  std::istringstream state(recorded("state"));
  std::string stdout_line, stderr_line, blocked_line, ignored_line, probe_line;
  std::getline(state, stdout_line);
  std::getline(state, stderr_line);
  std::getline(state, blocked_line);
  std::getline(state, ignored_line);
  std::getline(state, probe_line);
  EXPECT_EQ(stdout_line, "stdout /dev/null");
  EXPECT_EQ(stderr_line, "stderr /dev/null");
  EXPECT_EQ(probe_line, "probe closed");
  ASSERT_EQ(blocked_line.rfind("SigBlk:\t", 0), 0u) << blocked_line;
  ASSERT_EQ(ignored_line.rfind("SigIgn:\t", 0), 0u) << ignored_line;
  EXPECT_EQ(std::stoull(blocked_line.substr(8), nullptr, 16), 0u) << blocked_line;
  // Signals 32 and 33 are the C library's own; it leaves them ignored in a child it starts.
  const unsigned long long library_signals = (1ULL << 31) | (1ULL << 32);
  EXPECT_EQ(std::stoull(ignored_line.substr(8), nullptr, 16) & ~library_signals, 0u)
      << ignored_line;
}

TEST_F(Spooler, AMissingSpoolerIsAnUnavailableDevice) {
  std::filesystem::remove(bin_ + "/lp");
  EXPECT_EQ(error_raised_by([] { open_output("LPT1:"); }), error_code::device_unavailable);
  EnvironmentVariable printer("LOGWATCHTALLY_LPT2", "office");
  EnvironmentVariable nowhere("PATH", (folder_.path() / "nowhere").string());
  EXPECT_EQ(error_raised_by([] { open_output("LPT2:"); }), error_code::device_unavailable);
}

TEST_F(Spooler, ASpoolerThatFailsIsADeviceFaultAtClose) {
  EnvironmentVariable status("FAKE_LP_EXIT", "3");
  auto printer = open_output("LPT1:");
  printer->write("text\r\n");
  EXPECT_EQ(error_raised_by([&] { printer->close(); }), error_code::device_fault);
  EXPECT_EQ(recorded("input"), "text\r\n");
}

TEST_F(Spooler, WritingAfterTheSpoolerWentAwayIsADeviceFault) {
  IgnoredBrokenPipe ignored;
  EnvironmentVariable quit("FAKE_LP_QUIT", "1");
  auto printer = open_output("LPT1:");
  // More than a pipe holds: the write waits for the reader, which goes without reading.
  EXPECT_EQ(error_raised_by([&] { printer->write(std::string(1 << 20, 'x')); }),
            error_code::device_fault);
  EXPECT_EQ(error_raised_by([&] { printer->write("more"); }), error_code::device_fault);
  // It ended with status 0: closing finds nothing more wrong.
  EXPECT_EQ(error_raised_by([&] { printer->close(); }), 0);
}

// On the way to an error end (a write that failed), the spooler is not waited for and its failure
// is not raised a second time: the error is reported once.
TEST_F(Spooler, AnAbandonedJobIsEndedWithoutASecondFailure) {
  IgnoredBrokenPipe ignored;
  EnvironmentVariable quit("FAKE_LP_QUIT", "1");
  EnvironmentVariable status("FAKE_LP_EXIT", "3");
  auto printer = open_output("LPT1:");
  EXPECT_EQ(error_raised_by([&] { printer->write(std::string(1 << 20, 'x')); }),
            error_code::device_fault);
  EXPECT_EQ(error_raised_by([&] { printer->abandon(); }), 0);
}

}  // namespace
}  // namespace lwt
