#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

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

// A section of a powers-of-tau file and the length it must have.
struct PowersOfTauSection {
  std::uint32_t type = 0;
  std::uint64_t size = 0;
};

// The sections `snarkjs groth16 setup` reads from a file of 2^power points prepared for
// phase 2, each at the length snarkjs's `powersoftau new` and `powersoftau prepare
// phase2` write it: tau in G1 (2), alpha tau and beta tau in G1 (4, 5), beta in G2 (6),
// and the Lagrange forms of tau in G1 and G2, alpha tau and beta tau (12 to 15).
// `power` is at most bn254_largest_domain_power.
std::vector<PowersOfTauSection> sections_read_by_groth16_setup(std::uint32_t power);

// Reads the header of a powers-of-tau file (.ptau) and makes sure that `snarkjs groth16
// setup` can read all it needs of the file. The file must be a whole snarkjs container
// with magic "ptau" and version 1, whose one header section is 44 bytes for a base field
// of BN254's order q and states a power of 1 to 28; it must be prepared for phase 2
// (section 12), and each of sections_read_by_groth16_setup must be there once at its
// length. Errors name the file: "powers-of-tau file <path> is empty", "<path> is not a
// powers-of-tau file", "powers-of-tau file <path> is cut short in section 2",
// "powers-of-tau file <path> is not for the BN254 curve", "powers-of-tau file <path> is
// not prepared for phase 2; ...", "powers-of-tau file <path> has a section 2 of 896
// bytes, not 960 as its power 3 implies", ...; a file that cannot be read is "failed to
// read <path>" with the operating system's error as its cause.
quarnel_common::Result<PowersOfTau> read_powers_of_tau(const std::filesystem::path& ptau);

// Whether the powers-of-tau file holds enough points for the circuit, by the rule of
// `snarkjs groth16 setup`, which otherwise logs "circuit too big" and writes no key.
quarnel_common::Result<void> require_powers_of_tau_fits(const std::filesystem::path& ptau, const PowersOfTau& powers,
                                                        const std::filesystem::path& r1cs,
                                                        const CircuitSize& circuit);

}  // namespace quarnel_circuit_runner::snark_files
