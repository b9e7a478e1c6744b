#include "io/archive_records.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <vector>

#include "io/gzip_stream.hpp"
#include "io/loaded_library.hpp"

namespace lwt {

// libarchive's calls, looked up when an archive is first opened rather than linked into the
// program: loading libarchive and what it needs (libxml2 and ICU among them) takes longer than
// reading a log of 32767 records, and a run over plain logs has no use for it. The dynamic loader
// holds one copy per process; RTLD_NODELETE keeps it loaded when the last reader is gone, so a
// run over many archives loads it once.
#define LWT_LIBARCHIVE_CALLS(CALL)           \
  CALL(archive_entry_filetype)               \
  CALL(archive_entry_hardlink)               \
  CALL(archive_entry_pathname)               \
  CALL(archive_entry_pathname_utf8)          \
  CALL(archive_entry_size)                   \
  CALL(archive_entry_size_is_set)            \
  CALL(archive_entry_sparse_count)           \
  CALL(archive_error_string)                 \
  CALL(archive_filter_count)                 \
  CALL(archive_format)                       \
  CALL(archive_read_data_block)              \
  CALL(archive_read_free)                    \
  CALL(archive_read_new)                     \
  CALL(archive_read_next_header)             \
  CALL(archive_read_open1)                   \
  CALL(archive_read_open_memory)             \
  CALL(archive_read_set_callback_data)       \
  CALL(archive_read_set_read_callback)       \
  CALL(archive_read_set_seek_callback)       \
  CALL(archive_read_set_skip_callback)       \
  CALL(archive_read_support_filter_bzip2)    \
  CALL(archive_read_support_filter_compress) \
  CALL(archive_read_support_filter_lzip)     \
  CALL(archive_read_support_filter_lzma)     \
  CALL(archive_read_support_filter_xz)       \
  CALL(archive_read_support_filter_zstd)     \
  CALL(archive_read_support_format_7zip)     \
  CALL(archive_read_support_format_lha)      \
  CALL(archive_read_support_format_raw)      \
  CALL(archive_read_support_format_tar)      \
  CALL(archive_read_support_format_zip)      \
  CALL(archive_set_error)

// The library the headers are those of: libarchive 3 is libarchive.so.13.
static_assert(ARCHIVE_VERSION_NUMBER / 1000000 == 3, "libarchive 3 (libarchive.so.13)");
constexpr const char* libarchive_name = "libarchive.so.13";

struct ArchiveReader::Library {
  // Raises ArchiveFault when the library cannot be loaded or lacks a call.
  Library()
      : library(
            libarchive_name, [](const std::string& message) { throw ArchiveFault(message); },
            std::string("cannot load ") + libarchive_name) {
#define LWT_LOOK_UP(name) name = library.call<decltype(&::name)>(#name);
    LWT_LIBARCHIVE_CALLS(LWT_LOOK_UP)
#undef LWT_LOOK_UP
  }

