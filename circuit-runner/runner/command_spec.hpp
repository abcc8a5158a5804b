#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quarnel_circuit_runner::runner {

// One run of an external program: never through a shell, each argument reaching
// the program as exactly one argument.
struct CommandSpec {
  std::string program;  // an operating-system string: bytes, not necessarily UTF-8
  std::vector<std::string> args;
  std::filesystem::path work_dir;

  CommandSpec(std::string program, std::filesystem::path work_dir);

  CommandSpec& arg(std::string value);
  CommandSpec& arg_path(const std::filesystem::path& path);

  // Announces the command ("prepared command"), in dry run too. When executing, runs
  // it in work_dir to its end with standard input empty and both outputs captured,
  // then logs them (stdout at INFO, stderr at WARN). A start failure reads "failed to
  // execute command: <program>" with the system's error as cause; an unsuccessful
  // exit "command failed: <program>" followed by both outputs whole. A program named
  // exactly "snarkjs" gets NODE_OPTIONS=--max-old-space-size=<node_heap_megabytes()>;
  // when that setting is invalid, its error ends the run before the program starts.
  quarnel_common::Result<void> run(bool execute) const;
};

// Asks `which` whether `name` can be found, without announcing it; returns the
// located path, trimmed (for information only: programs are always started by their
// bare name). Fails with "command `<name>` not found; ensure it is in PATH".
quarnel_common::Result<std::string> ensure_binary(const std::string& name);

}  // namespace quarnel_circuit_runner::runner
