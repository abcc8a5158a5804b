#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "circuit-runner/backends.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// Verifies the proof with rapidsnark-verify or inside the process.
quarnel_common::Result<void> verify(const quarnel_shared::ArtifactsLayout& layout,
                                    const std::optional<std::filesystem::path>& verification_key,
                                    const std::filesystem::path& public_inputs, const std::filesystem::path& proof,
                                    VerifyBackend backend, bool execute);

}  // namespace quarnel_circuit_runner::commands
