// The state file and its addends file: a log's addends appended where they lie, the others'
// kept where they are, the addends file written anew when most of it is bytes no entry refers
// to, and every entry's addends read back as they were written.

#include "io/state_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace lwt {
namespace {

using test::TempDir;

std::string bytes_of_length(std::size_t length, char seed) {
  std::string bytes;
  for (std::size_t k = 0; k < length; ++k) bytes.push_back(static_cast<char>(seed + 7 * k));
  return bytes;
}

TEST(AddendsChecksum, OfAppendedBytesIsThatOfTheWhole) {
  for (const std::size_t kept : {0u, 1u, 7u, 8u, 9u, 16u, 23u, 1000u}) {
    for (const std::size_t appended : {0u, 1u, 7u, 8u, 15u, 64u}) {
      const std::string a = bytes_of_length(kept, 'a');
      const std::string b = bytes_of_length(appended, 'q');
      EXPECT_EQ(addends_checksum_after(addends_checksum(a), a, b), addends_checksum(a + b))
          << kept << " + " << appended;
    }
  }
  // A byte changed anywhere, or a zero byte more, changes it.
  const std::string bytes = bytes_of_length(40, 'x');
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_NE(addends_checksum(changed), addends_checksum(bytes)) << at;
  }
  EXPECT_NE(addends_checksum(bytes + '\0'), addends_checksum(bytes));
}

// A log's entry going on from `kept` (the entry the run read, if any) with `appended` after.
NewLogState entry(const std::string& name, std::string_view kept, std::string appended,
                  const StateContents& read) {
  NewLogState log;
  log.state.name = name;
  log.state.tally = "tally of " + name;
  log.kept_addends = kept;
  log.appended_addends = std::move(appended);
  for (const LogState& old : read.logs) {
    if (old.name == name && !kept.empty()) log.kept_from = old;
  }
  return log;
}

// Every entry's addends, read through the addends file.
std::vector<std::pair<std::string, std::string>> addends_read(const StateContents& contents) {
  const UniqueFd fd = open_state_addends("st");
  std::vector<std::pair<std::string, std::string>> all;
  for (const LogState& log : contents.logs) {
    const std::optional<AddendsBytes> bytes = read_state_addends(fd.get(), log);
    all.emplace_back(log.name, bytes ? std::string(bytes->view()) : "(not read)");
  }
  return all;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(StateFile, AppendsAddendsWhereTheyLieAndKeepsTheOthersEntries) {
  TempDir folder;
  const std::string a1 = bytes_of_length(3000, 'a');
  const std::string b1 = bytes_of_length(500, 'b');
  write_state_file("st", read_state_file("st"), {entry("A", {}, a1, {}), entry("B", {}, b1, {})});
  StateContents read = read_state_file("st");
  ASSERT_EQ(read.status, StateContents::Status::read);
  EXPECT_EQ(addends_read(read), (Entries{{"A", a1}, {"B", b1}}));
  const std::size_t first_size = folder.read("st.addends").size();

  // B ends the file: its new addends go after its kept ones, and nothing else is written.
  write_state_file("st", read_state_file("st"), {entry("B", b1, "+b", read)});
  read = read_state_file("st");
  EXPECT_EQ(addends_read(read), (Entries{{"A", a1}, {"B", b1 + "+b"}}));
  EXPECT_EQ(folder.read("st.addends").size(), first_size + 2);

  // A does not end it: its addends are written whole after the end.
  write_state_file("st", read_state_file("st"), {entry("A", a1, "+a", read)});
  read = read_state_file("st");
  EXPECT_EQ(addends_read(read), (Entries{{"B", b1 + "+b"}, {"A", a1 + "+a"}}));
  EXPECT_EQ(folder.read("st.addends").size(), first_size + 2 + a1.size() + 2);

  // An entry another run replaced since this one read it: its addends written whole, after the
  // end, not after the other run's.
  const StateContents before = read;
  write_state_file("st", read_state_file("st"), {entry("A", a1 + "+a", "+other", before)});
  write_state_file("st", read_state_file("st"), {entry("A", a1 + "+a", "+mine", before)});
  read = read_state_file("st");
  EXPECT_EQ(addends_read(read), (Entries{{"B", b1 + "+b"}, {"A", a1 + "+a+mine"}}));
}

TEST(StateFile, WritesTheAddendsAnewWhenMostOfThemAreNoLongerReferredTo) {
  TempDir folder;
  const std::string big = bytes_of_length(3 << 20, 'z');
  const std::string small = bytes_of_length(10, 's');
  write_state_file("st", read_state_file("st"),
                   {entry("A", {}, big, {}), entry("B", {}, small, {})});
  StateContents read = read_state_file("st");
  // A read whole again (no kept addends), small now: the big ones are no longer referred to.
  write_state_file("st", read_state_file("st"), {entry("A", {}, "new", read)});
  read = read_state_file("st");
  EXPECT_EQ(addends_read(read), (Entries{{"B", small}, {"A", "new"}}));
  EXPECT_EQ(folder.read("st.addends"), small + "new");
  EXPECT_EQ(read.addends_bytes, small.size() + 3);
}

TEST(StateFile, AddendsNotThereOrChangedAreNotRead) {
  TempDir folder;
  write_state_file("st", read_state_file("st"), {entry("A", {}, "0123456789", {})});
  const StateContents read = read_state_file("st");
  EXPECT_EQ(addends_read(read), (Entries{{"A", "0123456789"}}));
  folder.write("st.addends", "0123456780");
  EXPECT_EQ(addends_read(read), (Entries{{"A", "(not read)"}}));
  folder.write("st.addends", "012345678");
  EXPECT_EQ(addends_read(read), (Entries{{"A", "(not read)"}}));
  std::filesystem::remove(folder.path() / "st.addends");
  EXPECT_EQ(addends_read(read), (Entries{{"A", "(not read)"}}));
  // A state file that is not read gives a fresh addends file: the entry written is read.
  folder.write("st", "damaged");
  folder.write("st.addends", "old bytes");
  write_state_file("st", read_state_file("st"), {entry("A", {}, "fresh", {})});
  EXPECT_EQ(addends_read(read_state_file("st")), (Entries{{"A", "fresh"}}));
}

}  // namespace
}  // namespace lwt
