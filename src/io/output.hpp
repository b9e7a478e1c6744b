#pragma once
// Sequential output destinations other than the screen: files, the print spooler, serial ports.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/posix_file.hpp"

namespace lwt {

// A sequential output destination other than the screen: a file (one byte 0x1A is written when
// it is closed), a printer through the system's print spooler, a serial port. Devices and files
// written in place take the writes as they are made, so a failing one keeps what was written.
class OutputDestination {
 public:
  virtual ~OutputDestination() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void close() = 0;
  // Closes on the way to an error end. A file written beside its name is removed and the old
  // one stays whole; a destination whose write failed is closed without another byte and
  // without raising that failure a second time; any other one closes as close() does.
  virtual void abandon() { close(); }
};

// How a name that leads to a regular file (or to none yet) is written.
enum class FileWriting {
  // As the text comes: created, or emptied, when it is opened; a failure keeps what went before.
  in_place,
  // Beside it (a ReplacementFile) and renamed into place when closed: a failure, or an output
  // abandoned, leaves the old file whole and no temporary file. Where no file can be made beside
  // it (a folder that is not writable, while the file is), in place.
  replaced_when_complete,
};

class SignalWatch;

struct OutputOptions {
  // Files a name must not lead to, by device and inode, so that a link or another spelling is
  // caught too: refused with error 70 before anything is emptied or made.
  std::vector<FileIdentity> never_write;
  FileWriting file_writing = FileWriting::in_place;
  // The signals that wake a destination's waits (none: only the destination ends them).
  SignalWatch* signals = nullptr;
};

class RecordFile;

// Opens name for output. "SCRN:" is not handled here (the report channel prints it on the
// console). KYBD: and CAS1: raise 68, as does a missing spooler for LPT1: to LPT3:. A FIFO or a
// device under a file name takes the text as it comes, whatever options.file_writing says.
// A destination that holds the program up (a FIFO waiting for a reader, a spooler that does not
// read or end, a serial port under flow control) waits where the signals of options.signals
// wake it: an ending signal throws EndingSignal out of open, write or close.
std::unique_ptr<OutputDestination> open_output(const std::string& name,
                                               const OutputOptions& options);
// A file in place; a name that leads to the open file never_write (the CALLERS file) is refused.
std::unique_ptr<OutputDestination> open_output(const std::string& name,
                                               const RecordFile* never_write = nullptr,
                                               SignalWatch* signals = nullptr);

// Writes a whole sequential output file in one go through a ReplacementFile, so that a failure
// never leaves a partial file behind. The 0x1A of the close is added.
void write_file_in_place(const std::string& name, std::string_view bytes);

}  // namespace lwt
