#pragma once
// Standard output of a batch run, written as its reader takes it, never held past a signal.

#include <cstddef>
#include <string>
#include <string_view>

#include "render/byte_sink.hpp"

namespace lwt {

class SignalWatch;

// Standard output, through a buffer of its own.
class StandardOutput final : public ByteSink {
 public:
  explicit StandardOutput(SignalWatch& signals) : signals_(signals) {}
  ~StandardOutput() override = default;
  void write(std::string_view bytes) override {
    buffer_.append(bytes);
    if (buffer_.size() >= flush_at) {
      if (!pipe_grown_) grow_pipe();
      flush();
    }
  }
  // A standard output that takes no more (a full disk, a closed pipe) fails as an output file
  // does, in the system's words.
  //
  // A pipe whose reader has stopped reading must not hold the run beyond a signal: each write
  // waits, with the signals, until the output takes PIPE_BUF bytes, and writes at most what it
  // takes without waiting (room_without_waiting).
  void flush();
  bool broken_pipe() const { return broken_pipe_; }

 private:
  static constexpr std::size_t flush_at = 1 << 16;
  // A report larger than the buffer, written to a pipe: the pipe is grown once to as much as
  // pipe_bytes, so that the run does not wait for its reader at every buffer (the reader is
  // scheduled beside the run's jobs, which take every core).
  static constexpr int pipe_bytes = 1 << 20;
  void grow_pipe();
  SignalWatch& signals_;
  std::string buffer_;
  bool broken_pipe_ = false;
  bool pipe_grown_ = false;
};

}  // namespace lwt
