#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quarnel_circuit_runner::commands {

// One run of an external program: never through a shell, each argument reaching
// the program as exactly one argument.
struct CommandSpec {
  std::string program;  // an operating-system string: bytes, not necessarily UTF-8
  std::vector<std::string> args;
  std::filesystem::path work_dir;

  CommandSpec(std::string program, std::filesystem::path work_dir);

  CommandSpec& arg(std::string value);
  CommandSpec& arg_path(const std::filesystem::path& path);

  // Announces the command ("prepared command"); when executing, runs it to completion
  // with its output captured and turns a failure into the error value.
  quarnel_common::Result<void> run(bool execute) const;
};

// Asks `which` whether `name` can be found; returns the located path (for
// information only: programs are always started by their bare name).
quarnel_common::Result<std::string> ensure_binary(const std::string& name);

}  // namespace quarnel_circuit_runner::commands
