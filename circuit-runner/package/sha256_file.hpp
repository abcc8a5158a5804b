#pragma once

#include <filesystem>
#include <string>

#include "common/error.hpp"

namespace quarnel_circuit_runner::package {

// SHA-256 of the file's bytes as 64 lowercase hexadecimal digits. The file is
// streamed through one 1 MiB buffer, so a proving key of any size hashes in
// bounded memory.
quarnel_common::Result<std::string> sha256_file(const std::filesystem::path& path);

}  // namespace quarnel_circuit_runner::package
