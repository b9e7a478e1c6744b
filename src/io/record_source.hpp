#pragma once
// Where the records of a CALLERS log come from: a file on disk, bytes held in memory (standard
// input, an expanded archive member), a member of an archive. Records are 64 bytes, numbered
// from 1, and read from the last to the first; a length that is not a multiple of 64 ends in an
// incomplete record (one being written, or a cut file), which is known and left alone.
//
// Every source holds a block of consecutive records. A read inside the block is answered inline
// (the scan reads every record of a block this way); only a read outside it goes to the source
// (load_block), which makes the block that ends with the record asked for.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.hpp"

namespace lwt {

class RecordSource {
 public:
  static constexpr std::size_t record_length = 64;

  RecordSource() = default;
  RecordSource(const RecordSource&) = delete;
  RecordSource& operator=(const RecordSource&) = delete;
  virtual ~RecordSource() = default;

  // Complete records; an incomplete last record is not one of them.
  std::int64_t record_count() const { return record_count_; }
  // Bytes of an incomplete last record, 0 to 63.
  std::size_t tail_bytes() const { return tail_bytes_; }
  // The length in bytes, as it was when the source was opened.
  std::uint64_t byte_length() const {
    return static_cast<std::uint64_t>(record_count_) * record_length + tail_bytes_;
  }

  // The 64 bytes of record number (from 1); 0 or less raises 63 (bad record number). A record
  // past the end reads as what the source holds there (NUL bytes past the end of the data). The
  // view is valid until the next read.
  std::string_view read_record(std::int64_t number) {
    if (number >= block_first_ && number < block_first_ + block_records_) {
      return {block_ + static_cast<std::size_t>(number - block_first_) * record_length,
              record_length};
    }
    if (number < 1) raise_error(error_code::bad_record_number);
    load_block(number);
    return {block_ + static_cast<std::size_t>(number - block_first_) * record_length,
            record_length};
  }

 protected:
  // Makes a block that holds record number (at least 1) and sets it with set_block.
  virtual void load_block(std::int64_t number) = 0;

  void set_length(std::uint64_t length) {
    record_count_ = static_cast<std::int64_t>(length / record_length);
    tail_bytes_ = static_cast<std::size_t>(length % record_length);
  }
  // The block: count records from record number first, at data.
  void set_block(const char* data, std::int64_t first, std::int64_t count) {
    block_ = data;
    block_first_ = first;
    block_records_ = count;
  }
  void forget_block() { set_block(nullptr, 0, 0); }

 private:
  const char* block_ = nullptr;
  std::int64_t block_first_ = 0;
  std::int64_t block_records_ = 0;
  std::int64_t record_count_ = 0;
  std::size_t tail_bytes_ = 0;
};

}  // namespace lwt
