#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quarnel_circuit_runner::package {

// The files of one release, as paths relative to the artifacts root with "/" between
// components, sorted byte-wise without duplicates: the constraint system, the final
// proving key, the verification key and the native witness generator's sources. Fails
// unless every one of them is a regular file.
quarnel_common::Result<std::vector<std::string>> release_file_list(const std::filesystem::path& artifacts_root);

// The name of the one ".ptau" entry of the setup directory, as the file system holds it,
// which the manifest records (in display form) so that the ceremony can be traced to its
// powers of tau.
quarnel_common::Result<std::string> ptau_name(const std::filesystem::path& setup_dir);

}  // namespace quarnel_circuit_runner::package
