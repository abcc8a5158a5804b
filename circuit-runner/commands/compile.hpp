#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// Compiles main.circom into `output` with circom, then builds the native witness
// generator with make; returns `output` as given.
quarnel_common::Result<std::filesystem::path> compile_main(const quarnel_shared::CircuitWorkspace& workspace,
                                                           std::filesystem::path output, bool execute);

}  // namespace quarnel_circuit_runner::commands
