#include "circuit-runner/runner/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "common/ending_signals.hpp"
#include "common/file_descriptor.hpp"

extern char** environ;

namespace quarnel_circuit_runner::runner {

namespace {

using quarnel_common::fail_errno;
using quarnel_common::FileDescriptor;
using quarnel_common::Result;
using quarnel_common::ending_signals::ProgramSignals;

struct Pipe {
  FileDescriptor read_end;
  FileDescriptor write_end;
};

// Close-on-exec, so no other child inherits our ends; the child's copies on 1 and
// 2 are made by dup2, which drops the flag.
Result<Pipe> open_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return fail_errno(errno);
  return Pipe{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// The posix_spawn set-up objects, released when they go.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }

  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// The inherited environment with the changed variables replaced.
std::vector<std::string> child_environment(std::span<const EnvironmentVariable> changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    const bool replaced = std::ranges::any_of(changes, [&](const EnvironmentVariable& change) {
      return text.size() > change.name.size() && text.starts_with(change.name) && text[change.name.size()] == '=';
    });
    if (!replaced) entries.emplace_back(text);
  }
  for (const EnvironmentVariable& change : changes) entries.push_back(change.name + "=" + change.value);
  return entries;
}

std::vector<char*> pointers_to(std::span<const std::string> texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Prepares descriptors, working directory, process group and signals of the child.
// The child leads a process group of its own, so that a signal passed on reaches every
// program it starts. It starts with no signal blocked, though this process holds some
// back while starting it, and with SIGPIPE and SIGXFSZ at their defaults even though
// this process ignores them, as programs such as `tar` and `head` expect.
Result<void> prepare_spawn(SpawnSetup& setup, const ChildProcess& child, int input, int output, int error) {
  posix_spawn_file_actions_t* actions = setup.actions();
  const std::array<std::pair<int, int>, 3> redirections{
      std::pair{input, STDIN_FILENO}, std::pair{output, STDOUT_FILENO}, std::pair{error, STDERR_FILENO}};
  for (auto [from, to] : redirections) {
    if (int failure = ::posix_spawn_file_actions_adddup2(actions, from, to); failure != 0) return fail_errno(failure);
  }
  if (child.work_dir) {
    if (int failure = ::posix_spawn_file_actions_addchdir_np(actions, child.work_dir->c_str()); failure != 0) {
      return fail_errno(failure);
    }
  }
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  sigaddset(&default_signals, SIGXFSZ);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  posix_spawnattr_t* attributes = setup.attributes();
  ::posix_spawnattr_setsigdefault(attributes, &default_signals);
  ::posix_spawnattr_setsigmask(attributes, &no_signals);
  ::posix_spawnattr_setpgroup(attributes, 0);
  ::posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  return {};
}

// Whether the child has ended, left unreaped.
bool has_ended(pid_t pid) {
  siginfo_t ended{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid;
}

// How long the pipes are still read once an ending signal came and the child has ended:
// a descendant that left the child's process group (setsid) is not passed the signal
// and may hold them open for as long as it runs, which is not the run's to wait for.
constexpr auto output_after_an_ending_signal = std::chrono::seconds(1);
// poll is never restarted after a signal handler, but a signal that lands just before
// it would go unseen while nothing is written; it wakes at least this often to look.
constexpr int wake_interval_ms = 100;

// Reads both pipes as data arrives until each reaches its end, or until the child has
// ended and an ending signal came, and a little more output had time to arrive.
Result<void> drain_together(pid_t pid, int out_pipe, int err_pipe, std::string& out, std::string& err) {
  std::array<pollfd, 2> watched{pollfd{out_pipe, POLLIN, 0}, pollfd{err_pipe, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&out, &err};
  std::array<char, 64 * 1024> buffer;
  std::optional<std::chrono::steady_clock::time_point> stop_reading_at;
  // poll skips entries whose descriptor is negative: that is how a finished pipe drops out.
  while (watched[0].fd >= 0 || watched[1].fd >= 0) {
    if (!stop_reading_at && quarnel_common::ending_signals::first_recorded() != 0 && has_ended(pid)) {
      stop_reading_at = std::chrono::steady_clock::now() + output_after_an_ending_signal;
    }
    if (stop_reading_at && std::chrono::steady_clock::now() >= *stop_reading_at) return {};
    const int ready = ::poll(watched.data(), watched.size(), wake_interval_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    for (std::size_t i = 0; ready > 0 && i < watched.size(); ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      const ssize_t count = ::read(watched[i].fd, buffer.data(), buffer.size());
      if (count > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
      } else if (count == 0) {
        watched[i].fd = -1;
      } else if (errno != EINTR && errno != EAGAIN) {
        return fail_errno(errno);
      }
    }
  }
  return {};
}

// How a child ended: its wait status, and whether an ending signal was passed on to it.
struct Ending {
  int status = 0;
  bool cut_off = false;
};

// Waits for the child to end and reaps it. Signals stop being passed on in between,
// while the ended child still holds its pid, the id of its group, so that none can go
// to another process that took it.
Result<Ending> wait_for(pid_t pid, ProgramSignals& signals) {
  siginfo_t ended{};
  int wait_failure = 0;
  while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) {
      wait_failure = errno;
      break;
    }
  }
  Ending ending{.cut_off = signals.stop()};
  if (wait_failure == 0) {
    while (::waitpid(pid, &ending.status, 0) < 0 && errno == EINTR) {
    }
  }
  if (wait_failure != 0) return fail_errno(wait_failure);
  return ending;
}

}  // namespace

Result<FinishedProcess> run_to_completion(const ChildProcess& child) {
  std::vector<std::string> argv{std::string(child.program)};
  argv.insert(argv.end(), child.args.begin(), child.args.end());
  const bool changes_environment = !child.environment_changes.empty();
  std::vector<std::string> environment;
  if (changes_environment) environment = child_environment(child.environment_changes);
  // A NUL would silently cut a string short and run something other than what was asked.
  if (std::ranges::any_of(argv, holds_nul) || std::ranges::any_of(environment, holds_nul) ||
      (child.work_dir && holds_nul(child.work_dir->native()))) {
    return quarnel_common::fail("nul byte found in provided data");
  }

  FileDescriptor null_device = QUARNEL_TRY(FileDescriptor::open("/dev/null", O_RDONLY));
  Pipe out_pipe = QUARNEL_TRY(open_pipe());
  Pipe err_pipe = QUARNEL_TRY(open_pipe());

  SpawnSetup setup;
  QUARNEL_TRY(prepare_spawn(setup, child, null_device.get(), out_pipe.write_end.get(), err_pipe.write_end.get()));

  std::vector<char*> argv_pointers = pointers_to(argv);
  std::vector<char*> environment_pointers = pointers_to(environment);
  ProgramSignals signals = QUARNEL_TRY(ProgramSignals::hold_for_start());
  pid_t pid = 0;
  // posix_spawnp reports the child's own failure to start (missing program or
  // working directory, no permission) as its result.
  const int start_failure =
      ::posix_spawnp(&pid, argv[0].c_str(), setup.actions(), setup.attributes(), argv_pointers.data(),
                     changes_environment ? environment_pointers.data() : environ);
  if (start_failure != 0) return fail_errno(start_failure);
  signals.forward_to(pid);

  // Only the child may hold the write ends now, or the pipes would never reach their end.
  out_pipe.write_end.close();
  err_pipe.write_end.close();
  null_device.close();

  FinishedProcess finished;
  Result<void> drained =
      drain_together(pid, out_pipe.read_end.get(), err_pipe.read_end.get(), finished.out, finished.err);
  // Closing our read ends first lets a child still writing see a broken pipe rather
  // than block forever, so the wait below always returns.
  out_pipe.read_end.close();
  err_pipe.read_end.close();
  Result<Ending> waited = wait_for(pid, signals);
  const Ending ending = QUARNEL_TRY(std::move(waited));
  // Whatever the program made of its work after the signal, even an exit status of 0,
  // its run was cut off.
  if (ending.cut_off) return std::unexpected(ProgramSignals::cut_off(child.program));
  QUARNEL_TRY(std::move(drained));
  finished.succeeded = WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0;
  return finished;
}

}  // namespace quarnel_circuit_runner::runner
