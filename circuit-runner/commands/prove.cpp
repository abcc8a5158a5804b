#include "circuit-runner/commands/prove.hpp"

#include <span>
#include <utility>

#include "circuit-runner/commands/program_step.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::make_absolute;
using quarnel_common::path_exists;
using quarnel_common::Result;
using runner::CommandSpec;
using runner::ensure_binary;

Result<fs::path> resolve_proving_key(const quarnel_shared::ArtifactsLayout& layout,
                                     const std::optional<fs::path>& zkey) {
  if (zkey) {
    QUARNEL_TRY(quarnel_common::require_file(*zkey));
    return *zkey;
  }
  fs::path candidate = layout.proving / "main_final.zkey";
  if (!path_exists(candidate)) {
    return fail("missing proving key main_final.zkey; supply --zkey or place it at " + display_path(candidate));
  }
  return candidate;
}

namespace {

// Everything but the removal of a failed run's results, which the caller does for
// whatever failure.
Result<void> make_proof(const quarnel_shared::CircuitWorkspace& workspace,
                        const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& zkey,
                        const fs::path& witness, const ProofFiles& written, bool execute) {
  QUARNEL_TRY(ensure_binary("rapidsnark"));
  if (execute) QUARNEL_TRY(workspace.ensure());
  const fs::path proving_key = QUARNEL_TRY(resolve_proving_key(layout, zkey));
  QUARNEL_TRY(quarnel_common::require_file(witness));

  if (execute) {
    QUARNEL_TRY(quarnel_common::create_output_directory(written.proof.parent_path()));
    // The earlier results go first: whatever ends this run, none may stay for `verify`
    // to pass as the proof of this witness.
    QUARNEL_TRY(quarnel_common::remove_stale_file(written.proof, "failed to remove stale proof: "));
    QUARNEL_TRY(quarnel_common::remove_stale_file(written.public_inputs, "failed to remove stale public inputs: "));
  }

  quarnel_common::TemporaryFiles temporaries;
  const StepOutput outputs[] = {stage_output(temporaries, written.proof),
                                stage_output(temporaries, written.public_inputs)};
  CommandSpec command("rapidsnark", workspace.root);
  command.arg_path(proving_key).arg_path(witness).arg_path(outputs[0].staged).arg_path(outputs[1].staged);
  QUARNEL_TRY(run_step(command, "rapidsnark", outputs, execute));
  if (execute) QUARNEL_TRY(publish_outputs(outputs));
  return {};
}

}  // namespace

Result<ProofFiles> prove(const quarnel_shared::CircuitWorkspace& workspace,
                         const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& given_zkey,
                         const fs::path& given_witness, const fs::path& given_output_dir, bool execute) {
  // The prover runs in the workspace root; absolute paths mean the same files to it
  // as to the checks here.
  const std::optional<fs::path> zkey = given_zkey.transform(make_absolute);
  const fs::path witness = make_absolute(given_witness);
  const fs::path output_dir = make_absolute(given_output_dir);

  const ProofFiles written{.proof = output_dir / "proof.json", .public_inputs = output_dir / "public.json"};
  const fs::path outputs[] = {written.proof, written.public_inputs};
  const fs::path inputs[] = {zkey.value_or(layout.proving / "main_final.zkey"), witness};
  QUARNEL_TRY(check_output_places(outputs, inputs));

  if (Result<void> made = make_proof(workspace, layout, zkey, witness, written, execute); !made) {
    if (execute) discard_outputs(outputs);
    return std::unexpected(std::move(made).error());
  }
  return written;
}

}  // namespace quarnel_circuit_runner::commands
