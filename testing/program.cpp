#include "testing/program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <ranges>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "testing/search_path.hpp"

extern char** environ;

namespace quarnel_testing {

namespace fs = std::filesystem;

namespace {

// Set in the environment of each started program to a value of that start alone. The
// tool passes its environment on to the programs it starts, each in a process group of
// its own, so the variable finds them all where the started program's group does not.
constexpr std::string_view run_marker_variable = "QUARNEL_TEST_RUN";

std::vector<std::string> child_environment(const ProgramOptions& options, const std::string& run_marker) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.env) {
    if (value) variables[name] = *value;
    else variables.erase(name);
  }
  variables[std::string(run_marker_variable)] = run_marker;
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

std::string lookup_program(const std::string& name, const std::vector<std::string>& environment) {
  if (name.find('/') != std::string::npos) return name;
  std::string_view search_path;
  for (const auto& entry : environment) {
    if (entry.starts_with("PATH=")) search_path = std::string_view(entry).substr(5);
  }
  const fs::path found = find_in_search_path(name, search_path);
  return found.empty() ? name : found.string();
}

// A pseudo-terminal in raw mode, so that the bytes written to it are read back as they
// were written (no line-feed translation).
struct Terminal {
  int controller = -1;
  int device = -1;
};

Terminal open_terminal() {
  Terminal terminal;
  terminal.controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.controller < 0 || ::grantpt(terminal.controller) != 0 || ::unlockpt(terminal.controller) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  terminal.device = ::open(::ptsname(terminal.controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  if (terminal.device < 0 || ::tcgetattr(terminal.device, &mode) != 0) {
    throw std::runtime_error("cannot open the pseudo-terminal's device");
  }
  ::cfmakeraw(&mode);
  ::tcsetattr(terminal.device, TCSANOW, &mode);
  return terminal;
}

// What is left of the time until `deadline`, in milliseconds for poll; 0 once it passed.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Reads every terminal to its end (the read fails once the child closed its side),
// all at once so that a child filling one is never blocked; false when `deadline`
// came first.
bool drain_terminals(std::vector<std::pair<int, std::string*>> open, std::chrono::steady_clock::time_point deadline) {
  while (!open.empty()) {
    std::vector<pollfd> waiting;
    for (const auto& [fd, text] : open) waiting.push_back(pollfd{fd, POLLIN, 0});
    const int ready = ::poll(waiting.data(), waiting.size(), milliseconds_until(deadline));
    if (ready < 0) continue;
    if (ready == 0) {
      for (const auto& [fd, text] : open) ::close(fd);
      return false;
    }
    for (std::size_t i = waiting.size(); i-- > 0;) {
      if (waiting[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t count = ::read(open[i].first, buffer, sizeof buffer);
      if (count > 0) {
        open[i].second->append(buffer, static_cast<std::size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        ::close(open[i].first);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  return true;
}

// Waits for the child `pid` to end, though not past `deadline`; true with its wait
// status in `status` when it ended, false with the child still running.
bool reaped_by(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  while (true) {
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid) return true;
    if (reaped < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Whether the process at `process` (a directory under /proc) has `entry` ("NAME=value")
// in its environment; one that ended has none.
bool environment_holds(const fs::path& process, std::string_view entry) {
  const std::string environment = read_file(process / "environ");
  return std::ranges::any_of(std::views::split(environment, '\0'), [&](auto variable) {
    return std::string_view(variable.begin(), variable.end()) == entry;
  });
}

// Kills the group `group` and every process with `run_marker` in its environment, until
// none of them runs: one may start another before its turn comes.
void kill_run(pid_t group, const std::string& run_marker) {
  const std::string run_marker_entry = std::string(run_marker_variable) + "=" + run_marker;
  ::kill(-group, SIGKILL);
  for (bool found = true; found;) {
    found = false;
    std::error_code ignored;
    for (const auto& process : fs::directory_iterator("/proc", ignored)) {
      const std::string name = process.path().filename().string();
      if (!std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
      if (!environment_holds(process.path(), run_marker_entry)) continue;
      ::kill(std::stoi(name), SIGKILL);
      found = true;
    }
    if (found) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& argv, const ProgramOptions& options)
    : name_(argv.at(0)),
      time_limit_(options.time_limit),
      deadline_(std::chrono::steady_clock::now() + options.time_limit) {
  const fs::path out_path = capture_ / "out";
  const fs::path err_path = capture_ / "err";
  std::optional<Terminal> out_terminal;
  std::optional<Terminal> err_terminal;
  if (options.stdout_is_terminal) out_terminal = open_terminal();
  if (options.stderr_is_terminal) err_terminal = open_terminal();
  std::vector<std::string> environment = child_environment(options, capture_.path().string());
  const std::string program = lookup_program(argv.at(0), environment);

  std::vector<char*> argv_pointers;
  for (const auto& arg : argv) argv_pointers.push_back(const_cast<char*>(arg.c_str()));
  argv_pointers.push_back(nullptr);
  std::vector<char*> env_pointers;
  for (const auto& entry : environment) env_pointers.push_back(const_cast<char*>(entry.c_str()));
  env_pointers.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    // Whatever the test runner was started with, as a job of an interactive shell.
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP}) std::signal(signal, SIG_DFL);
    if (options.sigchld_ignored) std::signal(SIGCHLD, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    auto sink = [](const std::optional<Terminal>& terminal, const fs::path& file) {
      return terminal ? terminal->device : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    int in = ::open("/dev/null", O_RDONLY);
    int out = sink(out_terminal, out_path);
    int err = sink(err_terminal, err_path);
    if (in < 0 || out < 0 || err < 0 || ::chdir(options.work_dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The program gets the three streams alone, as from a shell: not the descriptors
    // they were opened on, nor any other this process holds.
    ::close_range(3, ~0U, 0);
    ::execve(program.c_str(), argv_pointers.data(), env_pointers.data());
    ::_exit(127);
  }
  // Also in the parent, so that the group exists before the test signals it.
  ::setpgid(pid_, pid_);
  for (auto [terminal, controller] :
       {std::pair{&out_terminal, &out_terminal_}, std::pair{&err_terminal, &err_terminal_}}) {
    if (!*terminal) continue;
    ::close((*terminal)->device);
    *controller = (*terminal)->controller;
  }
}

StartedProgram::~StartedProgram() {
  for (int controller : {out_terminal_, err_terminal_}) {
    if (controller >= 0) ::close(controller);
  }
  if (pid_ < 0) return;
  kill_run(pid_, capture_.path().string());
  reap(pid_);
}

ProgramRun StartedProgram::finish() {
  ProgramRun run;
  const bool out_on_terminal = out_terminal_ >= 0;
  const bool err_on_terminal = err_terminal_ >= 0;
  std::vector<std::pair<int, std::string*>> terminals;
  if (out_on_terminal) terminals.emplace_back(std::exchange(out_terminal_, -1), &run.out);
  if (err_on_terminal) terminals.emplace_back(std::exchange(err_terminal_, -1), &run.err);
  int status = 0;
  if (!drain_terminals(std::move(terminals), deadline_) || !reaped_by(pid_, deadline_, status)) {
    ADD_FAILURE() << name_ << " still ran " << time_limit_.count()
                  << " s after it started; it and what it started were killed";
    kill_run(pid_, capture_.path().string());
    status = reap(pid_);
  }
  pid_ = -1;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (!out_on_terminal) run.out = read_file(capture_ / "out");
  if (!err_on_terminal) run.err = read_file(capture_ / "err");
  return run;
}

ProgramRun run_program(const std::vector<std::string>& argv, const ProgramOptions& options) {
  return StartedProgram(argv, options).finish();
}

fs::path source_dir() { return QUARNEL_SOURCE_DIR; }

fs::path runner_binary() { return fs::path(QUARNEL_BINARY_DIR) / "circuit-runner" / "quarnel-circuit-runner"; }

ProgramRun run_runner(const std::vector<std::string>& args, ProgramOptions options) {
  std::vector<std::string> argv{runner_binary().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  options.env.try_emplace("NO_COLOR", "1");
  return run_program(argv, options);
}

fs::path toolchain_bin_dir() { return source_dir() / "toolchain" / "bin"; }
fs::path node_bin_dir() { return source_dir() / "toolchain" / "node_modules" / ".bin"; }

std::string toolchain_path() {
  return toolchain_bin_dir().string() + ":" + search_path_with_first(node_bin_dir());
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "quarnel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave directories without write permission behind; give it back first.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all,
                                                                                fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

fs::path TempDir::write(const fs::path& name, const std::string& content) const {
  write_file(path_ / name, content);
  return path_ / name;
}

std::vector<std::string> entries_of(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

namespace {

// Short content as it is; longer content as its size and a hash, so that a failing
// comparison of trees stays readable.
std::string content_digest(const std::string& content) {
  if (content.size() <= 200) return content;
  std::uint64_t hash = 0xcbf29ce484222325u;  // 64-bit FNV-1a
  for (const char byte : content) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3u;
  std::ostringstream digest;
  digest << "<" << content.size() << " bytes, FNV-1a " << std::hex << hash << ">";
  return digest.str();
}

}  // namespace

std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    if (entry.is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      tree[name] = "directory";
    } else if (entry.is_regular_file()) {
      tree[name] = "file " + content_digest(read_file(entry.path()));
    } else {
      tree[name] = "special file";
    }
  }
  return tree;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

void write_script(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

namespace {

struct LogEvent {
  std::string level;
  std::string fields;
};

// Each line "2026-12-12T12:52:59.123456Z  INFO fields" starts an event: the timestamp,
// a space, the level right-aligned in five columns and a space, 34 characters in all.
// Any other line continues the event before it (a captured output of several lines).
std::vector<LogEvent> log_events(const std::string& out) {
  constexpr std::size_t timestamp_width = 27;
  constexpr std::size_t level_width = 5;
  constexpr std::size_t prefix_width = timestamp_width + 1 + level_width + 1;
  std::vector<LogEvent> events;
  std::stringstream stream(out);
  for (std::string line; std::getline(stream, line);) {
    if (line.size() >= prefix_width && line[timestamp_width - 1] == 'Z' && line[timestamp_width] == ' ') {
      std::string level = line.substr(timestamp_width + 1, level_width);
      level.erase(0, level.find_first_not_of(' '));
      events.push_back({std::move(level), line.substr(prefix_width)});
    } else if (!events.empty()) {
      events.back().fields += "\n" + line;
    }
  }
  return events;
}

}  // namespace

std::vector<std::string> event_fields(const std::string& out) {
  std::vector<std::string> fields;
  for (LogEvent& event : log_events(out)) fields.push_back(std::move(event.fields));
  return fields;
}

std::vector<std::string> level_and_fields(const std::string& out) {
  std::vector<std::string> lines;
  for (const LogEvent& event : log_events(out)) lines.push_back(event.level + " " + event.fields);
  return lines;
}

std::string with_temporary_names_generic(const std::string& text) {
  // Each ".tmp" ends a name "<dot><digits>.<digits>.tmp" when two runs of digits, each
  // after a dot, stand before it.
  const auto digits_before = [&text](std::size_t end) {
    std::size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    return start < end && start > 0 && text[start - 1] == '.' ? start - 1 : std::string::npos;
  };
  std::string generic;
  std::size_t copied = 0;
  for (std::size_t at = text.find(".tmp"); at != std::string::npos; at = text.find(".tmp", at + 4)) {
    const std::size_t count_dot = digits_before(at);
    if (count_dot == std::string::npos) continue;
    const std::size_t pid_dot = digits_before(count_dot);
    if (pid_dot == std::string::npos || pid_dot < copied) continue;
    generic += text.substr(copied, pid_dot - copied) + ".<pid>.<n>.tmp";
    copied = at + 4;
  }
  return generic + text.substr(copied);
}

pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  if (child < 0 || ::waitpid(child, nullptr, 0) != child) throw std::runtime_error("could not start and reap a child");
  return child;
}

std::filesystem::path temporary_name(const std::filesystem::path& place) {
  return place.parent_path() / ("." + place.filename().string() + ".<pid>.<n>.tmp");
}

}  // namespace quarnel_testing
