#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "circuit-runner/runner/command_spec.hpp"
#include "common/error.hpp"

namespace quarnel_circuit_runner::commands {

// A file that an external program is to write.
struct StepOutput {
  std::filesystem::path path;
  // Put before the path when what an earlier run left there cannot be removed.
  std::string stale_removal_message = "failed to remove stale output: ";
};

// Runs `command` as the one maker of `outputs`, so that afterwards each of them is
// this run's work or is not there at all; a later step or run can then trust a file by
// its presence. When executing: whatever stands at an output path goes first (a link
// is removed, never followed); the program runs; when it fails, is cut off by a
// signal, or exits 0 without leaving every output a non-empty file, all its outputs
// go again and the run fails, for a missing output with "<maker> did not write
// <path>". In dry run the command is only announced.
quarnel_common::Result<void> run_step(const runner::CommandSpec& command, std::string_view maker,
                                      std::span<const StepOutput> outputs, bool execute);

}  // namespace quarnel_circuit_runner::commands