  LoadedLibrary library;
#define LWT_ENTRY_POINT(name) decltype(&::name) name = nullptr;
  LWT_LIBARCHIVE_CALLS(LWT_ENTRY_POINT)
#undef LWT_ENTRY_POINT
};

namespace {

bool starts_with(std::string_view head, std::string_view magic) {
  return head.substr(0, magic.size()) == magic;
}

std::uint32_t little_endian_32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// An lzma ("alone") stream has no magic: its properties byte is the usual one, its dictionary
// size a power of two or one and a half times one, its size unknown or of a sensible length.
bool is_lzma_alone(std::string_view head) {
  if (head.size() < 13 || static_cast<unsigned char>(head[0]) != 0x5D) return false;
  const std::uint32_t dictionary = little_endian_32(head, 1);
  bool dictionary_fits = false;
  for (int bits = 12; bits <= 30; ++bits) {
    const std::uint32_t power = std::uint32_t{1} << bits;
    if (dictionary == power || dictionary == power + power / 2) dictionary_fits = true;
  }
  if (!dictionary_fits) return false;
  const std::string_view size = head.substr(5, 8);
  if (size == std::string_view("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)) return true;
  return size[6] == '\0' && size[7] == '\0';  // below 2^48 bytes
}

// A tar header: the POSIX magic, or (an old tar) a header whose checksum is right.
bool is_tar_header(std::string_view head) {
  if (head.size() < 512) return false;
  if (head.substr(257, 5) == "ustar") return true;
  if (head[0] == '\0') return false;
  unsigned long stated = 0;
  std::size_t i = 148;
  while (i < 156 && head[i] == ' ') ++i;
  const std::size_t digits_from = i;
  for (; i < 156 && head[i] >= '0' && head[i] <= '7'; ++i) stated = stated * 8 + (head[i] - '0');
  if (i == digits_from) return false;
  for (; i < 156; ++i) {
    if (head[i] != ' ' && head[i] != '\0') return false;
  }
  unsigned long sum = 0;
  for (std::size_t k = 0; k < 512; ++k) {
    sum += k >= 148 && k < 156 ? ' ' : static_cast<unsigned char>(head[k]);
  }
  return sum == stated;
}

// An lha header: "-lh?-" or "-lz?-" after the header's size and checksum bytes.
bool is_lha_header(std::string_view head) {
  return head.size() >= 7 && head[2] == '-' && head[3] == 'l' &&
         (head[4] == 'h' || head[4] == 'z') && head[6] == '-';
}

// Enables exactly the filters and formats that are read. A filter that libarchive would run as
// an outside program reports ARCHIVE_WARN; Debian's libarchive has all of these built in. gzip
// is not among them: libarchive does not check a gzip member's trailer, so a gzip stream is
// expanded before libarchive sees it (GzipInput), and one inside another stream comes out as a
// lone stream, which is opened again.
void enable_kinds(const ArchiveReader::Library& lib, ::archive* a, ArchiveKinds kinds) {
  lib.archive_read_support_filter_bzip2(a);
  lib.archive_read_support_filter_xz(a);
  lib.archive_read_support_filter_lzma(a);
  lib.archive_read_support_filter_zstd(a);
  lib.archive_read_support_filter_compress(a);
  lib.archive_read_support_filter_lzip(a);
  if (kinds == ArchiveKinds::any) {
    lib.archive_read_support_format_zip(a);
    lib.archive_read_support_format_tar(a);
    lib.archive_read_support_format_7zip(a);
    lib.archive_read_support_format_lha(a);
  }
  // A lone compressed stream: taken only when no archive format claims the stream.
  lib.archive_read_support_format_raw(a);
}

// 7-Zip keeps a byte of a name that was not UTF-8 as U+EF80..U+EFFF: in UTF-8, 0xEE, then 0xBE
// or 0xBF, then a continuation byte. The byte is given again.
std::string seven_zip_name_bytes(std::string_view utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
    if (byte(i) == 0xEE && i + 2 < utf8.size() && (byte(i + 1) == 0xBE || byte(i + 1) == 0xBF) &&
        (byte(i + 2) & 0xC0) == 0x80) {
      bytes.push_back(static_cast<char>(0x80 + ((byte(i + 1) - 0xBE) << 6) + (byte(i + 2) - 0x80)));
      i += 2;
    } else {
      bytes.push_back(utf8[i]);
    }
  }
  return bytes;
}

// The bytes of a member's name: in the UTF-8 locale the reader runs in, libarchive gives the
// names of most formats as they are stored and 7z's UTF-16 names as UTF-8.
std::string member_path(const ArchiveReader::Library& lib, ::archive* a, ::archive_entry* entry) {
  const char* name = lib.archive_entry_pathname(entry);
  if (name == nullptr) name = lib.archive_entry_pathname_utf8(entry);
  if (name == nullptr) return {};
  if ((lib.archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_7ZIP) {
    return seven_zip_name_bytes(name);
  }
  return name;
}

// The UTF-8 locale in force on this thread while an object of this lives (uselocale), where
// there is one; the program's own locale is left alone.
class InLocale {
 public:
  explicit InLocale(locale_t locale) : previous_(locale ? ::uselocale(locale) : nullptr) {}
  ~InLocale() {
    if (previous_) ::uselocale(previous_);
  }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;

 private:
  locale_t previous_;
};

// libarchive's message of the last failure, without the line end some of its messages carry,
// or the fallback where it gives none.
std::string error_text(const char* message, const char* fallback) {
  std::string_view text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  return text.empty() ? std::string(fallback) : std::string(text);
}
}  // namespace

bool is_compressed_or_archive(std::string_view head) {
  using namespace std::string_view_literals;
  if (starts_with(head, "\x1F\x8B"sv)) return true;  // gzip
  if (starts_with(head, "\x1F\x9D"sv)) return true;  // compress
  if (head.size() >= 4 && starts_with(head, "BZh") && head[3] >= '1' && head[3] <= '9') {
    return true;  // bzip2
  }
  if (starts_with(head,
                  "\xFD"
                  "7zXZ\0"sv))
    return true;                                             // xz
  if (starts_with(head, "\x28\xB5\x2F\xFD"sv)) return true;  // zstd
  if (starts_with(head, "LZIP"sv)) return true;              // lzip
  if (starts_with(head, "PK\x03\x04"sv) || starts_with(head, "PK\x05\x06"sv) ||
      starts_with(head, "PK\x07\x08"sv) || starts_with(head, "PK00PK\x03\x04"sv)) {
    return true;  // zip
  }
  if (starts_with(head, "7z\xBC\xAF\x27\x1C"sv)) return true;  // 7z
  return is_lzma_alone(head) || is_tar_header(head) || is_lha_header(head);
}

// A file that has lost bytes since it was opened: what it holds now is not what was found.
constexpr const char* changed_text = "changed while being read";

// A file read where it lies, with pread, so that no other reader of the descriptor moves an
// offset under it; zip and 7z seek to their directories.
struct ArchiveReader::FileInput {
  static constexpr std::size_t buffer_size = 256 * 1024;

  const Library* library = nullptr;
  std::shared_ptr<const UniqueFd> fd;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::vector<char> buffer = std::vector<char>(buffer_size);

  static la_ssize_t read(::archive* a, void* data, const void** block) {
    auto* input = static_cast<FileInput*>(data);
    for (;;) {
      const ssize_t got = ::pread(input->fd->get(), input->buffer.data(), input->buffer.size(),
                                  static_cast<off_t>(input->offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        input->library->archive_set_error(a, errno, "%s", std::strerror(errno));
        return -1;
      }
      if (got == 0 && input->offset < input->size) {
        input->library->archive_set_error(a, -1, "%s", changed_text);
        return -1;
      }
      input->offset += static_cast<std::uint64_t>(got);
      *block = input->buffer.data();
      return got;
    }
  }
  static la_int64_t skip(::archive*, void* data, la_int64_t request) {
    auto* input = static_cast<FileInput*>(data);
    const std::uint64_t left = input->size > input->offset ? input->size - input->offset : 0;
    const auto skipped = static_cast<la_int64_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(std::max<la_int64_t>(request, 0)), left));
    input->offset += static_cast<std::uint64_t>(skipped);
    return skipped;
  }
  static la_int64_t seek(::archive*, void* data, la_int64_t offset, int whence) {
    auto* input = static_cast<FileInput*>(data);
    la_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<la_int64_t>(input->offset);
    if (whence == SEEK_END) base = static_cast<la_int64_t>(input->size);
    const la_int64_t target = base + offset;
    if (target < 0) return ARCHIVE_FATAL;
    input->offset = static_cast<std::uint64_t>(target);
    return target;
  }
};

// A gzip stream, expanded here with every member's trailer checked, and given to libarchive as
// the bytes it holds; it reads from a file where it lies or from bytes in memory.
struct ArchiveReader::GzipInput {
  static constexpr std::size_t buffer_size = 256 * 1024;

