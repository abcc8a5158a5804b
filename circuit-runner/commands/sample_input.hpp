#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// Writes input.json and metadata.json in the workspace's inputs; returns both paths.
quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> generate_sample_input_rust(
    const quarnel_shared::CircuitWorkspace& workspace, bool execute);

// As above, with input.json written by the circuit tooling's own generator.
quarnel_common::Result<std::pair<std::filesystem::path, std::filesystem::path>> generate_sample_input_python(
    const quarnel_shared::CircuitWorkspace& workspace, bool execute);

}  // namespace quarnel_circuit_runner::commands
