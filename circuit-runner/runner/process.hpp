#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace quarnel_circuit_runner::runner {

// A variable set in the child's environment on top of the inherited ones.
struct EnvironmentVariable {
  std::string name;
  std::string value;
};

// One child to start: never through a shell, each argument reaching the program as
// exactly one argument.
struct ChildProcess {
  std::string_view program;  // looked up on PATH unless it holds a "/"
  std::span<const std::string> args;
  std::optional<std::filesystem::path> work_dir;  // the current directory when absent
  std::vector<EnvironmentVariable> environment_changes;
};

// What a child left behind once it ended.
struct FinishedProcess {
  bool succeeded = false;  // exited with code 0; an end by a signal is a failure
  std::string out;
  std::string err;
};

// Starts the child with standard input on /dev/null, captures standard output and
// standard error whole (drained together, so a child filling one pipe never stalls)
// and waits for it to end. The error is the operating-system error with which the
// child could not be started, or the capture broke off. While the child runs, the
// signals that end or stop a job are passed on to it and to every program it started
// (common/ending_signals.hpp). When an ending signal was passed on, the call returns,
// once the child has ended, the interrupted error, whatever the child's exit status;
// output that a descendant in a process group of its own goes on writing is then read
// for about a second more, not until it ends;
// when one was recorded before, it starts nothing and returns that error at once.
quarnel_common::Result<FinishedProcess> run_to_completion(const ChildProcess& child);

}  // namespace quarnel_circuit_runner::runner
