#include "circuit-runner/commands/sample_input.hpp"

#include "circuit-runner/commands/program_step.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "common/log.hpp"
#include "common/paths.hpp"
#include "common/staged_files.hpp"
#include "common/text_forms.hpp"
#include "shared/json_file.hpp"
#include "shared/proof_artifacts.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
namespace log = quarnel_common::log;
using quarnel_common::Result;
using quarnel_shared::CircuitWorkspace;
using runner::CommandSpec;
using runner::ensure_binary;

namespace {

Result<quarnel_shared::ProofArtifacts> sample_artifacts() {
  quarnel_shared::JwtComponents components;
  components.sub_id = std::string(sample_subject_id);
  return components.generate_proof_artifacts();
}

SampleInputFiles sample_input_files(const CircuitWorkspace& workspace) {
  return {.input = workspace.inputs / "input.json", .metadata = workspace.inputs / "metadata.json"};
}

// Neither file is written unless both places can take their file.
Result<void> check_places(const SampleInputFiles& files) {
  for (const fs::path* file : {&files.input, &files.metadata}) {
    QUARNEL_TRY(quarnel_common::with_context(quarnel_common::replaceable(*file),
                                             "failed to write file: " + quarnel_common::display_path(*file)));
  }
  return {};
}

}  // namespace

Result<SampleInputFiles> generate_sample_input_rust(const CircuitWorkspace& workspace, bool execute) {
  QUARNEL_TRY(check_places(sample_input_files(workspace)));
  if (execute) QUARNEL_TRY(workspace.ensure());
  // Computed in dry run too, so that a dry run fails where a real one would.
  const quarnel_shared::ProofArtifacts artifacts = QUARNEL_TRY(sample_artifacts());
  const SampleInputFiles files = sample_input_files(workspace);

  if (!execute) {
    log::info("dry run - no files generated",
              {log::path("input_path", files.input), log::path("metadata_path", files.metadata)});
    return files;
  }
  QUARNEL_TRY(quarnel_shared::write_json_file(files.input, artifacts.input));
  QUARNEL_TRY(quarnel_shared::write_json_file(files.metadata, artifacts.metadata));
  log::info("", {log::path("input_path", files.input), log::path("metadata_path", files.metadata)});
  return files;
}

Result<SampleInputFiles> generate_sample_input_python(const CircuitWorkspace& workspace, bool execute) {
  QUARNEL_TRY(ensure_binary("uv"));
  const SampleInputFiles files = sample_input_files(workspace);
  QUARNEL_TRY(check_places(files));
  if (execute) QUARNEL_TRY(workspace.ensure());
  const fs::path work_dir = quarnel_common::current_directory().value_or(".");

  if (!execute) {
    log::info("dry run - command not executed",
              {log::path("python_input", files.input), log::path("python_metadata", files.metadata)});
    return files;
  }
  for (const fs::path* file : {&files.input, &files.metadata}) {
    QUARNEL_TRY(quarnel_common::ensure_directory(file->parent_path()));
  }
  quarnel_common::TemporaryFiles temporaries;
  const StepOutput generated[] = {stage_output(temporaries, files.input)};
  CommandSpec generator("uv", work_dir);
  generator.arg("run").arg("gen-input").arg("--input").arg_path(generated[0].staged);
  QUARNEL_TRY(run_step(generator, "uv run gen-input", generated, true));
  QUARNEL_TRY(publish_outputs(generated));

  // input.json is the generator's; only the metadata comes from here.
  const quarnel_shared::ProofArtifacts artifacts = QUARNEL_TRY(sample_artifacts());
  QUARNEL_TRY(quarnel_shared::write_json_file(files.metadata, artifacts.metadata));
  log::info("", {log::path("python_input", files.input), log::path("python_metadata", files.metadata)});
  return files;
}

}  // namespace quarnel_circuit_runner::commands
