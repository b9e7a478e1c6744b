#pragma once
// A log held in a string, as a record source: every record in one block.

#include <cstdint>
#include <string>
#include <string_view>

#include "io/record_source.hpp"

namespace lwt::test {

class StringRecords final : public RecordSource {
 public:
  explicit StringRecords(std::string bytes) : bytes_(std::move(bytes)) {
    set_length(bytes_.size());
    // Room for the incomplete record and one past the end, read as NUL bytes.
    padded_ = bytes_ + std::string(2 * record_length, '\0');
    set_block(padded_.data(), 1, record_count() + 1);
  }

 private:
  void load_block(std::int64_t) override { raise_error(error_code::bad_record_number); }

  std::string bytes_;
  std::string padded_;
};

}  // namespace lwt::test
