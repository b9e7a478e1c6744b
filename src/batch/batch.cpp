#include "batch/batch.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "batch/follow.hpp"
#include "batch/jobs.hpp"
#include "batch/log_content.hpp"
#include "batch/output_file.hpp"
#include "batch/pager.hpp"
#include "batch/progress.hpp"
#include "batch/report_writer.hpp"
#include "batch/standard_output.hpp"
#include "batch/state_run.hpp"
#include "batch/tally_log.hpp"
#include "io/log_inputs.hpp"
#include "io/replacement_file.hpp"
#include "io/signal_watch.hpp"
#include "io/sqlite_database.hpp"
#include "io/state_file.hpp"
#include "io/written_files.hpp"
#include "render/byte_sink.hpp"
#include "render/figures.hpp"
#include "render/sqlite.hpp"

namespace lwt {

namespace {

// What stopped the run, in the words of the system.
std::string run_failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return not_enough_memory;
  } catch (const std::system_error& error) {
    return error.what();
  } catch (const ProgramError& error) {
    if (error.system_error() != 0) return std::strerror(error.system_error());
    return "error " + std::to_string(error.number());
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "stopped by an unknown failure";
  }
}

// The reason may hold a name too (the target of an archive's hard link): escaped as the name is.
void say(std::FILE* err, const std::string& name, const std::string& reason) {
  const std::string line =
      "logwatchtally: " + escape_controls(name) + ": " + escape_controls(reason) + "\n";
  std::fputs(line.c_str(), err);
}

std::optional<CivilDate> civil_date_of(const std::optional<std::chrono::year_month_day>& date) {
  if (!date) return std::nullopt;
  return CivilDate{static_cast<int>(date->year()), static_cast<int>(unsigned(date->month())),
                   static_cast<int>(unsigned(date->day()))};
}

// The output, or the state file and its lock, named as one of the logs read, or the state file
// and the output one file: said, and the exit status of the refusal. None: nothing to refuse.
std::optional<int> refuse_written_logs(const BatchOptions& options, std::FILE* err) {
  // An output that the run would read as a log is refused before anything is read.
  if (options.output_path) {
    if (const std::optional<std::string> log =
            log_naming_output(*options.output_path, options.logs, options.member_glob)) {
      const std::string line =
          "logwatchtally: " + escape_controls(decode_name(*options.output_path)) +
          " is one of the logs read: " + escape_controls(decode_name(*log)) + "\n";
      std::fputs(line.c_str(), err);
      return 2;
    }
  }
  // The state file, its lock and its addends are never read as logs, nor written over the
  // output.
  if (options.state_path) {
    for (const std::string& name : {*options.state_path, state_lock_name(*options.state_path),
                                    state_addends_name(*options.state_path)}) {
      if (const std::optional<std::string> log =
              log_naming_output(name, options.logs, options.member_glob)) {
        const std::string line = "logwatchtally: " + escape_controls(decode_name(name)) +
                                 " is one of the logs read: " + escape_controls(decode_name(*log)) +
                                 "\n";
        std::fputs(line.c_str(), err);
        return 2;
      }
      if (options.output_path) {
        const std::optional<FileIdentity> output = identity_of_name(*options.output_path);
        if (output && output == identity_of_name(name)) {
          std::fputs("logwatchtally: --state and --output name the same file\n", err);
          return 2;
        }
      }
    }
  }
  return std::nullopt;
}

// One batch run: its settings, its output (standard output, the pager's or the output file),
// the state it goes on from, and what it has told. Made once, run once.
class BatchRun {
 public:
  BatchRun(const BatchOptions& options, SignalWatch& signals, std::FILE* err,
           StateRun* given_state);
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // The exit status of the run (run_batch_with).
  int run();

