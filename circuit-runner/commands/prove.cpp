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

Result<void> make_proof(const quarnel_shared::CircuitWorkspace& workspace,
                        const quarnel_shared::ArtifactsLayout& layout, const std::optional<fs::path>& zkey,
                        const fs::path& witness, const fs::path& output_dir, std::span<const StepOutput> outputs,
                        std::span<const fs::path> inputs, bool execute) {
  QUARNEL_TRY(ensure_binary("rapidsnark"));
  if (execute) QUARNEL_TRY(workspace.ensure());
  const fs::path proving_key = QUARNEL_TRY(resolve_proving_key(layout, zkey));
  QUARNEL_TRY(quarnel_common::require_file(witness));

  if (execute) QUARNEL_TRY(quarnel_common::create_output_directory(output_dir));

  CommandSpec command("rapidsnark", workspace.root);
  command.arg_path(proving_key).arg_path(witness).arg_path(outputs[0].path).arg_path(outputs[1].path);
  return run_step(command, "rapidsnark", outputs, execute, inputs);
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

  ProofFiles written{.proof = output_dir / "proof.json", .public_inputs = output_dir / "public.json"};
  const StepOutput outputs[] = {
      {.path = written.proof, .stale_removal_message = "failed to remove stale proof: "},
      {.path = written.public_inputs, .stale_removal_message = "failed to remove stale public inputs: "},
  };
  const fs::path inputs[] = {zkey.value_or(layout.proving / "main_final.zkey"), witness};
  // Before anything, and again in the step once the output directory exists.
  QUARNEL_TRY(refuse_outputs_among_inputs(outputs, inputs));

  // A proof is cheap to make again: whatever ends this run, no earlier one stays for
  // `verify` to pass as the proof of this witness.
  if (Result<void> made = make_proof(workspace, layout, zkey, witness, output_dir, outputs, inputs, execute); !made) {
    if (execute) discard_outputs(outputs, inputs);
    return std::unexpected(std::move(made).error());
  }
  return written;
}

}  // namespace quarnel_circuit_runner::commands
