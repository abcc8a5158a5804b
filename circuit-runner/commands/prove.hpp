#pragma once

#include <filesystem>
#include <optional>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// The proving key to use: `zkey` when given (it must exist), else the artifacts'
// proving/main_final.zkey.
quarnel_common::Result<std::filesystem::path> resolve_proving_key(const quarnel_shared::ArtifactsLayout& layout,
                                                                  const std::optional<std::filesystem::path>& zkey);

// What a proof run writes in its output directory.
struct ProofFiles {
  std::filesystem::path proof;          // proof.json
  std::filesystem::path public_inputs;  // public.json
};

// Proves the witness with rapidsnark into `output_dir`. A relative `zkey`, `witness` or
// `output_dir` is taken against the current directory and made absolute before
// anything else, for the checks, the messages and the prover alike; the files
// returned are absolute. The earlier proof and public inputs go before the prover
// runs, and a prover that fails or leaves either of them missing or empty leaves
// neither.
quarnel_common::Result<ProofFiles> prove(
    const quarnel_shared::CircuitWorkspace& workspace, const quarnel_shared::ArtifactsLayout& layout,
    const std::optional<std::filesystem::path>& zkey, const std::filesystem::path& witness,
    const std::filesystem::path& output_dir, bool execute);

}  // namespace quarnel_circuit_runner::commands
