#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/error.hpp"

namespace quarnel_circuit_runner::package {

// The most bytes a version file may hold. It holds one token, which names the release's
// archive, "circuit-v<version>.tar.gz" and its ".sha256" beside it, so a usable one is
// shorter than a file name (255 bytes); 4 KiB leaves room for any white space around it.
inline constexpr std::uint64_t version_file_size_limit = 4096;

// The release version held by the version file: one token of [0-9A-Za-z._-], white
// space around it ignored. A file that holds anything else is refused with a quote of
// its first characters (common/quoted_text.hpp).
quarnel_common::Result<std::string> read_version_token(const std::filesystem::path& version_file);

}  // namespace quarnel_circuit_runner::package
