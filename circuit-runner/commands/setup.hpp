#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "circuit-runner/commands/ceremony_files.hpp"
#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// The full key setup: artifacts tree, powers-of-tau file (downloaded when missing),
// compile, key ceremony; finished keys are left alone unless `force`.
quarnel_common::Result<SetupKeys> setup(const quarnel_shared::CircuitWorkspace& workspace,
                                        const quarnel_shared::ArtifactsLayout& layout,
                                        const std::optional<std::filesystem::path>& ptau,
                                        const std::optional<std::string>& contributor, bool force, bool execute);

// Regenerates the keys from an already compiled circuit; never downloads.
quarnel_common::Result<SetupKeys> generate_keys(const quarnel_shared::ArtifactsLayout& layout,
                                                const std::optional<std::filesystem::path>& ptau,
                                                const std::optional<std::string>& contributor, bool execute);

// The powers-of-tau file to use: `ptau` when given, else ppot_0080_21.ptau in
// `setup_dir`, downloaded first when it is missing, `allow_download` holds and
// `execute` is true.
quarnel_common::Result<std::filesystem::path> resolve_ptau_path(const std::filesystem::path& setup_dir,
                                                                const std::optional<std::filesystem::path>& ptau,
                                                                bool execute, bool allow_download);

// Fetches `url` into `destination` with curl.
quarnel_common::Result<void> download_from_url(std::string_view url, const std::filesystem::path& destination,
                                               bool execute);

}  // namespace quarnel_circuit_runner::commands
