#pragma once

#include <filesystem>

#include "circuit-runner/snark_files/constraint_file.hpp"
#include "circuit-runner/snark_files/key_files.hpp"
#include "common/error.hpp"

namespace quarnel_circuit_runner::snark_files {

// A pair of keys as their files say, with where they stand.
struct KeyPair {
  std::filesystem::path proving_key;
  ProvingKeyHeader proving;
  std::filesystem::path verification_key;
  VerificationKeyHeader verifying;
};

// Whether the keys were made for the circuit in `r1cs`, as far as their headers tell:
// the proving key's wires, public signals and domain, and the verification key's
// public signals, against the constraint file's wires, public inputs and outputs, and
// the domain snarkjs builds for it. Keys of another circuit are whole keys all the same,
// and a prover given them fails or makes proofs that do not verify. The error names the
// key, the circuit and what differs: "proving key <zkey> was not made for the circuit
// <r1cs>: it has 7 variables, 4 public signals and a domain of 8 points; the circuit has
// 6 wires, 4 public inputs and outputs and a domain of 8 points".
quarnel_common::Result<void> require_keys_of_circuit(const KeyPair& keys, const std::filesystem::path& r1cs,
                                                     const CircuitSize& circuit);

}  // namespace quarnel_circuit_runner::snark_files
