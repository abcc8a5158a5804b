#pragma once

#include <cstdint>
#include <filesystem>

#include "common/error.hpp"

// Whether the keys a ceremony leaves are whole, before anything trusts them.
namespace quarnel_circuit_runner::snark_files {

// What a proving key's Groth16 header (section 2) says of the circuit it was made for.
struct ProvingKeyHeader {
  std::uint32_t variables = 0;       // the circuit's wires, the constant 1 among them
  std::uint32_t public_signals = 0;  // its public outputs and inputs
  std::uint32_t domain_size = 0;     // points of the evaluation domain, a power of two
};

// A Groth16 proving key (.zkey) is whole when every command of snarkjs can read all of
// it: a whole snarkjs container with magic "zkey" and version 1 that holds each of
// sections 1 to 10 exactly once; section 1 names the Groth16 protocol; section 2 is the
// Groth16 header for BN254, with a domain that is a power of two and at least one
// variable more than public signals; sections 3 to 9 hold the points and coefficients
// its counts imply, and section 10 the circuit's hash and the contributions it counts,
// to its end. Errors name the key: "proving key <path> is not whole: cut short in
// section 7", "...: section 9 is missing", "...: section 3 appears more than once",
// "...: section 8 holds 128 bytes, not 192", "...: its contributions section is empty",
// "...: it is empty", "...: not a zkey file", "proving key <path> is not a Groth16 key:
// ...", "proving key <path> is not for the BN254 curve"; a file that cannot be read is
// "failed to read <path>" with the operating system's error as its cause.
quarnel_common::Result<ProvingKeyHeader> check_proving_key(const std::filesystem::path& zkey);

// What a verification key says of the circuit it was made for.
struct VerificationKeyHeader {
  std::uint64_t public_signals = 0;  // nPublic
};

// A verification key serves when the in-process verifier reads it. One that is not a
// whole key (no JSON, cut short, a member missing or of the wrong shape, a coordinate
// that is no number) fails with "verification key <path> is not whole" and the reader's
// error as its cause; a whole key with a point the verifier refuses, with "verification
// key <path> cannot be used to verify proofs" and, as its cause, the IC points that
// snarkjs wrote as the point at infinity ("its IC points 0, 1 and 4 are each the point
// at infinity, ...") or else the reader's error.
quarnel_common::Result<VerificationKeyHeader> check_verification_key(const std::filesystem::path& verification_key);

}  // namespace quarnel_circuit_runner::snark_files
