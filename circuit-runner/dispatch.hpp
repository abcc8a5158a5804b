#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "circuit-runner/backends.hpp"
#include "circuit-runner/cli.hpp"
#include "common/error.hpp"
#include "shared/layouts.hpp"

// From the parsed command line to one operation call and its result event.
namespace quarnel_circuit_runner {

// What each operation is called with, its default paths filled in. A path given on
// the command line is passed as typed; only the workspace, the templates directory,
// the artifacts root and `--ptau` are made absolute.
struct SampleInputCall {
  InputBackend backend;
};
struct CheckCall {};
struct CompileCall {
  quarnel_shared::ArtifactsLayout layout;
  std::filesystem::path output;
};
struct ProveCall {
  quarnel_shared::ArtifactsLayout layout;
  std::optional<std::filesystem::path> zkey;
  std::filesystem::path witness;
  std::filesystem::path output;
};
struct VerifyCall {
  quarnel_shared::ArtifactsLayout layout;
  std::optional<std::filesystem::path> verification_key;
  std::filesystem::path public_inputs;
  std::filesystem::path proof;
  VerifyBackend backend;
};
struct SetupCall {
  quarnel_shared::ArtifactsLayout layout;
  std::optional<std::filesystem::path> ptau;
  std::optional<std::string> contributor;
  bool force;
};
struct WitnessCall {
  quarnel_shared::ArtifactsLayout layout;
  std::filesystem::path input;
  std::filesystem::path output;
  commands::WitnessBackend backend;
};
struct GenerateKeyCall {
  quarnel_shared::ArtifactsLayout layout;
  std::optional<std::filesystem::path> ptau;
  std::optional<std::string> contributor;
};
struct PackageCircuitCall {
  quarnel_shared::ArtifactsLayout layout;
  std::filesystem::path version_file;
  std::filesystem::path output;
  std::optional<std::string> source_commit;
  bool allow_dirty;
};

using OperationCall = std::variant<SampleInputCall, CheckCall, CompileCall, ProveCall, VerifyCall, SetupCall,
                                   WitnessCall, GenerateKeyCall, PackageCircuitCall>;

struct RunPlan {
  quarnel_shared::CircuitWorkspace workspace;
  bool execute;
  OperationCall call;
};

// Resolves the workspace, `execute` and the subcommand's paths, the artifacts root among them.
// Reads the current directory; touches no file.
RunPlan plan_run(const Cli& cli);

// Calls the planned operation and, when it succeeds, writes its result event. An
// operation's error comes back unchanged.
quarnel_common::Result<void> run_operation(RunPlan plan);

}  // namespace quarnel_circuit_runner
