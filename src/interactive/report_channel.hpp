#pragma once
// report_channel: on the screen (printing through the console, with its wrapping rules) or on a
// file or device (bytes as they are, CR LF line ends). Cursor moves and colour changes always
// act on the console, never on a file channel.

#include <memory>
#include <string>
#include <string_view>

#include "io/output.hpp"
#include "io/record_file.hpp"
#include "render/line_sink.hpp"
#include "terminal/console.hpp"

namespace lwt {

class SignalWatch;

class ReportChannel final : public LineSink {
 public:
  explicit ReportChannel(Console& console) : console_(console) {}

  // Opens the channel on "SCRN:" or on a file or device name. Failures raise. A name that
  // leads to the CALLERS file (never_write) is refused: the log is never written.
  void open(const std::string& name, const RecordFile* never_write = nullptr);
  // The signals that wake a destination's waits (none: only the destination ends them).
  void watch_signals(SignalWatch* signals) { signals_ = signals; }
  // The same with the options of open_output: the files never written, and how a file is.
  void open(const std::string& name, const OutputOptions& options);
  bool is_open() const { return open_; }
  bool on_screen() const { return open_ && !destination_; }

  // Inline: the scan prints a record number through here for every record.
  void print_text(std::string_view text) {
    if (destination_) {
      destination_->write(text);
    } else {
      console_.print_text(text);
    }
  }
  void print_line_end();
  void text(std::string_view bytes) override { print_text(bytes); }
  void line_end() override { print_line_end(); }
  void print_number(float value);
  // Closes the channel; a sequential output file ends with one byte 0x1A.
  void close();
  // Closes the channel on the way to an error end: a file written beside its name is removed
  // (the old one stays), and a destination that has failed is not written to again.
  void abandon();

 private:
  Console& console_;
  std::unique_ptr<OutputDestination> destination_;
  bool open_ = false;
  SignalWatch* signals_ = nullptr;
};

}  // namespace lwt