 private:
  // Each step that can refuse the run gives its exit status then, said on err.
  std::optional<int> open_state();
  std::optional<int> open_output();
  std::optional<int> open_database();
  std::optional<int> make_writer();
  void start_progress();
  // A message begins a line of its own: never after the progress line's figures.
  void tell(const std::string& name, const std::string& reason);
  // rendered: the log's bytes made in its job, if they were.
  void hand_on(const LogReport& read, const RenderedLog* rendered = nullptr);
  // A log's report to the writer; with --sort, at the end, in its order.
  void show(const LogReport& report, const RenderedLog* rendered = nullptr);
  void read_logs(LogInputs& inputs);
  void read_alone(const LogItem& item);
  void read_with_jobs(LogInputs& inputs, std::deque<LogItem>& looked_at);
  int finish();
  void save_state();

  const BatchOptions& options_;
  SignalWatch& signals_;
  std::FILE* err_;
  unsigned job_count_;
  InputSettings input_settings_;
  TallySettings settings_;
  RunHeader header_;
  std::optional<OutputFile> output_file_;
  std::optional<SqliteDatabase> database_;  // -f sqlite: the output, in its transaction
  StandardOutput standard_output_;
  WrittenFiles written_;
  std::optional<StateRun> own_state_;
  StateRun* state_;
  std::optional<std::vector<std::string>> pager_;
  StringSink paged_;
  std::unique_ptr<ReportWriter> writer_;
  std::optional<ProgressLine> progress_;
  bool all_reported_ = true;
  std::size_t logs_read_ = 0;
  CombinedReport combined_;
  std::vector<LogReport> held_;  // with --sort name or period: every log, until the last is read
  LogContentCheck content_;
};

BatchRun::BatchRun(const BatchOptions& options, SignalWatch& signals, std::FILE* err,
                   StateRun* given_state)
    : options_(options),
      signals_(signals),
      err_(err),
      // More jobs than 4 a core only cost memory and threads.
      job_count_(std::min(options.jobs, most_jobs_a_core * usable_cores())),
      standard_output_(signals),
      state_(given_state),
      content_(options.strict, options.quiet,
               [this](const std::string& name, const std::string& reason) { tell(name, reason); }) {
  input_settings_.member_glob = options.member_glob;
  input_settings_.max_member_size = options.max_member_size;
  input_settings_.signals = &signals;
  settings_.parts = job_count_;
  if (options.format == OutputFormat::csv || options.format == OutputFormat::jsonl) {
    settings_.rows = rows_kept_for(options.table);
  }
  settings_.dates.since = civil_date_of(options.since);
  settings_.dates.until = civil_date_of(options.until);

  header_.since = settings_.dates.since;
  header_.until = settings_.dates.until;
  header_.combined = options.combined || options.combined_only;
  header_.combined_only = options.combined_only;
}

int BatchRun::run() {
  // Made before anything is read, so that an output that cannot be made ends the run at once.
  if (const std::optional<int> refused = open_state()) return *refused;
  if (const std::optional<int> refused = open_output()) return *refused;
  if (const std::optional<int> refused = make_writer()) return *refused;
  start_progress();
  try {
    writer_->begin(header_);
    LogInputs inputs(options_.logs, input_settings_);
    read_logs(inputs);
    return finish();
  } catch (const DatabaseError& failure) {
    if (progress_) progress_->finish();
    tell(decode_name(*options_.output_path), failure.what());
    return 1;
  } catch (const OutputFileError& failure) {
    // A reader of standard output that went away ends the run as its signal would (quietly, as
    // any program in a pipeline); every other failure is said. A temporary output file is
    // removed on the way out.
    if (!output_file_ && standard_output_.broken_pipe()) signals_.check();
    tell(output_file_ ? decode_name(*options_.output_path) : "standard output", failure.what());
    return 1;
  } catch (const EndingSignal&) {
    throw;
  } catch (...) {
    // A system error of the run itself (no memory, no temporary folder, no thread): said, and
    // the temporary output file removed as the run unwinds. The progress line goes first.
    if (progress_) progress_->finish();
    std::fputs(
        ("logwatchtally: " + escape_controls(run_failure_text(std::current_exception())) + "\n")
            .c_str(),
        err_);
    return 1;
  }
}

