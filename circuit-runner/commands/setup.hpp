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
// compile, key ceremony; finished keys are left alone unless `force`, and then no
// powers-of-tau file is needed. Everything that can be known to fail (the programs,
// main.circom, the powers-of-tau file, the ceremony's settings) is checked before
// anything is removed or started.
quarnel_common::Result<SetupKeys> setup(const quarnel_shared::CircuitWorkspace& workspace,
                                        const quarnel_shared::ArtifactsLayout& layout,
                                        const std::optional<std::filesystem::path>& ptau,
                                        const std::optional<std::string>& contributor, bool force, bool execute);

// Regenerates the keys from an already compiled circuit; never downloads.
quarnel_common::Result<SetupKeys> generate_keys(const quarnel_shared::ArtifactsLayout& layout,
                                                const std::optional<std::filesystem::path>& ptau,
                                                const std::optional<std::string>& contributor, bool execute);

// Where a run takes its powers-of-tau file from, and whether it downloads it first.
struct PtauSource {
  std::filesystem::path file;
  bool download = false;
};

// The powers-of-tau file to use: `ptau` when given (it must exist), else
// ppot_0080_21.ptau in `setup_dir`. A missing default is to be downloaded when
// `allow_download` holds and `execute` is true, which needs curl on PATH; otherwise
// it is an error. Nothing is downloaded here.
quarnel_common::Result<PtauSource> locate_ptau(const std::filesystem::path& setup_dir,
                                               const std::optional<std::filesystem::path>& ptau, bool execute,
                                               bool allow_download);

// Fetches `url` into `destination` with curl, as the one maker of `destination`: what
// stands there goes first, and a transfer that fails, is cut off or leaves the file
// missing or empty leaves nothing there.
quarnel_common::Result<void> download_from_url(std::string_view url, const std::filesystem::path& destination,
                                               bool execute);

}  // namespace quarnel_circuit_runner::commands
