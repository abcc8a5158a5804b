#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "circuit-runner/backends.hpp"
#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// Runs the chosen witness generator on `input` into `output`, both relative ones taken
// against the current directory and made absolute before anything else, for the
// checks, the messages and the generator alike; returns the absolute `output`. The
// earlier witness goes before the generator runs, and a generator that fails or
// leaves no non-empty witness leaves none.
quarnel_common::Result<std::filesystem::path> generate_witness(const quarnel_shared::CircuitWorkspace& workspace,
                                                               const quarnel_shared::ArtifactsLayout& layout,
                                                               const std::filesystem::path& input,
                                                               const std::filesystem::path& output,
                                                               WitnessBackend backend, bool execute);

}  // namespace quarnel_circuit_runner::commands
