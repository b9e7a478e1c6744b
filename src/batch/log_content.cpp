/*
 * Screens a report that was read before it is passed on: first for a log without a recognisable
 * line, then for a size and content hash seen before under another name.
 */
#include "batch/log_content.hpp"

#include "base/cp437.hpp"
#include "io/log_inputs.hpp"
#include "io/record_source.hpp"
#include "render/notes.hpp"

namespace lwt {

const LogReport& LogContentCheck::look_at(const LogReport& read) {
  if (read.failed()) return read;
  if (holds_no_callers_line(read.tally)) {
    if (strict_) {
      // The caller gets a reference to this member, so the report holds until the next such log
      // overwrites it.
      not_a_log_ = LogReport{};
      not_a_log_.name = read.name;
      not_a_log_.failure = no_callers_line_note;
      not_a_log_.tally.records = read.tally.records;
      not_a_log_.tally.tail_bytes = read.tally.tail_bytes;
      return not_a_log_;
    }
    if (!quiet_) say_(read.name, no_callers_line_note);
  }
  const std::uint64_t size =
      static_cast<std::uint64_t>(read.tally.records) * RecordSource::record_length +
      read.tally.tail_bytes;
  if (size == 0) return read;  // empty logs count nothing twice
  const auto [first, is_first] = contents_.try_emplace({size, read.tally.content_hash}, read.name);
  if (!is_first) {
    if (!quiet_) say_(read.name, "same content as " + escape_controls(first->second));
    // Quiet silences the message above, not this note.
    notes_.push_back(utf8_to_cp437(read.name + ": same content as " + first->second));
  }
  return read;
}

}  // namespace lwt
