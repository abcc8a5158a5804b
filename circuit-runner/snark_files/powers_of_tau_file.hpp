#pragma once

#include <cstdint>
#include <filesystem>

#include "circuit-runner/snark_files/constraint_file.hpp"
#include "common/error.hpp"

namespace quarnel_circuit_runner::snark_files {

// A powers-of-tau file that `snarkjs groth16 setup` takes for BN254.
struct PowersOfTau {
  std::uint32_t power = 0;  // the file holds 2^power points
};

// The largest evaluation domain on BN254 is 2^28 points: 2^28 is the largest power of
// two dividing r - 1, and snarkjs refuses circuits that need more.
inline constexpr std::uint32_t bn254_largest_domain_power = 28;

// Reads the header of a powers-of-tau file (.ptau). The file must be a whole snarkjs
// container with magic "ptau" and version 1, whose one header section is 44 bytes for a
// base field of BN254's order q, and it must be prepared for phase 2 (section 12). Errors
// name the file: "powers-of-tau file <path> is empty", "<path> is not a powers-of-tau
// file", "powers-of-tau file <path> is cut short in section 2", "powers-of-tau file
// <path> is not for the BN254 curve", "powers-of-tau file <path> is not prepared for
// phase 2; ...", ...; a file that cannot be read is "failed to read <path>" with the
// operating system's error as its cause.
quarnel_common::Result<PowersOfTau> read_powers_of_tau(const std::filesystem::path& ptau);

// Whether the powers-of-tau file holds enough points for the circuit, by the rule of
// `snarkjs groth16 setup`, which otherwise logs "circuit too big" and writes no key.
quarnel_common::Result<void> require_powers_of_tau_fits(const std::filesystem::path& ptau, const PowersOfTau& powers,
                                                        const std::filesystem::path& r1cs,
                                                        const CircuitSize& circuit);

}  // namespace quarnel_circuit_runner::snark_files
