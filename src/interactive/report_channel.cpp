/*
 * Sends report output to the console or to an owned destination; a null destination_ means the
 * screen, and the print methods choose by that pointer alone.
 */
#include "interactive/report_channel.hpp"

#include <utility>

#include "base/number_format.hpp"
#include "io/posix_file.hpp"

namespace lwt {

void ReportChannel::open(const std::string& name, const RecordFile* never_write) {
  // Closing first means that if open_output throws, the channel stays closed with no earlier
  // destination attached.
  close();
  if (device_named(name) != Device::screen) destination_ = open_output(name, never_write, signals_);
  open_ = true;
}

void ReportChannel::open(const std::string& name, const OutputOptions& options) {
  close();
  if (device_named(name) != Device::screen) {
    // The caller's options are const, so the stored signal watch goes into a copy, and only where
    // the caller set none.
    OutputOptions watched = options;
    if (watched.signals == nullptr) watched.signals = signals_;
    destination_ = open_output(name, watched);
  }
  open_ = true;
}

void ReportChannel::print_line_end() {
  if (destination_) {
    destination_->write("\r\n");
  } else {
    console_.print_line_end();
  }
}

void ReportChannel::print_number(float value) {
  if (destination_) {
    destination_->write(number_text(value) + " ");
  } else {
    console_.print_number(value);
  }
}

void ReportChannel::close() {
  // The channel is closed even when the destination fails to take its last byte.
  std::unique_ptr<OutputDestination> destination = std::move(destination_);
  open_ = false;
  if (destination) destination->close();
}

void ReportChannel::abandon() {
  // Moved out first, so a later close() finds nothing to finish.
  std::unique_ptr<OutputDestination> destination = std::move(destination_);
  open_ = false;
  if (destination) destination->abandon();
}

}  // namespace lwt
