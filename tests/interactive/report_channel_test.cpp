// The report channel on the screen and on a file: the same items, printed through the console
// or written as bytes with CR LF line ends.

#include "interactive/report_channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/console.hpp"
#include "io/record_file.hpp"
#include "terminal/scripted_terminal.hpp"
#include "base/error.hpp"
#include "support/error_raised.hpp"
#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using namespace std::string_literals;
using test::error_raised_by;
using test::TempDir;

// Every test gets a fresh terminal, console and closed channel, each member built from the one
// declared above it. C++ initialises members in declaration order, so this order must stay. A test
// then opens the channel by name and compares what arrived on the console's screen or in the file.
class ReportChannelTest : public ::testing::Test {
 protected:
  ScriptedTerminal terminal_;
  Console console_{terminal_};
  ReportChannel channel_{console_};
};

TEST_F(ReportChannelTest, OnAFileWritesTheItemsAsBytesWithCrLfAndTheEndByteAtClose) {
  // The folder must exist before open: the channel gets a bare file name, and the bytes are read
  // back through the folder.
  TempDir folder;
  channel_.open("HARDCOPY.TXT");
  EXPECT_TRUE(channel_.is_open());
  EXPECT_FALSE(channel_.on_screen());
  channel_.print_text("Total logons");
  // A number prints as a blank or minus sign, its digits and a blank, so 200 and -1 after the text
  // give " 200 -1 ".
  channel_.print_number(200);
  channel_.print_number(-1);
  channel_.print_line_end();
  // Cursor moves and colours act on the console only.
  console_.move_cursor(10, 40);
  console_.set_colours(14, 1);
  // The s suffix keeps the zero byte: as a plain literal the text would end before it. The 1A byte
  // inside the text must pass through as data.
  channel_.print_text("\xC9\xCD\x1A\0"s);
  channel_.print_line_end();
  // Read before the close, the file already holds both lines but no end byte.
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), "Total logons 200 -1 \r\n\xC9\xCD\x1A\0\r\n"s);
  channel_.close();
  EXPECT_FALSE(channel_.is_open());
  // Closing adds one 1A, even though the text already contained one.
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), "Total logons 200 -1 \r\n\xC9\xCD\x1A\0\r\n\x1A"s);
  // Nothing of it reached the screen.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(console_.screen().row_text(row), std::string(80, ' ')) << "row " << row;
  }
}

TEST_F(ReportChannelTest, OnTheScreenPrintsThroughTheConsole) {
  TempDir folder;
  // The device name is accepted in lower case too.
  channel_.open("scrn:");
  EXPECT_TRUE(channel_.on_screen());
  console_.move_cursor(3, 5);
  channel_.print_text("Files");
  channel_.print_number(17);
  channel_.print_line_end();
  // Starting in column 5 leaves four blanks, then "Files", then " 17 ".
  EXPECT_EQ(console_.screen().row_text(3).substr(0, 14), "    Files 17  ");
  EXPECT_EQ(console_.screen().cursor_row, 4);
  EXPECT_EQ(console_.screen().cursor_column, 1);
  channel_.close();
  EXPECT_FALSE(channel_.is_open());
  EXPECT_FALSE(folder.exists("scrn:"));
  EXPECT_FALSE(folder.exists("SCRN:"));
}

TEST_F(ReportChannelTest, ReopensFromTheScreenOnAFileAndBack) {
  TempDir folder;
  channel_.open("SCRN:");
  channel_.print_text("A");
  channel_.close();
  channel_.open("OUT");
  channel_.print_text("B");
  channel_.close();
  channel_.open("SCRN:");
  channel_.print_text("C");
  // Closing on the screen neither clears it nor moves the cursor, so C lands directly after A.
  EXPECT_EQ(console_.screen().row_text(1).substr(0, 3), "AC ");
  EXPECT_EQ(folder.read("OUT"), "B\x1A");
}

TEST_F(ReportChannelTest, RefusesTheCallersFileAndStaysClosed) {
  TempDir folder;
  folder.write("CALLERS", std::string(128, 'L'));
  RecordFile callers;
  callers.open("CALLERS");
  // The second argument is the open record file that must not be written. The refusal has to come
  // before anything is emptied, hence the check of all 128 bytes.
  EXPECT_EQ(error_raised_by([&] { channel_.open("CALLERS", &callers); }),
            error_code::disk_write_protected);
  EXPECT_FALSE(channel_.is_open());
  EXPECT_EQ(folder.read("CALLERS"), std::string(128, 'L'));
}

TEST_F(ReportChannelTest, FailuresOfTheDestinationAreRaisedAndCloseEndsTheChannel) {
  // On Linux this device opens normally and fails each write for lack of space, so the errors come
  // from printing and not from open.
  channel_.open("/dev/full");
  EXPECT_EQ(error_raised_by([&] { channel_.print_text("x"); }), error_code::disk_full);
  EXPECT_EQ(error_raised_by([&] { channel_.print_line_end(); }), error_code::disk_full);
  EXPECT_EQ(error_raised_by([&] { channel_.print_number(1); }), error_code::disk_full);
  // The close reports the failure yet still leaves the channel closed, so a second close raises
  // nothing, which the helper returns as 0.
  EXPECT_EQ(error_raised_by([&] { channel_.close(); }), error_code::disk_full);
  EXPECT_FALSE(channel_.is_open());
  EXPECT_EQ(error_raised_by([&] { channel_.close(); }), 0);
  EXPECT_EQ(error_raised_by([&] { channel_.open("KYBD:"); }), error_code::device_unavailable);
  EXPECT_FALSE(channel_.is_open());
}

// On the way to an error end the channel is abandoned: a hardcopy file written beside its name
// is removed and the old one kept; a destination that failed is not written to again, so its
// failure is reported once.
TEST_F(ReportChannelTest, AbandonedItKeepsTheOldFileAndRaisesNoFailureASecondTime) {
  TempDir folder;
  folder.write("HARDCOPY.TXT", "old");
  channel_.open("HARDCOPY.TXT", OutputOptions{.never_write = {},
                                              .file_writing = FileWriting::replaced_when_complete});
  channel_.print_text("new");
  channel_.abandon();
  EXPECT_FALSE(channel_.is_open());
  EXPECT_EQ(folder.read("HARDCOPY.TXT"), "old");
  // Listing the whole folder catches a leftover file under whatever name it was written.
  EXPECT_EQ(test::folder_entries(folder.path()), std::vector<std::string>{"HARDCOPY.TXT"});

  channel_.open("/dev/full");
  EXPECT_EQ(error_raised_by([&] { channel_.print_line_end(); }), error_code::disk_full);
  // Unlike close after failed prints, abandon raises nothing here.
  EXPECT_EQ(error_raised_by([&] { channel_.abandon(); }), 0);
  EXPECT_FALSE(channel_.is_open());

  channel_.open("SCRN:");
  channel_.abandon();
  EXPECT_FALSE(channel_.is_open());
}

}  // namespace
}  // namespace lwt
