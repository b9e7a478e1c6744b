#pragma once
// What the content of the logs of a run tells, before each is handed on to the report: a log in
// which no record looks like a CALLERS line, and a log whose bytes are those of one before it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render/report.hpp"

namespace lwt {

class LogContentCheck {
 public:
  // Says a reason about a log on standard error, as the run says its messages (the progress
  // line cleared first).
  using Say = std::function<void(const std::string& name, const std::string& reason)>;

  // strict: --strict; quiet: -q (nothing said of a log that is read).
  LogContentCheck(bool strict, bool quiet, Say say)
      : strict_(strict), quiet_(quiet), say_(std::move(say)) {}

  // The report to hand on for a log read: itself, or with --strict a failed log in its place
  // when no record looks like a CALLERS line (said otherwise). A log whose size and content
  // hash are those of a log before it is said ("same content as NAME") and
  // noted for the combined report. Logs that failed pass as they are.
  const LogReport& look_at(const LogReport& read);
  // The combined report's notes: "NAME: same content as OTHER", in the order of the run.
  std::vector<std::string> take_notes() { return std::move(notes_); }

 private:
  bool strict_;
  bool quiet_;
  Say say_;
  LogReport not_a_log_;
  // The logs read so far by their size and content hash, each with the name of the first.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> contents_;
  std::vector<std::string> notes_;
};

}  // namespace lwt
