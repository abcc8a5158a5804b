#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// Looks up the external toolchain and the main template; `execute` changes nothing.
quarnel_common::Result<void> check_environment(const quarnel_shared::CircuitWorkspace& workspace, bool execute);

}  // namespace quarnel_circuit_runner::commands