std::optional<int> BatchRun::open_state() {
  if (options_.state_path) {
    // The folder walk passes over the state file, its lock, its addends and their temporary
    // files.
    written_.add_name(*options_.state_path);
    written_.add_name(state_lock_name(*options_.state_path));
    written_.add_name(state_addends_name(*options_.state_path));
    try {
      written_.add_name(replaced_file_name(*options_.state_path));
      written_.add_name(replaced_file_name(state_addends_name(*options_.state_path)));
    } catch (const ProgramError&) {
    }
    input_settings_.written = &written_;
    if (state_ == nullptr) {
      try {
        own_state_.emplace(*options_.state_path, settings_.dates, options_.quiet, err_);
      } catch (const ProgramError& failure) {
        say(err_, decode_name(*options_.state_path),
            failure.system_error() != 0 ? std::strerror(failure.system_error()) : "cannot be read");
        return 1;
      }
      state_ = &*own_state_;
    }
  }
  settings_.state = state_;
  return std::nullopt;
}

std::optional<int> BatchRun::open_output() {
  if (!options_.output_path) return std::nullopt;
  if (options_.format == OutputFormat::sqlite) return open_database();
  try {
    output_file_.emplace(*options_.output_path, &signals_);
  } catch (const OutputFileError& failure) {
    say(err_, decode_name(*options_.output_path), failure.what());
    return 1;
  }
  // A terminal named by its device (-o /dev/tty) takes no log bytes raw, as standard output
  // does not.
  if (!output_file_->replaces_file() && isatty(output_file_->descriptor()) == 1) {
    BatchOptions on_terminal = options_;
    on_terminal.output_path.reset();
    if (const std::optional<std::string> refusal = hardcopy_refusal(on_terminal, true)) {
      std::fputs(usage_error_text(*refusal).c_str(), err_);
      return 2;
    }
  }
  // The folder walk passes over the output, its link's target and its temporary files.
  written_.add_name(*options_.output_path);
  try {
    written_.add_name(replaced_file_name(*options_.output_path));
  } catch (const ProgramError&) {
  }
  if (output_file_->replaces_file()) written_.add_descriptor(output_file_->descriptor());
  input_settings_.written = &written_;
  return std::nullopt;
}

std::optional<int> BatchRun::open_database() {
  const std::string& path = *options_.output_path;
  try {
    database_.emplace(path);
  } catch (const DatabaseError& failure) {
    say(err_, decode_name(path), failure.what());
    return 1;
  }
  // Each log's fingerprint is read with it, and every call, transfer and line kept.
  settings_.first_bytes = fingerprint_bytes;
  settings_.rows = RowTables{true, true, true};
  // The folder walk passes over the database, its link's target, its temporary file and the
  // files SQLite keeps beside it while it writes.
  std::vector<std::string> names = {path};
  try {
    names.push_back(replaced_file_name(path));
  } catch (const ProgramError&) {
  }
  for (const std::string& name : std::vector<std::string>(names)) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) names.push_back(name + suffix);
  }
  for (const std::string& name : names) written_.add_name(name);
  if (database_->is_new()) written_.add_descriptor(database_->descriptor());
  input_settings_.written = &written_;
  return std::nullopt;
}

std::optional<int> BatchRun::make_writer() {
  // The text report read on a terminal is held until it is complete, for the pager.
  pager_ = pager_command(options_, isatty(STDOUT_FILENO) == 1, std::getenv("PAGER"));
  ByteSink& out = output_file_ ? static_cast<ByteSink&>(*output_file_)
                  : pager_     ? static_cast<ByteSink&>(paged_)
                               : standard_output_;
  writer_ = make_report_writer(options_, out, database_ ? &*database_ : nullptr);
  if (!writer_) {
    std::fputs("logwatchtally: this format is not available in this build\n", err_);
    return 2;
  }
  return std::nullopt;
}

