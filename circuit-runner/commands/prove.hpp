#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// The proving key to use: `zkey` when given (it must exist), else the artifacts'
// proving/main_final.zkey.
quarnel_common::Result<std::filesystem::path> resolve_proving_key(const quarnel_shared::ArtifactsLayout& layout,
                                                                  const std::optional<std::filesystem::path>& zkey);

// Proves the witness with rapidsnark; returns (proof.json, public.json) in `output_dir`.
quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> prove(
    const quarnel_shared::CircuitWorkspace& workspace, const quarnel_shared::ArtifactsLayout& layout,
    const std::optional<std::filesystem::path>& zkey, const std::filesystem::path& witness,
    const std::filesystem::path& output_dir, bool execute);

}  // namespace quarnel_circuit_runner::commands
