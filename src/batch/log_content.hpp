#pragma once
// What the content of the logs of a run tells, before each is handed on to the report: a log in
// which no record looks like a CALLERS line, and a log whose bytes are those of one before it.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render/report.hpp"

namespace lwt {

class LogContentCheck {
 public:
  // strict: --strict; quiet: -q (nothing said of a log that is read); err: standard error.
  LogContentCheck(bool strict, bool quiet, std::FILE* err)
      : strict_(strict), quiet_(quiet), err_(err) {}

  // The report to hand on for a log read: itself, or with --strict a failed log in its place
  // when no record looks like a CALLERS line (said on err otherwise). A log whose size and
  // content hash are those of a log before it is said on err ("same content as NAME") and
  // noted for the combined report. Logs that failed pass as they are.
  const LogReport& look_at(const LogReport& read);
  // The combined report's notes: "NAME: same content as OTHER", in the order of the run.
  std::vector<std::string> take_notes() { return std::move(notes_); }

 private:
  void say(const std::string& name, const std::string& reason) const;

  bool strict_;
  bool quiet_;
  std::FILE* err_;
  LogReport not_a_log_;
  // The logs read so far by their size and content hash, each with the name of the first.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> contents_;
  std::vector<std::string> notes_;
};

}  // namespace lwt
