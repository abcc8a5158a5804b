#include "circuit-runner/commands/witness.hpp"

#include <span>
#include <utility>
#include <vector>

#include "circuit-runner/commands/program_step.hpp"
#include "circuit-runner/runner/command_spec.hpp"
#include "common/paths.hpp"
#include "common/text_forms.hpp"

namespace quarnel_circuit_runner::commands {

namespace fs = std::filesystem;
using quarnel_common::display_path;
using quarnel_common::fail;
using quarnel_common::path_exists;
using quarnel_common::require_file;
using quarnel_common::Result;
using runner::CommandSpec;
using runner::ensure_binary;

namespace {

// The WebAssembly generator: `node generate_witness.js main_c.wasm <input> <output>`.
Result<CommandSpec> node_witness_command(const quarnel_shared::CircuitWorkspace& workspace, const fs::path& compiled,
                                         const fs::path& input, const fs::path& output) {
  QUARNEL_TRY(ensure_binary("node"));

  const fs::path js_dir = compiled / "main_c_js";
  const fs::path wasm = js_dir / "main_c.wasm";
  const fs::path script = js_dir / "generate_witness.js";
  // The directories first, so a circuit that was never compiled is named as such.
  for (const fs::path* required : {&compiled, &js_dir, &wasm, &script}) QUARNEL_TRY(require_file(*required));

  CommandSpec command("node", workspace.root);
  command.arg_path(script).arg_path(wasm).arg_path(input).arg_path(output);
  return command;
}

// The native generator that `make` built, started by its path: `main_c <input> <output>`.
Result<CommandSpec> cpp_witness_command(const quarnel_shared::CircuitWorkspace& workspace, const fs::path& compiled,
                                        const fs::path& input, const fs::path& output, bool execute) {
  const fs::path sources = compiled / "main_c_cpp";
  const fs::path generator = sources / "main_c";
  if (execute && !path_exists(generator)) {
    if (!path_exists(sources / "Makefile")) {
      return fail("cpp witness binary not found at " + display_path(generator) +
                  " and no sources exist. Run `quarnel-circuit-runner compile` to build circuits first.");
    }
    return fail("cpp witness binary not found at " + display_path(generator) + ", but sources exist. Run `make` in " +
                display_path(sources) + " or `quarnel-circuit-runner compile` first.");
  }

  CommandSpec command(generator.native(), workspace.root);
  command.arg_path(input).arg_path(output);
  return command;
}

// What the generator reads: the input, and the generator's own files.
std::vector<fs::path> witness_inputs(const fs::path& compiled, const fs::path& input, WitnessBackend backend) {
  if (backend == WitnessBackend::Node) {
    const fs::path js_dir = compiled / "main_c_js";
    return {input, js_dir / "main_c.wasm", js_dir / "generate_witness.js", js_dir / "witness_calculator.js"};
  }
  const fs::path sources = compiled / "main_c_cpp";
  return {input, sources / "main_c", sources / "main_c.dat"};
}

// Everything but the removal of a failed run's witness, which the caller does for
// whatever failure.
Result<void> make_witness(const quarnel_shared::CircuitWorkspace& workspace, const fs::path& compiled,
                          const fs::path& input, const fs::path& output, WitnessBackend backend, bool execute) {
  QUARNEL_TRY(require_file(input));
  if (execute) QUARNEL_TRY(workspace.ensure());

  quarnel_common::TemporaryFiles temporaries;
  const StepOutput witness[] = {stage_output(temporaries, output)};
  const CommandSpec command =
      QUARNEL_TRY(backend == WitnessBackend::Node ? node_witness_command(workspace, compiled, input, witness[0].staged)
                                                  : cpp_witness_command(workspace, compiled, input,
                                                                        witness[0].staged, execute));
  const std::string maker = backend == WitnessBackend::Node ? "node" : display_path(command.program);

  if (execute) {
    // The generators do not create the witness file's directory themselves.
    if (const fs::path output_dir = output.parent_path(); !output_dir.empty()) {
      QUARNEL_TRY(quarnel_common::ensure_directory(output_dir));
    }
    // The earlier witness goes before the generator runs: whatever ends this run, a
    // SIGKILL included, it must not stay to be taken for this run's by the proof that
    // follows.
    QUARNEL_TRY(quarnel_common::remove_stale_file(output, "failed to remove stale witness: "));
  }
  QUARNEL_TRY(run_step(command, maker, witness, execute));
  if (execute) QUARNEL_TRY(publish_outputs(witness));
  return {};
}

}  // namespace

Result<fs::path> generate_witness(const quarnel_shared::CircuitWorkspace& workspace,
                                  const quarnel_shared::ArtifactsLayout& layout, const fs::path& given_input,
                                  const fs::path& given_output, WitnessBackend backend, bool execute) {
  // The generator runs in the workspace root; absolute paths mean the same files to it
  // as to the checks here.
  const fs::path input = quarnel_common::make_absolute(given_input);
  const fs::path output = quarnel_common::make_absolute(given_output);
  const fs::path compiled = layout.circuit_main_dir();
  const fs::path outputs[] = {output};
  QUARNEL_TRY(check_output_places(outputs, witness_inputs(compiled, input, backend)));

  if (Result<void> made = make_witness(workspace, compiled, input, output, backend, execute); !made) {
    if (execute) discard_outputs(outputs);
    return std::unexpected(std::move(made).error());
  }
  return output;
}

}  // namespace quarnel_circuit_runner::commands
