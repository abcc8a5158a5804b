#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Support for tests that run programs as a user would: arguments, environment,
// working directory in; exit status, standard output and standard error out.
namespace quarnel_testing {

struct ProgramRun {
  int exit_status = -1;  // the exit code, or 128 + signal number
  int end_signal = 0;    // the signal that ended it; 0 when it exited (SIGKILL past the time limit)
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::filesystem::path work_dir = std::filesystem::current_path();
  // Variables to set (a value) or remove (nullopt) on top of the test's environment.
  std::map<std::string, std::optional<std::string>> env;
  // Streams that go to a pseudo-terminal of their own instead of a file, for programs
  // that behave differently on a terminal; what they write is read back unchanged.
  bool stdout_is_terminal = false;
  bool stderr_is_terminal = false;
  // SIGCHLD ignored from the start, which exec keeps, as some supervisors and shells
  // start their jobs.
  bool sigchld_ignored = false;
  // How long the program may run. One still running then hangs: `finish` kills it and
  // what it started, and fails the test, in a minute rather than at ctest's timeout.
  std::chrono::seconds time_limit{60};
};

// A fresh directory removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // Writes `content` to `name` inside the directory and returns its path.
  std::filesystem::path write(const std::filesystem::path& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// `argv` (argv[0] looked up on the PATH of the child's environment) started with
// standard input empty, as a shell starts a job: in a process group of its own (whose
// id is its pid), the job-control signals at their defaults and none blocked, so that
// a test can signal it or its group as a supervisor or a terminal would. When it is
// killed (see `finish` and the destructor), so is whatever it started, also in process
// groups of their own, as the tool starts each external program.
class StartedProgram {
 public:
  StartedProgram(const std::vector<std::string>& argv, const ProgramOptions& options);
  ~StartedProgram();  // kills a program that was not waited for, and what it started
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  // Reads what the program writes to a terminal, and waits for it to end, though not
  // past the time limit: the test then fails, and the program and what it started are
  // killed.
  ProgramRun finish();

 private:
  TempDir capture_;
  pid_t pid_ = -1;
  std::string name_;
  std::chrono::seconds time_limit_;
  std::chrono::steady_clock::time_point deadline_;
  // The test's ends of the pseudo-terminals that the program writes to, read from in
  // `finish` only: a program that fills one before then waits.
  int out_terminal_ = -1;
  int err_terminal_ = -1;
};

// Polls `condition` until it holds; false when it still does not after a deadline far
// beyond any honest wait (30 seconds).
template <class Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Runs `argv` to the end, started as above.
ProgramRun run_program(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// The built quarnel-circuit-runner, and a run of it with NO_COLOR=1.
std::filesystem::path runner_binary();
ProgramRun run_runner(const std::vector<std::string>& args, ProgramOptions options = {});

std::filesystem::path source_dir();
// toolchain/bin (our stand-ins) and toolchain/node_modules/.bin (the pinned npm programs).
std::filesystem::path toolchain_bin_dir();
std::filesystem::path node_bin_dir();
// A PATH with the toolchain directories first, then the test's own PATH.
std::string toolchain_path();

std::string read_file(const std::filesystem::path& path);
// The names in a directory, sorted.
std::vector<std::string> entries_of(const std::filesystem::path& dir);
void write_file(const std::filesystem::path& path, const std::string& content);
// Every entry below `dir`, links not followed, by its path relative to `dir`: its kind
// and its content (its size and a hash when longer than 200 bytes) or target. Hidden
// names are entries too, so that a temporary left behind shows.
std::map<std::string, std::string> tree_of(const std::filesystem::path& dir);
// Writes an executable shell script (a stand-in program) at `path`.
void write_script(const std::filesystem::path& path, const std::string& body);

// The tool builds each file under a temporary name beside its place,
// ".<name>.<pid>.<n>.tmp". In `text` (an announced command, an error), each such name
// reads ".<name>.<pid>.<n>.tmp" word for word, so that a test can compare it; and
// temporary_name gives a place's temporary name in that form.
std::string with_temporary_names_generic(const std::string& text);
std::filesystem::path temporary_name(const std::filesystem::path& place);
// The process id of a process that has ended, for the temporary names of a run that a
// SIGKILL cut off.
pid_t ended_process();

// The events of a log written without styling (NO_COLOR), each with its timestamp and
// level columns cut off, or with the timestamp alone cut off ("WARN message fields");
// a captured output's further lines stay with the event that logged it.
std::vector<std::string> event_fields(const std::string& out);
std::vector<std::string> level_and_fields(const std::string& out);

}  // namespace quarnel_testing
