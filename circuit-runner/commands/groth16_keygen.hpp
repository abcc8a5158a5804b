#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "circuit-runner/commands/ceremony_files.hpp"
#include "common/error.hpp"
#include "shared/layouts.hpp"

namespace quarnel_circuit_runner::commands {

// A one-contributor Groth16 key ceremony with snarkjs: setup, one contribution with
// fresh entropy, a final beacon, export of the verification key. Returns
// proving/main_final.zkey and verifying/verification_key.json. The caller has
// already looked snarkjs up and resolved `ptau`. When executing, it starts by removing
// the results of an earlier ceremony (with `force` every earlier key), and each step
// must leave its output file behind.
quarnel_common::Result<SetupKeys> run_groth16_keygen(const quarnel_shared::ArtifactsLayout& layout,
                                                     const std::filesystem::path& ptau,
                                                     const std::optional<std::string>& contributor, bool force,
                                                     bool execute);

// Removes the final proving key and the verification key of an earlier ceremony.
// Every ceremony writes the verification key last, so from here on its presence
// means that a ceremony finished. A key that cannot be removed is an error.
quarnel_common::Result<void> remove_earlier_ceremony_results(const CeremonyFiles& files);

// Parses the value of the environment variable `name` as an unsigned 32-bit decimal:
// an optional "+", then digits only, nothing trimmed.
quarnel_common::Result<std::uint32_t> parse_u32(std::string_view name, std::string_view value);

}  // namespace quarnel_circuit_runner::commands
