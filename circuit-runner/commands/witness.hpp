#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "circuit-runner/backends.hpp"
#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// Runs the chosen witness generator on `input`; returns `output` as given.
quarnel_common::Result<std::filesystem::path> generate_witness(const quarnel_shared::CircuitWorkspace& workspace,
                                                               const quarnel_shared::ArtifactsLayout& layout,
                                                               const std::filesystem::path& input,
                                                               const std::filesystem::path& output,
                                                               WitnessBackend backend, bool execute);

}  // namespace quarnel_circuit_runner::commands
