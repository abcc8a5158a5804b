#pragma once

#include <cstdint>
#include <filesystem>

#include "common/error.hpp"

namespace quarnel_circuit_runner::snark_files {

// What a compiled circuit asks of the powers-of-tau file that `snarkjs groth16 setup`
// turns into its proving key.
struct CircuitSize {
  std::uint32_t wires = 0;  // the constant 1 among them
  std::uint32_t constraints = 0;
  std::uint32_t public_inputs = 0;
  std::uint32_t outputs = 0;
  // The powers-of-tau file must hold 2^required_power points: domain_power of the
  // constraints, public inputs and outputs together.
  std::uint32_t required_power = 0;
};

// The power of two of the evaluation domain snarkjs builds for a circuit of `rows`
// constraints, public inputs and outputs together: the smallest p, at least 1, with
// 2^p > rows.
std::uint32_t domain_power(std::uint64_t rows);

// The size of the circuit in a constraint file (circom's .r1cs), from its header. The
// file must be a whole snarkjs container with magic "r1cs" and version 1, whose one
// header section is 64 bytes for a field of BN254's scalar order r. Errors name the
// file: "constraint file <path> is empty", "<path> is not a constraint file", "<path> is
// not a BN254 circuit", ...; a file that cannot be read is "failed to read <path>" with
// the operating system's error as its cause.
quarnel_common::Result<CircuitSize> read_circuit_size(const std::filesystem::path& r1cs);

}  // namespace quarnel_circuit_runner::snark_files
