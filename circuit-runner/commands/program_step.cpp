#include "circuit-runner/commands/program_step.hpp"

#include "common/file_io.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
using quarnel_common::Result;

namespace {

// Best effort: the run is failing already, and its own error is the one to report.
void remove_outputs(std::span<const StepOutput> outputs) {
  for (const StepOutput& output : outputs) (void)quarnel_common::remove_file_if_present(output.path);
}

Result<void> check_outputs(std::string_view maker, std::span<const StepOutput> outputs) {
  for (const StepOutput& output : outputs) {
    if (!quarnel_common::holds_content(output.path)) {
      return quarnel_common::fail(std::string(maker) + " did not write " + quarnel_common::display_path(output.path));
    }
  }
  return {};
}

}  // namespace

Result<void> run_step(const runner::CommandSpec& command, std::string_view maker, std::span<const StepOutput> outputs,
                      bool execute) {
  if (execute) {
    for (const StepOutput& output : outputs) {
      QUARNEL_TRY(quarnel_common::remove_stale_file(output.path, output.stale_removal_message));
    }
  }
  Result<void> outcome = command.run(execute);
  if (execute && outcome) outcome = check_outputs(maker, outputs);
  if (execute && !outcome) remove_outputs(outputs);
  return outcome;
}

}  // namespace quarnel_circuit_runner::commands
