#pragma once
// Sequential output destinations other than the screen: files, the print spooler, serial ports.

#include <memory>
#include <string>
#include <string_view>

namespace lwt {

// A sequential output destination other than the screen: a file (created or emptied; one byte
// 0x1A is written when it is closed), a printer through the system's print spooler, a serial
// port. Writes go out as they are made, so a failing destination keeps what was written.
class OutputDestination {
 public:
  virtual ~OutputDestination() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void close() = 0;
};

class RecordFile;
class SignalWatch;

// Opens name for output. "SCRN:" is not handled here (the report channel prints it on the
// console). KYBD: and CAS1: raise 68, as does a missing spooler for LPT1: to LPT3:. A name that
// leads to the open file never_write (the CALLERS file) is refused before anything is emptied.
// A destination that holds the program up (a FIFO waiting for a reader, a spooler that does not
// read or end, a serial port under flow control) waits where the signals of the watch wake it:
// an ending signal throws EndingSignal out of open, write or close.
std::unique_ptr<OutputDestination> open_output(const std::string& name,
                                               const RecordFile* never_write = nullptr,
                                               SignalWatch* signals = nullptr);

// Writes a whole sequential output file in one go through a temporary file in the same folder
// renamed into place, so that a failure never leaves a partial file behind. The 0x1A of the
// close is added.
void write_file_in_place(const std::string& name, std::string_view bytes);

}  // namespace lwt
