#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

namespace quarnel_verifier {

// The text of a snarkjs JSON file: the whole file with every trailing zero byte
// dropped, checked to be UTF-8, then with trailing Unicode white space removed
// (leading white space stays). Read and decoding errors come back as they are, with
// no context: the caller names the file.
quarnel_common::Result<std::string> read_json_trimmed(const std::filesystem::path& path);

// Parses `text` as exactly one JSON value with nothing but JSON white space after
// it. A failure is the JSON library's own message, with no context.
quarnel_common::Result<nlohmann::json> parse_json_text(std::string_view text);

}  // namespace quarnel_verifier