void BatchRun::start_progress() {
  if (!options_.quiet && isatty(STDERR_FILENO) != 0) {
    progress_.emplace(0, standard_error_writer(), ProgressLine::Clock::now,
                      ProgressLine::default_interval, ProgressLine::Turns::every_interval);
    settings_.log_ended = [this](const LogReport& report) {
      progress_->log_done(report.tally.records * RecordSource::record_length +
                          report.tally.tail_bytes);
    };
  }
}

void BatchRun::tell(const std::string& name, const std::string& reason) {
  if (!progress_) return say(err_, name, reason);
  progress_->with_line_cleared([&] { say(err_, name, reason); });
}

void BatchRun::hand_on(const LogReport& read, const RenderedLog* rendered) {
  const LogReport& report = content_.look_at(read);
  if (report.failed()) {
    tell(report.name, report.failure);
    all_reported_ = false;
  } else {
    ++logs_read_;
  }
  if (header_.combined) combined_.add(report);
  if (options_.sort != LogOrder::given) {
    held_.push_back(report);
    return;
  }
  // Bytes made for the log as read, not for a report put in its place.
  show(report, &report == &read ? rendered : nullptr);
}

void BatchRun::show(const LogReport& report, const RenderedLog* rendered) {
  // With --combined-only too every log is handed on: the writers show only the logs that
  // could not be read then, and count the others.
  if (auto refused = writer_->log_with(report, rendered)) {
    tell(report.name, *refused);
    all_reported_ = false;
  }
}

void BatchRun::read_logs(LogInputs& inputs) {
  std::deque<LogItem> looked_at;  // taken from the inputs before the jobs start
  // With jobs, or with one argument (a folder or an archive may hold several logs), the first
  // two logs are taken before any is read; several arguments are several logs. With one job
  // the second is looked for only beside a plain file, so that no more than one expanded
  // member is held at a time.
  bool one_log = false;
  if (job_count_ > 1 || options_.logs.size() == 1) {
    if (std::optional<LogItem> first = inputs.next()) looked_at.push_back(std::move(*first));
    if (!looked_at.empty() && (job_count_ > 1 || looked_at.front().plain_file)) {
      if (std::optional<LogItem> second = inputs.next()) looked_at.push_back(std::move(*second));
      one_log = looked_at.size() == 1;
    }
  }
  // One log and no state file: its content is compared with no other and kept nowhere.
  if (one_log && state_ == nullptr) settings_.content_hash = ContentHash::skipped;
  if (job_count_ > 1) {
    // A run over one log reads it here, in parts when it is large: jobs started for it would
    // cost more time than the reading of a small log takes.
    if (looked_at.size() == 1) read_alone(looked_at.front());
    if (looked_at.size() < 2) return;  // every log of the run taken and handed on
  }
  read_with_jobs(inputs, looked_at);
}

void BatchRun::read_alone(const LogItem& item) {
  if (progress_) progress_->add_total(1);
  signals_.check();
  std::atomic<bool> stop{false};
  for (;;) {
    try {
      hand_on(tally_log_watched(item, settings_, &stop, job_count_, signals_.fd()));
      break;
    } catch (const JobStopped&) {
      // A signal waits: an ending one ends the run here; after the terminal's own (a new
      // size, a continue) the log is read again.
      signals_.check();
      stop.store(false);
    }
  }
}

