#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "circuit-runner/commands/ceremony_files.hpp"
#include "circuit-runner/commands/program_step.hpp"
#include "common/error.hpp"
#include "common/staged_files.hpp"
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

// The keys of a ceremony made aside, each under a temporary name beside its place.
struct StagedKeys {
  StepOutput contributed;   // proving/main_0001.zkey
  StepOutput final_key;     // proving/main_final.zkey
  StepOutput verification;  // verifying/verification_key.json
};

// A one-contributor Groth16 key ceremony with snarkjs for the circuit in `constraints`:
// setup, one contribution with fresh entropy, a final beacon, export of the
// verification key. Each step writes its key under a temporary name beside the key's
// place, which `temporaries` takes away unless it is published, the initial key
// (main_0000.zkey) always; each must come out whole, and the keys must be made for the
// circuit (require_keys_of_circuit). No key of an earlier ceremony is touched: they are
// replaced only when the staged keys are published (add_key_publication). The caller
// has looked snarkjs up, resolved `ptau`, checked that it serves the circuit
// (check_ceremony_inputs) and read `settings`.
quarnel_common::Result<StagedKeys> make_keys_aside(const CeremonyFiles& files,
                                                   const std::filesystem::path& constraints,
                                                   const std::filesystem::path& ptau,
                                                   const std::optional<std::string>& contributor,
                                                   const CeremonySettings& settings,
                                                   quarnel_common::TemporaryFiles& temporaries, bool execute);

// Whether every key a ceremony replaces or removes can be replaced
// (quarnel_common::check_replaceable): a directory at a key's place would otherwise stop
// the run only once the whole ceremony is done.
quarnel_common::Result<void> check_key_places(const CeremonyFiles& files);

// Adds to `publication` how staged keys take their places. The earlier verification
// key goes before any rename and the new one is renamed last: a setup trusts a
// ceremony by its verification key, so until the last rename no set of keys stands
// that a setup would skip over. The initial key of an earlier ceremony goes at the end.
void add_key_publication(const StagedKeys& keys, const CeremonyFiles& files, quarnel_common::Publication& publication);

// The ceremony for the circuit compiled in the artifacts tree, its keys published once
// whole; returns proving/main_final.zkey and verifying/verification_key.json. Until then
// the keys of an earlier ceremony stay as they were, whatever ends the run.
quarnel_common::Result<SetupKeys> run_groth16_keygen(const quarnel_shared::ArtifactsLayout& layout,
                                                     const std::filesystem::path& ptau,
                                                     const std::optional<std::string>& contributor,
                                                     const CeremonySettings& settings, bool execute);

// Whether `ptau` can serve a ceremony of the circuit in `constraints`: a powers-of-tau
// file of BN254, prepared for phase 2, with enough points for the circuit. snarkjs
// would take one that cannot, log its complaint and exit 0 with an empty key. Messages
// call the circuit by `circuit_name`: the constraint file, or the main.circom of a
// circuit that is still being compiled aside.
quarnel_common::Result<void> check_ceremony_inputs(const std::filesystem::path& ptau,
                                                   const std::filesystem::path& constraints,
                                                   const std::filesystem::path& circuit_name);

// Parses the value of the environment variable `name` as an unsigned 32-bit decimal:
// an optional "+", then digits only, nothing trimmed.
quarnel_common::Result<std::uint32_t> parse_u32(std::string_view name, std::string_view value);

}  // namespace quarnel_circuit_runner::commands
