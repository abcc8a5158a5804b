#pragma once

#include <span>

#include "bn254/prime_field.hpp"
#include "common/error.hpp"
#include "verifier/inputs.hpp"

namespace quarnel_verifier {

// Whether `proof` is a valid Groth16 proof for `key` and `public_inputs`: false for an
// invalid proof, an error only when the check cannot be made ("verification failed: "
// followed by "malformed verifying key" when the inputs do not fit the key's IC
// points, or "encountered an identity element in the CRS").
quarnel_common::Result<bool> verify(const VerificationKey& key, std::span<const quarnel_bn254::Fr> public_inputs,
                                    const Groth16Proof& proof);

}  // namespace quarnel_verifier