void BatchRun::read_with_jobs(LogInputs& inputs, std::deque<LogItem>& looked_at) {
  const auto next_input = [&]() -> std::optional<LogItem> {
    if (looked_at.empty()) return inputs.next();
    LogItem item = std::move(looked_at.front());
    looked_at.pop_front();
    return item;
  };
  // The reports are made in the jobs where the format can, this thread only writing them.
  // With --sort the logs take their places at the end: nothing is made for them here.
  Jobs jobs(job_threads(job_count_, usable_cores()), settings_,
            [writer = writer_.get(), given = options_.sort == LogOrder::given](
                const LogReport& report, std::size_t index) -> std::optional<RenderedLog> {
              if (!given) return std::nullopt;
              return writer->render_apart(report, index);
            });
  std::size_t added = 0;
  std::size_t handed_on = 0;
  bool inputs_done = false;
  while (!inputs_done || handed_on < added) {
    signals_.check();
    if (!jobs.parallel()) {
      std::optional<LogItem> item = next_input();
      if (!item) break;
      if (progress_) progress_->add_total(1);
      hand_on(tally_log(*item, settings_));
      continue;
    }
    while (!inputs_done && added - handed_on < jobs.window()) {
      std::optional<LogItem> item = next_input();
      if (!item) {
        inputs_done = true;
        break;
      }
      if (progress_) progress_->add_total(1);
      jobs.add(added++, std::move(*item));
    }
    if (handed_on < added) {
      if (std::optional<Jobs::Done> done = jobs.take(handed_on, 50)) {
        hand_on(done->report, done->rendered ? &*done->rendered : nullptr);
        ++handed_on;
      }
    }
  }
}

int BatchRun::finish() {
  signals_.check();
  order_logs(held_, options_.sort);
  for (const LogReport& report : held_) show(report);
  held_.clear();
  std::optional<LogReport> whole;
  if (header_.combined) {
    whole = combined_.finish();
    whole->run_notes = content_.take_notes();
  }
  if (auto refused = writer_->end(whole ? &*whole : nullptr)) {
    tell(whole ? whole->name : std::string(figures::combined_name), *refused);
    all_reported_ = false;
  }
  if (progress_) progress_->finish();
  if (output_file_ && output_file_->replaces_file() && logs_read_ == 0 && !all_reported_) {
    // No log could be read: the report of the last good run stays where it is (a nightly
    // run whose log is missing must not replace the dashboard's file by a list of failures).
    output_file_->discard();
    return 1;
  }
  if (output_file_) output_file_->commit();
  if (database_) {
    if (database_->is_new() && logs_read_ == 0 && !all_reported_) {
      // No log could be read: no new database is left for a run that read nothing.
      database_.reset();
      return 1;
    }
    // An existing database keeps the reasons of the logs that could not be read.
    if (const std::optional<std::string> left = database_->commit()) {
      tell(decode_name(*options_.output_path), *left);
    }
  }
  // The report is complete: the state that goes with it takes the old one's place.
  save_state();
  if (!output_file_ && (!pager_ || !show_in_pager(*pager_, paged_.bytes(), signals_))) {
    // Written directly; also the report that no pager could be started for.
    if (pager_) standard_output_.write(paged_.bytes());
    standard_output_.flush();
  }
  return all_reported_ ? 0 : 1;
}

void BatchRun::save_state() {
  if (state_ == nullptr) return;
  try {
    state_->save();
  } catch (const ProgramError& failure) {
    say(err_, decode_name(*options_.state_path),
        failure.system_error() != 0 ? std::strerror(failure.system_error()) : "cannot be written");
    all_reported_ = false;
  }
}

}  // namespace

int run_batch(const BatchOptions& options, SignalWatch& signals, std::FILE* err) {
  if (options.follow) return run_follow(options, signals, err);
  return run_batch_with(options, signals, err, nullptr);
}

int run_batch_with(const BatchOptions& options, SignalWatch& signals, std::FILE* err,
                   StateRun* given_state) {
  if (const std::optional<int> refused = refuse_written_logs(options, err)) return *refused;
  BatchRun run(options, signals, err, given_state);
  return run.run();
}

}  // namespace lwt