  GzipInput(const Library* lib, std::shared_ptr<const UniqueFd> file, std::uint64_t length)
      : library(lib),
        fd(std::move(file)),
        size(length),
        stream([this] { return next_from_file(); }) {}
  GzipInput(const Library* lib, std::shared_ptr<const std::string> bytes)
      : library(lib), memory(std::move(bytes)), stream([this] { return next_from_memory(); }) {}

  // What the last member's trailer says it holds (ISIZE, its length modulo 2^32), where that
  // is a length deflate can reach from the stream's size: the expansion takes its memory once.
  // Only a hint: a stream of several members holds more.
  std::uint64_t expanded_size_hint() const {
    unsigned char trailer[4] = {};
    std::uint64_t compressed_size = 0;
    if (fd) {
      compressed_size = size;
      if (size < 18 || ::pread(fd->get(), trailer, 4, static_cast<off_t>(size - 4)) != 4) return 0;
    } else {
      compressed_size = memory ? memory->size() : 0;
      if (compressed_size < 18) return 0;
      std::memcpy(trailer, memory->data() + compressed_size - 4, 4);
    }
    const std::uint64_t length = std::uint64_t{trailer[0]} | std::uint64_t{trailer[1]} << 8 |
                                 std::uint64_t{trailer[2]} << 16 | std::uint64_t{trailer[3]} << 24;
    return length <= compressed_size * 1032 ? length : 0;  // deflate's largest ratio
  }

