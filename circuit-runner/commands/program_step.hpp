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
  // What makes the file whole beyond holding bytes, for a program that can exit 0 over
  // a file it cut short; nothing when holding bytes is all a later step can check.
  quarnel_common::Result<void> (*check_whole)(const std::filesystem::path&) = nullptr;
};

// Runs `command` as the one maker of `outputs`, so that afterwards each of them is
// this run's work or is not there at all; a later step or run can then trust a file by
// its presence. When executing: an output that is one of `inputs`, the files the
// program reads, is refused (refuse_outputs_among_inputs); whatever stands at an
// output path goes (a link is removed, never followed); the program runs; when it
// fails, is cut off by a signal, or exits 0 without leaving every output a non-empty
// file that passes its `check_whole`, all its outputs go again and the run fails, for
// a missing output with "<maker> did not write <path>". In dry run the command is only
// announced.
quarnel_common::Result<void> run_step(const runner::CommandSpec& command, std::string_view maker,
                                      std::span<const StepOutput> outputs, bool execute,
                                      std::span<const std::filesystem::path> inputs = {});

// Fails when one of `outputs` is the same file as one of `inputs`: the same device and
// inode, links followed, so that neither a link nor another spelling of the path hides
// the match. Removing such an output before the step would destroy its input. Paths
// that do not exist match nothing.
quarnel_common::Result<void> refuse_outputs_among_inputs(std::span<const StepOutput> outputs,
                                                         std::span<const std::filesystem::path> inputs);

// Removes every output that is not one of `inputs`, a link itself rather than what it
// points to, ignoring failures: for a step that failed, whose own error is the one to
// report.
void discard_outputs(std::span<const StepOutput> outputs, std::span<const std::filesystem::path> inputs = {});

}  // namespace quarnel_circuit_runner::commands
