#pragma once

#include <filesystem>

#include "common/error.hpp"

// Whether the keys a ceremony leaves are whole, before anything trusts them.
namespace quarnel_circuit_runner::snark_files {

// A Groth16 proving key (.zkey) is whole when it is a whole snarkjs container with
// magic "zkey" and version 1, sections 1 to 10 are all there, and section 1 names the
// Groth16 protocol. Errors name the key: "proving key <path> is not whole: cut short in
// section 7", "...: section 9 is missing", "...: it is empty", "...: not a zkey file",
// "proving key <path> is not a Groth16 key"; a file that cannot be read is "failed to
// read <path>" with the operating system's error as its cause.
quarnel_common::Result<void> check_proving_key(const std::filesystem::path& zkey);

// A verification key is whole when the in-process verifier reads it; otherwise the
// error is "verification key <path> is not whole" with the reader's error as its cause.
quarnel_common::Result<void> check_verification_key(const std::filesystem::path& verification_key);

}  // namespace quarnel_circuit_runner::snark_files
