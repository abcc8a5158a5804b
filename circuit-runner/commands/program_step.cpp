#include "circuit-runner/commands/program_step.hpp"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "common/file_io.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
using quarnel_common::Result;

namespace {

std::optional<std::pair<dev_t, ino_t>> file_identity(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return std::pair{status.st_dev, status.st_ino};
}

// The input that is the same file as `output`, if one is.
std::optional<fs::path> input_at(const fs::path& output, std::span<const fs::path> inputs) {
  const auto output_identity = file_identity(output);
  if (!output_identity) return std::nullopt;
  for (const fs::path& input : inputs) {
    if (file_identity(input) == output_identity) return input;
  }
  return std::nullopt;
}

Result<void> check_outputs(std::string_view maker, std::span<const StepOutput> outputs) {
  for (const StepOutput& output : outputs) {
    if (!quarnel_common::holds_content(output.path)) {
      return quarnel_common::fail(std::string(maker) + " did not write " + quarnel_common::display_path(output.path));
    }
    if (output.check_whole != nullptr) QUARNEL_TRY(output.check_whole(output.path));
  }
  return {};
}

}  // namespace

Result<void> run_step(const runner::CommandSpec& command, std::string_view maker, std::span<const StepOutput> outputs,
                      bool execute, std::span<const fs::path> inputs) {
  if (execute) {
    QUARNEL_TRY(refuse_outputs_among_inputs(outputs, inputs));
    for (const StepOutput& output : outputs) {
      QUARNEL_TRY(quarnel_common::remove_stale_file(output.path, output.stale_removal_message));
    }
  }
  Result<void> outcome = command.run(execute);
  if (execute && outcome) outcome = check_outputs(maker, outputs);
  if (execute && !outcome) discard_outputs(outputs);
  return outcome;
}

Result<void> refuse_outputs_among_inputs(std::span<const StepOutput> outputs, std::span<const fs::path> inputs) {
  for (const StepOutput& output : outputs) {
    if (const std::optional<fs::path> input = input_at(output.path, inputs)) {
      return quarnel_common::fail("output " + quarnel_common::display_path(output.path) +
                                  " is the same file as the input " + quarnel_common::display_path(*input) +
                                  "; choose another path for the output");
    }
  }
  return {};
}

void discard_outputs(std::span<const StepOutput> outputs, std::span<const fs::path> inputs) {
  for (const StepOutput& output : outputs) {
    if (!input_at(output.path, inputs)) (void)quarnel_common::remove_file_if_present(output.path);
  }
}

}  // namespace quarnel_circuit_runner::commands
