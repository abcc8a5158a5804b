#pragma once

#include <filesystem>

#include "common/error.hpp"

namespace quarnel_shared {

// Creates `directory` with every missing parent, each with the permission bits 0o777
// as the file-creation mask reduces them; a directory that exists already is fine
// (links followed). An empty path needs nothing. A failure reads "failed to create
// directory: " and the path, with the operating system's error as its cause.
quarnel_common::Result<void> create_directory_chain(const std::filesystem::path& directory);

}  // namespace quarnel_shared
