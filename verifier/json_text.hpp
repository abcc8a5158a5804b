#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/error.hpp"

namespace quarnel_verifier {

// The most bytes that a JSON file the verifier reads may hold. A verification key grows
// with its circuit's public inputs, about 180 bytes for each as snarkjs writes it, and
// the public inputs file about 80; a proof has a fixed shape, under 1 KB. 16 MiB takes
// a key for some 90,000 public inputs, far more than any Groth16 circuit has (each costs
// a scalar multiplication in every verification), and a file of that size is read and
// parsed in a moment. The proof, read by this same reader, shares the bound.
inline constexpr std::uint64_t json_file_size_limit = std::uint64_t{16} << 20;

// The text of a snarkjs JSON file: the whole file (a regular file of at most
// json_file_size_limit bytes, read as quarnel_common::read_whole_file reads) with every
// trailing zero byte dropped, checked to be UTF-8, then with trailing Unicode white
// space removed (leading white space stays). Read and decoding errors come back as they
// are, with no context: the caller names the file; only the refusal of a file that is
// not a regular file or is too large names it itself.
quarnel_common::Result<std::string> read_json_trimmed(const std::filesystem::path& path);

// Parses `text` as exactly one JSON value with nothing but JSON white space after
// it. A failure is the JSON library's own message, with no context, its quote of the
// text it stopped in cut short in the middle (common/quoted_text.hpp).
quarnel_common::Result<nlohmann::json> parse_json_text(std::string_view text);

}  // namespace quarnel_verifier
