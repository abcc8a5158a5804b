#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::package {

// Packages the artifacts tree into circuit-v<version>.tar.gz with manifest.json and
// its .sha256 file; returns the archive path (also in dry run). The keys must be
// whole, and no other run may be writing the tree. A failed run leaves the output
// directory as it found it. The workspace names the templates in the advice of the
// warning about keys older than the circuit.
quarnel_common::Result<std::filesystem::path> package_circuit(const quarnel_shared::CircuitWorkspace& workspace,
                                                              const quarnel_shared::ArtifactsLayout& layout,
                                                              const std::filesystem::path& version_file,
                                                              const std::filesystem::path& output,
                                                              std::optional<std::string> source_commit,
                                                              bool allow_dirty, bool execute);

}  // namespace quarnel_circuit_runner::package
