#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "circuit-runner/backends.hpp"
#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// The verification key to use: the given path, which must exist, or else
// verifying/verification_key.json of the artifacts tree.
quarnel_common::Result<std::filesystem::path> resolve_verification_key(
    const quarnel_shared::ArtifactsLayout& layout, const std::optional<std::filesystem::path>& verification_key);

// Verifies the proof with rapidsnark-verify or inside the process. An invalid proof
// is an error either way; a valid one is logged only by the in-process backend.
quarnel_common::Result<void> verify(const quarnel_shared::ArtifactsLayout& layout,
                                    const std::optional<std::filesystem::path>& verification_key,
                                    const std::filesystem::path& public_inputs, const std::filesystem::path& proof,
                                    VerifyBackend backend, bool execute);

}  // namespace quarnel_circuit_runner::commands
