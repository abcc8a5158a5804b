#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

namespace quarnel_shared {

// Writes `document` indented by two spaces, with no line break after the closing
// brace, creating the file's directory chain first. A record converts through its
// `to_json`, so `write_json_file(path, artifacts.input)` writes a CircuitInput.
// The file is replaced whole (see replace_file), so a failed write leaves the earlier
// one as it was; it keeps the permission bits of the regular file it replaces, else
// gets 0666 less the file-creation mask, and a link at the path is replaced, not
// followed.
quarnel_common::Result<void> write_json_file(const std::filesystem::path& path,
                                             const nlohmann::ordered_json& document);

}  // namespace quarnel_shared
