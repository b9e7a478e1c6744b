#pragma once
// Records held in memory (standard input, an expanded archive member), and the expansion of a
// member or a stream: bytes gathered in memory up to a limit and, past it, in an unlinked
// temporary file that goes with its last descriptor. Nothing is ever written under a name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/posix_file.hpp"
#include "io/record_source.hpp"

namespace lwt {

// The records of bytes in memory: the whole of them is one block, so every read of a record
// that exists is answered inline. A record past the end reads as the tail bytes and NUL bytes,
// as a file reads past its end.
class MemoryRecords final : public RecordSource {
 public:
  // Owns the bytes.
  explicit MemoryRecords(std::string bytes);
  // Shares bytes that several sources read at once (parallel jobs over one expanded member).
  explicit MemoryRecords(std::shared_ptr<const std::string> bytes);
  // Views bytes owned elsewhere, which outlive the source.
  explicit MemoryRecords(std::string_view bytes);

 private:
  void load_block(std::int64_t number) override;
  void set_bytes(std::string_view bytes);

  std::shared_ptr<const std::string> owned_;
  std::string_view bytes_;
  // A record past the end of the bytes.
  char past_end_[record_length] = {};
};

// An unlinked file in folder (empty: $TMPDIR, else /tmp) for reading and writing: O_TMPFILE,
// or mkstemp and unlink where the file system has no O_TMPFILE. Raises std::system_error.
UniqueFd open_temporary_file(const std::string& folder);

// A member that the temporary folder cannot hold: written on, it would leave the folder less
// free space than it must keep for the rest of the system.
class TemporaryFolderFull : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes gathered by an Expansion, kept as they are and read by any number of sources.
class ExpandedBytes {
 public:
  ExpandedBytes() = default;

  std::uint64_t size() const { return size_; }
  // The bytes when they are held in memory, else null.
  const std::shared_ptr<const std::string>& memory() const { return memory_; }
  // The unlinked temporary file that holds them, else null.
  const std::shared_ptr<const UniqueFd>& file() const { return file_; }
  bool in_file() const { return file_ != nullptr; }
  // A new source over the bytes; sources made from one ExpandedBytes share them read-only.
  // A descriptor that cannot be duplicated raises the program's error number.
  std::unique_ptr<RecordSource> open_records() const;

 private:
  friend class Expansion;
  std::uint64_t size_ = 0;
  std::shared_ptr<const std::string> memory_;
  std::shared_ptr<const UniqueFd> file_;
};

// Gathers bytes as they are expanded: in memory up to memory_limit, then the bytes so far and
// every byte after them in an unlinked temporary file. The first bytes stay at hand so the
// content can be looked at while the rest is still coming.
//
// The temporary folder is shared with every other process: before the move to the file and
// before each further space_check_bytes written, the folder must have room for them and still
// keep free the smaller of a tenth of its file system and 1 GiB; else the expansion stops with
// TemporaryFolderFull (an archive bomb fills no disk).
class Expansion {
 public:
  static constexpr std::size_t head_length = 512;
  static constexpr std::uint64_t space_check_bytes = std::uint64_t{64} << 20;
  static constexpr std::uint64_t kept_free_at_most = std::uint64_t{1} << 30;

  Expansion(std::uint64_t memory_limit, std::string temporary_folder);

  // The expected size, when known, so that memory is taken once (nothing past the limit).
  void reserve(std::uint64_t size_hint);
  // Raises std::system_error when the temporary file cannot be made or written.
  void append(std::string_view bytes);
  // NUL bytes, for the holes of a sparse member.
  void append_zeros(std::uint64_t count);
  std::uint64_t size() const { return size_; }
  // The first head_length bytes, or all of them when there are fewer.
  std::string_view head() const { return {head_, head_size_}; }
  // Ends the gathering; the Expansion is empty afterwards.
  ExpandedBytes finish();

 private:
  void move_to_file();
  void write_to_file(std::string_view bytes);
  // Raises TemporaryFolderFull when the folder cannot take `coming` bytes more and keep its
  // free space.
  void check_space(std::uint64_t coming) const;

  std::uint64_t memory_limit_;
  std::string temporary_folder_;
  std::uint64_t size_ = 0;
  std::string memory_;
  std::shared_ptr<UniqueFd> file_;
  std::uint64_t written_since_check_ = 0;
  char head_[head_length] = {};
  std::size_t head_size_ = 0;
};

}  // namespace lwt
