#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::package {

// Packages the artifacts tree into circuit-v<version>.tar.gz with manifest.json and
// its .sha256 file; returns the archive path (also in dry run). A failed run leaves
// the output directory as it found it.
quarnel_common::Result<std::filesystem::path> package_circuit(const quarnel_shared::ArtifactsLayout& layout,
                                                              const std::filesystem::path& version_file,
                                                              const std::filesystem::path& output,
                                                              std::optional<std::string> source_commit,
                                                              bool allow_dirty, bool execute);

}  // namespace quarnel_circuit_runner::package
