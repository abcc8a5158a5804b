#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "circuit-runner/runner/command_spec.hpp"
#include "common/error.hpp"
#include "common/staged_files.hpp"

namespace quarnel_circuit_runner::commands {

// What makes a file whole beyond holding bytes, for a program that can exit 0 over a
// file it cut short; nothing when holding bytes is all a later step can check.
using WholeCheck = quarnel_common::Result<void> (*)(const std::filesystem::path&);

// A file that an external program is to write. The program writes it under a temporary
// name beside its place (`staged`, which the command names); it goes to its place only
// once it is whole (publish_outputs), so that what stands at the place is never half
// of it.
struct StepOutput {
  std::filesystem::path place;
  std::filesystem::path staged;
  WholeCheck check_whole = nullptr;
};

// An output for `place`, staged under a name that `temporaries` takes away again
// unless the output is published.
StepOutput stage_output(quarnel_common::TemporaryFiles& temporaries, const std::filesystem::path& place,
                        WholeCheck check_whole = nullptr);

// Runs `command` as the one maker of the staged files of `outputs`. When executing:
// what ended runs left beside each place goes (remove_stale_temporaries); the program
// runs; when it fails, is cut off by a signal, or exits 0 without leaving every staged
// file a non-empty regular file that passes its `check_whole`, the staged files go and
// the run fails: for a missing or empty output with "<maker> did not write <place>",
// for one that fails its check with "the file that <maker> wrote for <place> cannot be
// used" and the check's error as cause. The places themselves are not touched. In dry
// run the command is only announced.
quarnel_common::Result<void> run_step(const runner::CommandSpec& command, std::string_view maker,
                                      std::span<const StepOutput> outputs, bool execute);

// Each staged file and its place, in the order of `outputs`.
std::vector<quarnel_common::Placement> placements_of(std::span<const StepOutput> outputs);

// Publishes the staged files of `outputs` alone (quarnel_common::publish).
quarnel_common::Result<void> publish_outputs(std::span<const StepOutput> outputs);

// Whether each of `outputs` can take the step's new file, checked before anything is
// created or removed. It fails when what stands there cannot be replaced
// (quarnel_common::check_replaceable: a directory, a FIFO, a device), and when it is the
// same file as one of `inputs`: the same device and inode, links followed, so that
// neither a link nor another spelling of the path hides the match. An output below
// directories that do not exist yet is taken where it will be once they are made
// (`out/new/../input.json` is `out/input.json`). Removing or replacing such an output
// would destroy the step's input. Inputs that do not exist match nothing.
quarnel_common::Result<void> check_output_places(std::span<const std::filesystem::path> outputs,
                                                 std::span<const std::filesystem::path> inputs);

// Removes every output, a link itself rather than what it points to, ignoring
// failures: for a step that failed, whose own error is the one to report, and whose
// outputs were checked not to be among its inputs.
void discard_outputs(std::span<const std::filesystem::path> outputs);

}  // namespace quarnel_circuit_runner::commands
