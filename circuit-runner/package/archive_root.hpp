#pragma once

#include <filesystem>

#include "common/error.hpp"

namespace quarnel_circuit_runner::package {

// The directory `tar` archives from: the artifacts root's parent. The root's last
// component must be exactly "artifacts", because the archive stores the member names
// "artifacts/..." as they are.
quarnel_common::Result<std::filesystem::path> archive_base_directory(const std::filesystem::path& artifacts_root);

}  // namespace quarnel_circuit_runner::package