  std::string_view next_from_file() {
    compressed.resize(buffer_size);
    for (;;) {
      const ssize_t got =
          ::pread(fd->get(), compressed.data(), compressed.size(), static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw std::system_error(errno, std::generic_category());
      if (got == 0 && offset < size) throw GzipFault(changed_text);
      offset += static_cast<std::uint64_t>(got);
      return {compressed.data(), static_cast<std::size_t>(got)};
    }
  }
  std::string_view next_from_memory() {
    if (memory_given || memory == nullptr) return {};
    memory_given = true;
    return *memory;
  }

  static la_ssize_t read(::archive* a, void* data, const void** block) {
    auto* input = static_cast<GzipInput*>(data);
    // Nothing thrown may pass through libarchive: each failure becomes its error.
    try {
      const std::size_t got = input->stream.read(input->expanded.data(), input->expanded.size());
      *block = input->expanded.data();
      return static_cast<la_ssize_t>(got);
    } catch (const GzipFault& fault) {  // -1: libarchive's "miscellaneous" error
      input->library->archive_set_error(a, -1, "%s", fault.what());
    } catch (const std::system_error& error) {
      input->library->archive_set_error(a, error.code().value(), "%s",
                                        std::strerror(error.code().value()));
    } catch (const std::bad_alloc&) {
      input->library->archive_set_error(a, ENOMEM, "%s", std::strerror(ENOMEM));
    }
    return -1;
  }

  const Library* library;
  std::shared_ptr<const UniqueFd> fd;
  std::uint64_t size = 0;  // as the file was when it was opened
  std::uint64_t offset = 0;
  std::vector<char> compressed;
  std::shared_ptr<const std::string> memory;
  bool memory_given = false;
  std::vector<char> expanded = std::vector<char>(buffer_size);
  GzipStream stream;
};

namespace {

// The first bytes of a file, to tell a gzip stream by.
std::string first_bytes(int fd) {
  char head[16];
  for (;;) {
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw ArchiveFault(std::strerror(errno));
    return std::string(head, static_cast<std::size_t>(got));
  }
}

}  // namespace

ArchiveReader::ArchiveReader(ExpandedBytes bytes, ArchiveKinds kinds)
    : library_(std::make_unique<Library>()), kinds_(kinds), bytes_(std::move(bytes)) {
  if (bytes_.in_file()) {
    if (is_gzip_header(first_bytes(bytes_.file()->get()))) {
      gzip_input_ = std::make_unique<GzipInput>(library_.get(), bytes_.file(), bytes_.size());
    } else {
      file_input_ = std::make_unique<FileInput>();
      file_input_->fd = bytes_.file();
      file_input_->size = bytes_.size();
    }
  } else if (bytes_.memory() != nullptr && is_gzip_header(*bytes_.memory())) {
    gzip_input_ = std::make_unique<GzipInput>(library_.get(), bytes_.memory());
  }
  open();
}

ArchiveReader::ArchiveReader(std::shared_ptr<const UniqueFd> file, ArchiveKinds kinds)
    : library_(std::make_unique<Library>()), kinds_(kinds) {
  struct stat status {};
  if (::fstat(file->get(), &status) != 0) throw ArchiveFault(std::strerror(errno));
  if (is_gzip_header(first_bytes(file->get()))) {
    gzip_input_ = std::make_unique<GzipInput>(library_.get(), std::move(file),
                                              static_cast<std::uint64_t>(status.st_size));
  } else {
    file_input_ = std::make_unique<FileInput>();
    file_input_->fd = std::move(file);
    file_input_->size = static_cast<std::uint64_t>(status.st_size);
  }
  open();
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::FreeLocale::operator()(locale_t locale) const {
  ::freelocale(locale);
}

void ArchiveReader::FreeArchive::operator()(::archive* archive) const {
  library->archive_read_free(archive);
}

void ArchiveReader::open() {
  utf8_.reset(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr));
  const InLocale in_utf8(utf8_.get());
  const Library& lib = *library_;
  archive_ = std::unique_ptr<::archive, FreeArchive>(lib.archive_read_new(), FreeArchive(&lib));
  if (!archive_) throw std::bad_alloc();
  ::archive* const a = archive_.get();
  enable_kinds(lib, a, kinds_);
  int opened = ARCHIVE_OK;
  if (gzip_input_) {
    // Read from start to end: no seek, and libarchive's own skip reads through.
    lib.archive_read_set_callback_data(a, gzip_input_.get());
    lib.archive_read_set_read_callback(a, &GzipInput::read);
    opened = lib.archive_read_open1(a);
  } else if (file_input_) {
    file_input_->library = &lib;
    lib.archive_read_set_callback_data(a, file_input_.get());
    lib.archive_read_set_read_callback(a, &FileInput::read);
    lib.archive_read_set_skip_callback(a, &FileInput::skip);
    lib.archive_read_set_seek_callback(a, &FileInput::seek);
    opened = lib.archive_read_open1(a);
  } else {
    static const char nothing = '\0';
    const std::string* memory = bytes_.memory().get();
    opened = memory != nullptr ? lib.archive_read_open_memory(a, memory->data(), memory->size())
                               : lib.archive_read_open_memory(a, &nothing, 0);
  }
  if (opened != ARCHIVE_OK) raise_fault("not a readable archive");
}

void ArchiveReader::raise_fault(const char* fallback) const {
  throw ArchiveFault(error_text(library_->archive_error_string(archive_.get()), fallback));
}

bool ArchiveReader::next_member(ArchiveMember& member) {
  const InLocale in_utf8(utf8_.get());
  const Library& lib = *library_;
  ::archive* const a = archive_.get();
  ::archive_entry* entry = nullptr;
  int result = ARCHIVE_OK;
  if (pending_header_) {
    result = *pending_header_;
    entry = pending_entry_;
    pending_header_.reset();
  } else {
    result = lib.archive_read_next_header(a, &entry);
    if (result == ARCHIVE_RETRY) {
      // A damaged header (a tar header whose checksum is wrong), or the content of a member
      // libarchive took for a folder: as GNU tar does, the reading goes on at the next header
      // that reads, 512 bytes at a time. The damage is a member of its own, with no name,
      // unless it is the content of the member just named.
      const std::string damage = error_text(lib.archive_error_string(a), "damaged header");
      do {
        result = lib.archive_read_next_header(a, &entry);
      } while (result == ARCHIVE_RETRY);
      if (!passing_folder_content_) {
        pending_header_ = result;
        pending_entry_ = entry;
        member = ArchiveMember{};
        member.damaged_header = true;
        member.fault = damage;
        return true;
      }
    }
  }
  passing_folder_content_ = false;
  if (result == ARCHIVE_EOF) return false;
  if (result == ARCHIVE_FATAL) raise_fault("corrupt archive");
  member_offset_ = 0;
  member = ArchiveMember{};
  member.path = member_path(lib, a, entry);
  member.regular =
      lib.archive_entry_filetype(entry) == AE_IFREG && lib.archive_entry_hardlink(entry) == nullptr;
  member.lone_stream = lib.archive_format(a) == ARCHIVE_FORMAT_RAW;
  if (member.lone_stream && gzip_input_) member.size_hint = gzip_input_->expanded_size_hint();
  if (lib.archive_entry_size_is_set(entry) != 0) {
    member.declared_size = lib.archive_entry_size(entry);
  }
  if (const char* target = lib.archive_entry_hardlink(entry)) member.hard_link_to = target;
  // A GNU sparse member: its size is the file's, holes at its end included.
  member_sparse_ = lib.archive_entry_sparse_count(entry) > 0;
  member_size_ = member.declared_size;
  // A tar header of a regular file whose name ends with a slash: libarchive takes it for a
  // folder and its content for the headers that follow, which it passes over as damaged.
  const bool tar = (lib.archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
  if (tar && lib.archive_entry_filetype(entry) == AE_IFDIR && member.declared_size > 0 &&
      !member.path.empty() && member.path.back() == '/') {
    member.named_like_folder = true;
    member.fault = "a file named like a folder: not read";
    passing_folder_content_ = true;
  }
  if (result == ARCHIVE_FAILED) {
    member.fault = error_text(lib.archive_error_string(a), "unreadable member");
  }
  return true;
}

MemberRead ArchiveReader::read_member(Expansion& into, std::uint64_t wanted,
                                      std::uint64_t max_size) {
  const InLocale in_utf8(utf8_.get());
  const Library& lib = *library_;
  ::archive* const a = archive_.get();
  while (wanted == 0 || into.size() < wanted) {
    const void* block = nullptr;
    std::size_t length = 0;
    la_int64_t offset = 0;
    const int result = lib.archive_read_data_block(a, &block, &length, &offset);
    if (result == ARCHIVE_EOF) {
      // The holes at the end of a sparse member are no block of it.
      if (member_sparse_ && member_size_ > 0 &&
          static_cast<std::uint64_t>(member_size_) > member_offset_) {
        const std::uint64_t hole = static_cast<std::uint64_t>(member_size_) - member_offset_;
        if (member_offset_ + hole > max_size) return MemberRead::too_large;
        into.append_zeros(hole);
        member_offset_ += hole;
      }
      return MemberRead::complete;
    }
    if (result == ARCHIVE_FATAL) raise_fault("corrupt archive");
    // A warning here is a member whose content failed its check at its end (a zip, 7z or lha
    // member whose CRC or size is wrong): its bytes are not the member's.
    if (result != ARCHIVE_OK)
      throw std::runtime_error(error_text(lib.archive_error_string(a), "unreadable member"));
    // A sparse member leaves holes between its blocks, which hold NUL bytes.
    const std::uint64_t at = offset > 0 ? static_cast<std::uint64_t>(offset) : 0;
    const std::uint64_t hole = at > member_offset_ ? at - member_offset_ : 0;
    if (member_offset_ + hole + length > max_size) return MemberRead::too_large;
    into.append_zeros(hole);
    into.append(std::string_view(static_cast<const char*>(block), length));
    member_offset_ += hole + length;
  }
  return MemberRead::reached;
}

bool ArchiveReader::skips_cheaply() const {
  const Library& lib = *library_;
  return !gzip_input_ && lib.archive_filter_count(archive_.get()) <= 1 &&
         (lib.archive_format(archive_.get()) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_7ZIP;
}

bool ArchiveReader::compressed_tar() const {
  const Library& lib = *library_;
  return (gzip_input_ || lib.archive_filter_count(archive_.get()) > 1) &&
         (lib.archive_format(archive_.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
}

bool ArchiveReader::plain_after_all() const {
  const Library& lib = *library_;
  return !gzip_input_ && lib.archive_format(archive_.get()) == ARCHIVE_FORMAT_RAW &&
         lib.archive_filter_count(archive_.get()) <= 1;
}

}  // namespace lwt
