#pragma once
// Archives and compressed streams, read through libarchive: recognised by their content, never
// by their names. Every stream is checked against its own integrity fields where it has them
// (gzip's CRC-32 and length, here; bzip2, xz, lzip and zstd checks, zip, 7z and lha CRCs, by
// libarchive); a stream that fails them is a damaged log. compress and lzma streams have none. Only
// the kinds a board's old logs come in are read: gzip, bzip2, xz and lzma, zstd, compress and lzip
// streams; zip, tar, 7z and lha archives, compressed or not. A lone compressed stream is one member
// with no name of its own. Members are read into memory or an unlinked temporary file
// (memory_records.hpp); nothing is ever written to disk under a name.

#include <locale.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "io/memory_records.hpp"
#include "io/posix_file.hpp"

struct archive;
struct archive_entry;

namespace lwt {

// Whether the first bytes of a file (Expansion::head_length of them, or all when it is
// shorter) are those of a compressed stream or an archive of a kind that is read. This is the
// whole cost of a plain log: a look at its first bytes, no libarchive work.
bool is_compressed_or_archive(std::string_view head);

// The archive cannot be read on: corrupt, truncated, not what its first bytes promised. The
// text is libarchive's short message.
class ArchiveFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One member as the archive names it.
struct ArchiveMember {
  std::string path;                 // the bytes the archive holds (7z: UTF-8), never used as a path
  bool regular = false;             // a regular file: folders, links and devices hold no log
  bool lone_stream = false;         // the whole of a compressed stream, with no name of its own
  std::int64_t declared_size = -1;  // as the archive states it, -1 when it does not
  std::uint64_t size_hint = 0;      // a lone gzip stream: what its trailer says, or 0
  std::string fault;                // why its header could not be read, or empty
  std::string hard_link_to;         // a hard link: the path of the member it links to
  bool named_like_folder = false;   // a tar file whose name ends with a slash (fault says so)
  // Not a member: a damaged header (fault), passed over to the next header that reads.
  bool damaged_header = false;
};

// How far the reading of a member got.
enum class MemberRead {
  reached,    // the Expansion holds at least the bytes asked for; more may follow
  complete,   // every byte of the member
  too_large,  // it expands past the largest size allowed: an archive bomb, not read on
};

// What a reader takes the bytes for.
enum class ArchiveKinds {
  any,          // every filter and archive format that is read, else a lone stream
  lone_stream,  // the filters only: the bytes are one compressed stream, whatever they hold
};

class ArchiveReader {
 public:
  // Over bytes expanded before (a member that is itself an archive, standard input).
  explicit ArchiveReader(ExpandedBytes bytes, ArchiveKinds kinds = ArchiveKinds::any);
  // Over a file opened before (named on the command line, found in a folder): read where it
  // lies, never copied.
  explicit ArchiveReader(std::shared_ptr<const UniqueFd> file,
                         ArchiveKinds kinds = ArchiveKinds::any);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // The next member, or false after the last. Raises ArchiveFault.
  bool next_member(ArchiveMember& member);
  // Reads on in the current member into the Expansion until it holds at least `wanted` bytes
  // (0: all of them), never letting it pass max_size. A member that cannot be read (an
  // encrypted one, an unknown method) raises std::runtime_error with libarchive's message; a
  // fault of the archive raises ArchiveFault.
  MemberRead read_member(Expansion& into, std::uint64_t wanted, std::uint64_t max_size);
  // Whether passing over the rest of a member costs a seek rather than its expansion: an
  // archive that is not compressed as a whole, and not 7z (whose solid blocks are expanded).
  bool skips_cheaply() const;
  // A stream that no filter and no archive format took: plain bytes after all.
  bool plain_after_all() const;
  // A compressed stream that holds a tar archive. NUL bytes at its start are a tar archive's
  // end to libarchive, so a compressed log that begins with 16 empty records reads as an empty
  // tar archive; such a stream is read again as a lone stream.
  bool compressed_tar() const;
  // libarchive's calls, loaded with the first reader (archive_records.cpp).
  struct Library;

 private:
  struct FileInput;
  struct GzipInput;
  struct FreeLocale {
    void operator()(locale_t locale) const;
  };
  struct FreeArchive {
    FreeArchive() : library(nullptr) {}
    explicit FreeArchive(const Library* with) : library(with) {}
    void operator()(::archive* archive) const;
    const Library* library;
  };
  void open();
  [[noreturn]] void raise_fault(const char* fallback) const;

  // First, so that it goes last: every member below calls into it.
  std::unique_ptr<Library> library_;
  ArchiveKinds kinds_;
  ExpandedBytes bytes_;
  std::unique_ptr<FileInput> file_input_;
  std::unique_ptr<GzipInput> gzip_input_;  // a gzip stream, expanded and checked here
  std::uint64_t member_offset_ = 0;        // bytes of the current member read so far
  bool member_sparse_ = false;             // the current member is a sparse one
  std::int64_t member_size_ = -1;          // its declared size
  // The header read after damage was passed over, to be given by the next call.
  std::optional<int> pending_header_;
  ::archive_entry* pending_entry_ = nullptr;
  bool passing_folder_content_ = false;  // after a member named like a folder
  // libarchive gives names in the charset of the locale in force, and a name with no form in
  // it (a 7z name is UTF-16) not at all. Its calls run in a UTF-8 locale of this thread only.
  std::unique_ptr<std::remove_pointer_t<locale_t>, FreeLocale> utf8_;
  // Last, so that it goes first: it reads from what the members above hold.
  std::unique_ptr<::archive, FreeArchive> archive_;
};

}  // namespace lwt
