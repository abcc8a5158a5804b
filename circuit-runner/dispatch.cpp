#include "circuit-runner/dispatch.hpp"

#include <utility>

#include "circuit-runner/commands/check_environment.hpp"
#include "circuit-runner/commands/compile.hpp"
#include "circuit-runner/commands/prove.hpp"
#include "circuit-runner/commands/sample_input.hpp"
#include "circuit-runner/commands/setup.hpp"
#include "circuit-runner/commands/verify.hpp"
#include "circuit-runner/commands/witness.hpp"
#include "circuit-runner/package/package_circuit.hpp"
#include "circuit-runner/result_events.hpp"
#include "common/ending_signals.hpp"
#include "common/paths.hpp"

namespace quarnel_circuit_runner {

namespace {

namespace fs = std::filesystem;
using quarnel_common::Result;
using quarnel_shared::ArtifactsLayout;
using quarnel_shared::CircuitWorkspace;

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// An unreadable current directory leaves no way to make the path absolute; "./" in
// front at least keeps it from being read as a bare name.
std::optional<fs::path> absolute_ptau(const std::optional<fs::path>& ptau) {
  if (!ptau) return std::nullopt;
  return quarnel_common::make_absolute_or_dot(*ptau);
}

OperationCall plan_call(const CommandKind& command, const CircuitWorkspace& workspace, const fs::path& artifacts_root) {
  auto layout = [&] { return ArtifactsLayout(artifacts_root); };
  return std::visit(
      Overloaded{
          [](const SampleInput& given) -> OperationCall { return SampleInputCall{given.backend}; },
          [](const Check&) -> OperationCall { return CheckCall{}; },
          [&](const Compile& given) -> OperationCall {
            ArtifactsLayout artifacts = layout();
            fs::path output = given.output.value_or(artifacts.circuit_main_dir());
            return CompileCall{std::move(artifacts), std::move(output)};
          },
          [&](const Prove& given) -> OperationCall {
            return ProveCall{layout(), given.zkey, given.witness.value_or(workspace.outputs / "main/witness.wtns"),
                             given.output.value_or(workspace.outputs / "proofs")};
          },
          [&](const Verify& given) -> OperationCall {
            return VerifyCall{layout(), given.verification_key,
                              given.public_inputs.value_or(workspace.outputs / "proofs/public.json"),
                              given.proof.value_or(workspace.outputs / "proofs/proof.json"), given.backend};
          },
          [&](const Setup& given) -> OperationCall {
            return SetupCall{layout(), absolute_ptau(given.ptau), given.contributor, given.force};
          },
          [&](const Witness& given) -> OperationCall {
            return WitnessCall{layout(), given.input.value_or(workspace.inputs / "input.json"),
                               given.output.value_or(workspace.outputs / "main/witness.wtns"), given.backend};
          },
          [&](const GenerateKey& given) -> OperationCall {
            return GenerateKeyCall{layout(), absolute_ptau(given.ptau), given.contributor};
          },
          [&](const PackageCircuit& given) -> OperationCall {
            return PackageCircuitCall{layout(), given.version_file, given.output, given.source_commit,
                                      given.allow_dirty};
          },
      },
      command);
}

// Writes the event of a successful result; passes an error on untouched. A run that
// an ending signal reached meanwhile logs no result: it ends by the signal.
template <class Value, class MakeEvent>
Result<void> log_success(Result<Value> result, MakeEvent make_event) {
  const auto value = QUARNEL_TRY(std::move(result));
  QUARNEL_TRY(quarnel_common::ending_signals::interruption_point());
  write_info(make_event(value));
  return {};
}

}  // namespace

RunPlan plan_run(const Cli& cli) {
  CircuitWorkspace workspace = CircuitWorkspace::with_templates(cli.workspace, cli.templates);
  OperationCall call = plan_call(cli.command, workspace, cli.artifacts);
  return RunPlan{std::move(workspace), !cli.dry_run, std::move(call)};
}

Result<void> run_operation(RunPlan plan) {
  const CircuitWorkspace& workspace = plan.workspace;
  const bool execute = plan.execute;
  return std::visit(
      Overloaded{
          [&](SampleInputCall& call) {
            auto generated = call.backend == InputBackend::Rust
                                 ? commands::generate_sample_input_rust(workspace, execute)
                                 : commands::generate_sample_input_python(workspace, execute);
            return log_success(std::move(generated), [&](const commands::SampleInputFiles& files) {
              return sample_input_event(files.input, files.metadata, call.backend);
            });
          },
          [&](CheckCall&) { return commands::check_environment(workspace, execute); },
          [&](CompileCall& call) {
            return log_success(commands::compile(workspace, call.layout, call.output, execute), compile_event);
          },
          [&](ProveCall& call) {
            return log_success(
                commands::prove(workspace, call.layout, call.zkey, call.witness, call.output, execute),
                [](const commands::ProofFiles& files) { return prove_event(files.proof, files.public_inputs); });
          },
          [&](VerifyCall& call) {
            return commands::verify(call.layout, call.verification_key, call.public_inputs, call.proof, call.backend,
                                    execute);
          },
          [&](SetupCall& call) {
            return log_success(
                commands::setup(workspace, call.layout, call.ptau, call.contributor, call.force, execute),
                [](const commands::SetupKeys& keys) { return setup_event(keys.proving_key, keys.verification_key); });
          },
          [&](WitnessCall& call) {
            return log_success(
                commands::generate_witness(workspace, call.layout, call.input, call.output, call.backend, execute),
                witness_event);
          },
          [&](GenerateKeyCall& call) {
            return log_success(commands::generate_keys(call.layout, call.ptau, call.contributor, execute),
                               [](const commands::SetupKeys& keys) {
                                 return generate_key_event(keys.proving_key, keys.verification_key);
                               });
          },
          [&](PackageCircuitCall& call) {
            return log_success(package::package_circuit(workspace, call.layout, call.version_file, call.output,
                                                        std::move(call.source_commit), call.allow_dirty, execute),
                               package_event);
          },
      },
      plan.call);
}

}  // namespace quarnel_circuit_runner
