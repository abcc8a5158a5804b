#include "circuit-runner/commands/program_step.hpp"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_io.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
using quarnel_common::display_path;
using quarnel_common::Result;

namespace {

std::optional<std::pair<dev_t, ino_t>> file_identity(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return std::pair{status.st_dev, status.st_ino};
}

// Where `path` will lead once the directories missing on its way are made: the part
// that exists resolved, the rest taken as written, as new directories hold no links.
fs::path where_it_will_lead(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved;
}

Result<void> check_outputs(std::string_view maker, std::span<const StepOutput> outputs) {
  for (const StepOutput& output : outputs) {
    if (!quarnel_common::holds_content(output.staged)) {
      return quarnel_common::fail(std::string(maker) + " did not write " + display_path(output.place));
    }
    if (output.check_whole != nullptr) {
      QUARNEL_TRY(quarnel_common::with_context(
          output.check_whole(output.staged),
          "the file that " + std::string(maker) + " wrote for " + display_path(output.place) + " cannot be used"));
    }
  }
  return {};
}

}  // namespace

StepOutput stage_output(quarnel_common::TemporaryFiles& temporaries, const fs::path& place, WholeCheck check_whole) {
  return StepOutput{.place = place, .staged = temporaries.beside(place), .check_whole = check_whole};
}

Result<void> run_step(const runner::CommandSpec& command, std::string_view maker, std::span<const StepOutput> outputs,
                      bool execute) {
  if (execute) {
    for (const StepOutput& output : outputs) quarnel_common::remove_stale_temporaries(output.place);
  }
  Result<void> outcome = command.run(execute);
  if (execute && outcome) outcome = check_outputs(maker, outputs);
  if (execute && !outcome) {
    for (const StepOutput& output : outputs) (void)quarnel_common::remove_file_if_present(output.staged);
  }
  return outcome;
}

std::vector<quarnel_common::Placement> placements_of(std::span<const StepOutput> outputs) {
  std::vector<quarnel_common::Placement> placements;
  for (const StepOutput& output : outputs) placements.push_back({.built = output.staged, .place = output.place});
  return placements;
}

Result<void> publish_outputs(std::span<const StepOutput> outputs) {
  return quarnel_common::publish({.placements = placements_of(outputs)});
}

Result<void> check_output_places(std::span<const fs::path> outputs, std::span<const fs::path> inputs) {
  for (const fs::path& output : outputs) {
    QUARNEL_TRY(quarnel_common::check_replaceable(output));
    const auto output_identity = file_identity(where_it_will_lead(output));
    if (!output_identity) continue;
    for (const fs::path& input : inputs) {
      if (file_identity(input) == output_identity) {
        return quarnel_common::fail("output " + display_path(output) + " is the same file as the input " +
                                    display_path(input) + "; choose another path for the output");
      }
    }
  }
  return {};
}

void discard_outputs(std::span<const fs::path> outputs) {
  for (const fs::path& output : outputs) (void)quarnel_common::remove_file_if_present(output);
}

}  // namespace quarnel_circuit_runner::commands
