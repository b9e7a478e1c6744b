#include "io/memory_records.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "io/record_file.hpp"

namespace lwt {

namespace {

[[noreturn]] void raise_system_error(int errno_value) {
  throw std::system_error(errno_value, std::generic_category());
}

// NUL bytes written to a temporary file at a time for the holes of a sparse member.
constexpr std::size_t zero_chunk = 64 * 1024;

}  // namespace

MemoryRecords::MemoryRecords(std::string bytes)
    : owned_(std::make_shared<const std::string>(std::move(bytes))) {
  set_bytes(*owned_);
}

MemoryRecords::MemoryRecords(std::shared_ptr<const std::string> bytes) : owned_(std::move(bytes)) {
  set_bytes(owned_ ? std::string_view(*owned_) : std::string_view());
}

MemoryRecords::MemoryRecords(std::string_view bytes) {
  set_bytes(bytes);
}

void MemoryRecords::set_bytes(std::string_view bytes) {
  bytes_ = bytes;
  set_length(bytes.size());
  if (record_count() > 0) set_block(bytes_.data(), 1, record_count());
}

// A record of the bytes after one past them (the block is the whole of the bytes again), or a
// record past the last complete one: the incomplete tail, then NUL bytes.
void MemoryRecords::load_block(std::int64_t number) {
  if (number <= record_count()) {
    set_block(bytes_.data(), 1, record_count());
    return;
  }
  std::fill(std::begin(past_end_), std::end(past_end_), '\0');
  if (number == record_count() + 1 && tail_bytes() > 0) {
    std::memcpy(past_end_, bytes_.data() + bytes_.size() - tail_bytes(), tail_bytes());
  }
  set_block(past_end_, number, 1);
}

UniqueFd open_temporary_file(const std::string& folder) {
  std::string place = folder;
  if (place.empty()) {
    const char* tmpdir = std::getenv("TMPDIR");
    place = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  }
  UniqueFd fd(::open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.get() >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once. Its name is the
  // program's own, never one from a log or an archive.
  const int tmpfile_errno = errno;
  // The folder is named in the failure's text: a folder that does not exist (a wrong TMPDIR)
  // is the user's to mend.
  const std::string folder_text = "temporary folder " + place;
  if (tmpfile_errno != EOPNOTSUPP && tmpfile_errno != EISDIR && tmpfile_errno != EINVAL) {
    throw std::system_error(tmpfile_errno, std::generic_category(), folder_text);
  }
  std::string pattern = place + "/logwatchtally-XXXXXX";
  fd = UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) throw std::system_error(errno, std::generic_category(), folder_text);
  if (::unlink(pattern.c_str()) != 0) raise_system_error(errno);
  return fd;
}

std::unique_ptr<RecordSource> ExpandedBytes::open_records() const {
  if (!file_) {
    return memory_ ? std::make_unique<MemoryRecords>(memory_)
                   : std::make_unique<MemoryRecords>(std::string());
  }
  // Each source reads with pread through a descriptor of its own, so sources in parallel
  // jobs do not share a file offset.
  UniqueFd copy(::fcntl(file_->get(), F_DUPFD_CLOEXEC, 0));
  if (copy.get() < 0) raise_last_errno();
  auto records = std::make_unique<RecordFile>();
  records->open(std::move(copy), size_);
  return records;
}

Expansion::Expansion(std::uint64_t memory_limit, std::string temporary_folder)
    : memory_limit_(memory_limit), temporary_folder_(std::move(temporary_folder)) {}

void Expansion::reserve(std::uint64_t size_hint) {
  if (!file_ && size_hint <= memory_limit_ && size_hint > memory_.capacity()) {
    memory_.reserve(static_cast<std::size_t>(size_hint));
  }
}

void Expansion::append(std::string_view bytes) {
  // An empty block of libarchive's may come without an address.
  if (bytes.empty()) return;
  if (head_size_ < head_length) {
    const std::size_t taken = std::min(bytes.size(), head_length - head_size_);
    std::memcpy(head_ + head_size_, bytes.data(), taken);
    head_size_ += taken;
  }
  if (!file_ && size_ + bytes.size() > memory_limit_) move_to_file();
  if (file_) {
    write_to_file(bytes);
  } else {
    // Grown by doubling, but never past the limit: memory stays within it.
    if (memory_.size() + bytes.size() > memory_.capacity()) {
      const std::size_t wanted = std::max(memory_.capacity() * 2, memory_.size() + bytes.size());
      memory_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, memory_limit_)));
    }
    memory_.append(bytes);
  }
  size_ += bytes.size();
}

void Expansion::append_zeros(std::uint64_t count) {
  const std::string zeros(static_cast<std::size_t>(std::min<std::uint64_t>(count, zero_chunk)),
                          '\0');
  while (count > 0) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(count, zero_chunk));
    append(std::string_view(zeros.data(), part));
    count -= part;
  }
}

void Expansion::move_to_file() {
  file_ = std::make_shared<UniqueFd>(open_temporary_file(temporary_folder_));
  write_to_file(memory_);
  std::string().swap(memory_);
}

void Expansion::write_to_file(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file_->get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      raise_system_error(errno);
    }
    if (written == 0) raise_system_error(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

ExpandedBytes Expansion::finish() {
  ExpandedBytes bytes;
  bytes.size_ = size_;
  if (file_) {
    bytes.file_ = std::move(file_);
  } else {
    bytes.memory_ = std::make_shared<const std::string>(std::move(memory_));
  }
  size_ = 0;
  memory_.clear();
  file_.reset();
  head_size_ = 0;
  return bytes;
}

}  // namespace lwt
