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

// The ceremony's final contribution, a public beacon: its value as hex digits and
// the number of its iterations as a power of two.
struct CeremonySettings {
  std::string beacon;
  std::uint32_t beacon_rounds = 0;
};

// QUARNEL_ZKEY_BEACON (trimmed; a built-in value when unset) and
// QUARNEL_ZKEY_BEACON_ROUNDS (10 when unset), checked as snarkjs would judge them
// (1 to 255 bytes of hex, 10 to 63 rounds), and QUARNEL_NODE_HEAP_MB. snarkjs
// rejects a bad beacon only in its log, after the setup and the contribution, so a
// run reads them before it removes or starts anything. A variable whose value is
// not valid UTF-8 is an error.
quarnel_common::Result<CeremonySettings> read_ceremony_settings();

// A one-contributor Groth16 key ceremony with snarkjs: setup, one contribution with
// fresh entropy, a final beacon, export of the verification key. Returns
// proving/main_final.zkey and verifying/verification_key.json. The caller has
// already looked snarkjs up, resolved `ptau`, checked that it serves the compiled
// circuit (check_ceremony_inputs) and read `settings`. When executing, it starts by
// removing the results of an earlier ceremony (with `force` every earlier key); each
// step must leave its output file behind, whole, and one that fails or is cut off
// takes its output with it.
quarnel_common::Result<SetupKeys> run_groth16_keygen(const quarnel_shared::ArtifactsLayout& layout,
                                                     const std::filesystem::path& ptau,
                                                     const std::optional<std::string>& contributor,
                                                     const CeremonySettings& settings, bool force, bool execute);

// Whether `ptau` can serve a ceremony of the circuit in `constraints`: a powers-of-tau
// file of BN254, prepared for phase 2, with enough points for the circuit. snarkjs
// would take one that cannot, log its complaint and exit 0 with an empty key, after
// the earlier keys had gone.
quarnel_common::Result<void> check_ceremony_inputs(const std::filesystem::path& ptau,
                                                   const std::filesystem::path& constraints);

// Removes the final proving key and the verification key of an earlier ceremony.
// Every ceremony writes the verification key last, so from here on its presence
// means that a ceremony finished. A key that cannot be removed is an error.
quarnel_common::Result<void> remove_earlier_ceremony_results(const CeremonyFiles& files);

// Parses the value of the environment variable `name` as an unsigned 32-bit decimal:
// an optional "+", then digits only, nothing trimmed.
quarnel_common::Result<std::uint32_t> parse_u32(std::string_view name, std::string_view value);

}  // namespace quarnel_circuit_runner::commands
