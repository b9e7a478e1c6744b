// Device names, sequential input and files written in one go.

#include "io/sequential_input.hpp"
#include "io/output.hpp"
#include "io/posix_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "support/error_raised.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using namespace std::string_literals;
using test::error_raised_by;
using test::TempDir;

// Sorted, so that a listing can be compared whole; a temporary file left behind would show as one
// more name.
std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- device names ----

TEST(DeviceNamed, NamesTheDevicesWithoutRegardToCase) {
  const struct {
    const char* name;
    Device device;
  } cases[] = {
      {"SCRN:", Device::screen},   {"scrn:", Device::screen},   {"Scrn:", Device::screen},
      {"KYBD:", Device::keyboard}, {"kybd:", Device::keyboard}, {"CAS1:", Device::cassette},
      {"cas1:", Device::cassette}, {"COM1:", Device::com1},     {"com1:", Device::com1},
      {"COM2:", Device::com2},     {"LPT1:", Device::lpt1},     {"lpt1:", Device::lpt1},
      {"LPT2:", Device::lpt2},     {"LpT3:", Device::lpt3},
  };
  for (const auto& c : cases) EXPECT_EQ(device_named(c.name), c.device) << c.name;
}

// A device is recognised only by its whole name: a dropped colon, a blank on either side, a folder
// in front, text behind or a number outside the known ones makes it a file name.
TEST(DeviceNamed, EveryOtherNameIsAFile) {
  for (const char* name :
       {"LPT1", "SCRN", "lpt4:", "COM3:", "LPT0:", "CAS2:", " LPT1:", "LPT1: ", "LPT1:X",
        "LPT1:.TXT", "./LPT1:", "", ":", "CALLERS", "CON", "PRN", "LPT\xB9:"}) {
    EXPECT_EQ(device_named(name), Device::none) << '"' << name << '"';
  }
}

// ---- sequential input ----

std::vector<int> read_all(SequentialInput& input) {
  // Bytes are kept as int values from 0 to 255, so the byte FF arrives as 255 and is not taken for
  // the -1 that marks the end.
  std::vector<int> bytes;
  for (int byte = input.get(); byte != -1; byte = input.get()) bytes.push_back(byte);
  return bytes;
}

// The 256 byte values are followed by six more bytes, 262 in all. The s suffix on the added
// literal keeps the NUL and what follows it.
TEST(SequentialInput, ReadsEveryByteAsItIsUpToThePhysicalEnd) {
  TempDir folder;
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  // 0x1A and NUL are data to the file layer; the configuration reading gives them meaning.
  bytes += "\x1A\0more"s;
  folder.write("CONFIG.LWT", bytes);

  SequentialInput input = SequentialInput::open("CONFIG.LWT");
  // Peeking twice gives the same first byte, and the full count read below shows that neither peek
  // consumed it.
  EXPECT_EQ(input.peek(), 0);
  EXPECT_EQ(input.peek(), 0);
  std::vector<int> got = read_all(input);
  ASSERT_EQ(got.size(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(got[i], static_cast<unsigned char>(bytes[i])) << "byte " << i;
  }
  // The end is lasting: after the first -1 both calls go on giving it.
  EXPECT_EQ(input.get(), -1);
  EXPECT_EQ(input.peek(), -1);
}

TEST(SequentialInput, ReadsAFileLargerThanItsBufferWhole) {
  TempDir folder;
  // The odd length is no multiple of a power-of-two buffer, so the last block is a partial one.
  // The i / 7 term stretches the pattern's period from 256 to 1792 bytes, so that a block lost or
  // read twice shows as wrong values.
  std::string bytes(200'003, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 31 + i / 7) & 0xFF);
  folder.write("BIG", bytes);
  SequentialInput input = SequentialInput::open("BIG");
  std::vector<int> got = read_all(input);
  ASSERT_EQ(got.size(), bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(got[i], static_cast<unsigned char>(bytes[i])) << "byte " << i;
  }
}

TEST(SequentialInput, AnEmptyFileIsAtItsEndAtOnce) {
  TempDir folder;
  folder.write("EMPTY", "");
  SequentialInput input = SequentialInput::open("EMPTY");
  EXPECT_EQ(input.peek(), -1);
  EXPECT_EQ(input.get(), -1);
}

TEST(SequentialInput, FromBytesAndMovedInputKeepTheirPlace) {
  SequentialInput input = SequentialInput::from_bytes("ab\xFF");
  EXPECT_EQ(input.get(), 'a');
  // The position moves with the input: 'a' has been read, so the new object goes on at 'b'.
  SequentialInput moved = std::move(input);
  EXPECT_EQ(moved.get(), 'b');
  EXPECT_EQ(moved.get(), 0xFF);
  EXPECT_EQ(moved.get(), -1);

  TempDir folder;
  folder.write("F", "xyz");
  SequentialInput file = SequentialInput::open("F");
  EXPECT_EQ(file.get(), 'x');
  SequentialInput other = SequentialInput::from_bytes("q");
  // Move assignment replaces an input that is already open; "q" is never read, and the file goes
  // on at 'y'.
  other = std::move(file);
  EXPECT_EQ(other.get(), 'y');
  EXPECT_EQ(other.get(), 'z');
  EXPECT_EQ(other.get(), -1);
}

TEST(SequentialInput, RefusesWhatIsNoReadableFile) {
  TempDir folder;
  folder.write("PLAIN", "x");
  std::filesystem::create_directory("FOLDER");
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"MISSING", error_code::file_not_found},
      {"FOLDER", error_code::path_file_access_error},
      // A FIFO without a writer would hold an ordinary open up for ever.
      {"PIPE", error_code::path_file_access_error},
      {"/dev/null", error_code::path_file_access_error},
      {"PLAIN/INSIDE", error_code::path_not_found},
      {"", error_code::bad_file_name},
      {"KYBD:", error_code::bad_file_name},
      {"scrn:", error_code::bad_file_name},
      {"lpt1:", error_code::bad_file_name},
  };
  // A fault in the path itself is told apart from an absent file: PLAIN is no folder, so
  // PLAIN/INSIDE is a path not found, while MISSING is a file not found.
  for (const auto& c : cases) {
    EXPECT_EQ(error_raised_by([&] { SequentialInput::open(c.name); }), c.number) << c.name;
  }
  // The system calls would stop at the NUL and open the existing PLAIN, so such a name has to be
  // refused before it gets that far.
  EXPECT_EQ(error_raised_by([] { SequentialInput::open("PLAIN\0X"s); }), error_code::bad_file_name);
}

