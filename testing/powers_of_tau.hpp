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

// QUARNEL_NODE_HEAP_MB for snarkjs in tests: the tool's default of 16 GiB only
// slows the tiny ceremonies down.
inline constexpr const char* test_node_heap_mb = "2048";

// The tiny circuit's keys from `generate-key --ptau <small_powers_of_tau()>`:
// proving/main_0001.zkey, proving/main_final.zkey, verifying/verification_key.json.
std::filesystem::path tiny_circuit_keys();

// Copies the compiled tiny circuit and its keys into the project's artifacts tree,
// as a successful `setup` would have left them.
void install_keyed_circuit(const TinyProject& project);

}  // namespace quarnel_testing
