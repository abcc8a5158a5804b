#pragma once

#include <filesystem>
#include <string>

#include "common/error.hpp"

namespace quarnel_circuit_runner::package {

// The release version held by the version file: one token of [0-9A-Za-z._-], white
// space around it ignored.
quarnel_common::Result<std::string> read_version_token(const std::filesystem::path& version_file);

}  // namespace quarnel_circuit_runner::package