// ---- a whole file written in one go ----

TEST(WriteFileInPlace, WritesTheBytesAndTheEndOfFileByte) {
  TempDir folder;
  const std::string line = "\"C\",\"CALLERS\",\"LPT1:\"\r\n";
  write_file_in_place("CONFIG.LWT", line);
  EXPECT_EQ(folder.read("CONFIG.LWT"), line + "\x1A");
  // The single name in the listing shows that the temporary file is gone once the call returns.
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"CONFIG.LWT"});
}

TEST(WriteFileInPlace, ReplacesALongerFileWhole) {
  TempDir folder;
  // If the old file were overwritten without being cut, 'x' bytes would follow the new end-of-file
  // byte.
  folder.write("CONFIG.LWT", std::string(5000, 'x'));
  write_file_in_place("CONFIG.LWT", "\"M\",\"C\",\"PR\"\r\n");
  EXPECT_EQ(folder.read("CONFIG.LWT"), "\"M\",\"C\",\"PR\"\r\n\x1A");
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"CONFIG.LWT"});
}

TEST(WriteFileInPlace, GivesTheFileTheUsualPermissions) {
  TempDir folder;
  // The umask belongs to the whole process, so it is set to a known value and put back right after
  // the write. The usual 0666 less 022 gives 0644; a temporary file left with the 0600 of mkstemp
  // would fail here.
  const mode_t previous = ::umask(022);
  write_file_in_place("CONFIG.LWT", "x");
  ::umask(previous);
  struct stat status {};
  ASSERT_EQ(::stat("CONFIG.LWT", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST(WriteFileInPlace, AFolderThatCannotTakeTheFileLeavesNothingBehind) {
  TempDir folder;
  folder.write("PLAIN", "keep");
  std::filesystem::create_directory("SUB");
  const struct {
    const char* name;
    int number;
  } cases[] = {
      {"PLAIN/CONFIG.LWT", error_code::path_not_found},
      {"NOFOLDER/CONFIG.LWT", error_code::file_not_found},
      {"SUB", error_code::path_file_access_error},  // the temporary file cannot replace a folder
      {"", error_code::bad_file_name},
      {"LPT1:", error_code::bad_file_name},
  };
  // The names are tried one after another in the same folder and the listing is checked once at
  // the end, so a leftover from any of them would show.
  for (const auto& c : cases) {
    EXPECT_EQ(error_raised_by([&] { write_file_in_place(c.name, "data"); }), c.number) << c.name;
  }
  EXPECT_EQ(folder_entries(folder.path()), (std::vector<std::string>{"PLAIN", "SUB"}));
  EXPECT_TRUE(std::filesystem::is_empty("SUB"));
  EXPECT_EQ(folder.read("PLAIN"), "keep");
}

}  // namespace
}  // namespace lwt
