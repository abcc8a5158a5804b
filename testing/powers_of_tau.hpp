#pragma once

// The key ceremony's inputs and outputs for pipeline tests, made with the real
// snarkjs once per build directory (see cached_directory in pipeline.hpp).
#include <filesystem>

#include "testing/pipeline.hpp"

namespace quarnel_testing {

// A powers-of-tau file for BN254 with 2^power points, ready for phase 2: one
// contribution, then `powersoftau prepare phase2`.
std::filesystem::path powers_of_tau(unsigned power);

// 2^8 points: enough for the tiny circuit.
std::filesystem::path small_powers_of_tau();

// The power the tiny circuit asks of a powers-of-tau file: `snarkjs r1cs info` counts 3
// constraints, 3 public inputs and 1 output, and snarkjs's domain for those 7 rows is 2^3.
inline constexpr unsigned tiny_circuit_power = 3;

// 2^(tiny_circuit_power - 1) points, ready for phase 2: too few for the tiny circuit.
std::filesystem::path too_small_powers_of_tau();

// 2^8 points with one contribution, not prepared for phase 2.
std::filesystem::path unprepared_powers_of_tau();

// A fresh powers-of-tau file for BLS12-381 with 2^2 points.
std::filesystem::path bls12_381_powers_of_tau();

// QUARNEL_NODE_HEAP_MB for snarkjs in tests: the tool's default of 16 GiB only
// slows the tiny ceremonies down.
inline constexpr const char* test_node_heap_mb = "2048";

// The tiny circuit's keys from `generate-key --ptau <small_powers_of_tau()>`:
// proving/main_0001.zkey, proving/main_final.zkey, verifying/verification_key.json.
std::filesystem::path tiny_circuit_keys();

// A ceremony for the tiny circuit over a powers-of-tau file with no contribution, made by
// `powersoftau new` and `powersoftau prepare phase2` with nothing between them:
// pot_final.ptau (2^tiny_circuit_power points), main_0000.zkey (groth16 setup),
// main_0001.zkey (zkey contribute), main_final.zkey (zkey beacon) and
// verification_key.json (zkey export verificationkey).
std::filesystem::path no_contribution_ceremony();

// A second circuit, bn254/testdata/multiplier.circom, compiled by the real circom and set
// up by snarkjs with small_powers_of_tau(): multiplier.r1cs, multiplier.zkey (groth16
// setup) and verification_key.json.
std::filesystem::path multiplier_ceremony();

// Copies the compiled tiny circuit and its keys into the project's artifacts tree,
// as a successful `setup` would have left them.
void install_keyed_circuit(const TinyProject& project);

}  // namespace quarnel_testing
