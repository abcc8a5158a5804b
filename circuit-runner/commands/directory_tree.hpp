#pragma once

#include <filesystem>
#include <string>

#include "common/error.hpp"

namespace quarnel_circuit_runner::commands {

// Creates `directory` with every missing parent (permission bits 0o777 as reduced by
// the file-creation mask); an existing directory is accepted. On failure the error
// is `failure_message` with the operating system's error as its cause.
quarnel_common::Result<void> create_directory_tree(const std::filesystem::path& directory, std::string failure_message);

}  // namespace quarnel_circuit_runner::commands
