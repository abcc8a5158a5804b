#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// The full key setup; returns (proving key, verification key).
quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> setup(
    const quarnel_shared::CircuitWorkspace& workspace, const quarnel_shared::ArtifactsLayout& layout,
    const std::optional<std::filesystem::path>& ptau, const std::optional<std::string>& contributor, bool force,
    bool execute);

// Regenerates the keys from an already compiled circuit; never downloads.
quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> generate_keys(
    const quarnel_shared::ArtifactsLayout& layout, const std::optional<std::filesystem::path>& ptau,
    const std::optional<std::string>& contributor, bool execute);

}  // namespace quarnel_circuit_runner::commands
