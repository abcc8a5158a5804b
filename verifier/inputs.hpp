#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "bn254/g1.hpp"
#include "bn254/g2.hpp"
#include "bn254/prime_field.hpp"
#include "common/error.hpp"

namespace quarnel_verifier {

// A Groth16 verification key over BN254, as snarkjs exports it.
struct VerificationKey {
  quarnel_bn254::G1Affine alpha;
  quarnel_bn254::G2Affine beta;
  quarnel_bn254::G2Affine gamma;
  quarnel_bn254::G2Affine delta;
  // One point for the constant 1, then one per public input, in file order.
  std::vector<quarnel_bn254::G1Affine> ic;
};

struct Groth16Proof {
  quarnel_bn254::G1Affine a;
  quarnel_bn254::G2Affine b;
  quarnel_bn254::G1Affine c;
};

// read_json_trimmed, then verification_key_from_json_str; errors of either unchanged.
quarnel_common::Result<VerificationKey> load_verification_key(const std::filesystem::path& path);

// verification_key.json: nPublic (or n_public), vk_alpha_1, vk_beta_2, vk_gamma_2,
// vk_delta_2, then IC (or vk_gamma_abc_1) with exactly nPublic + 1 points, checked in
// that order; a point error carries the key's name as its context.
quarnel_common::Result<VerificationKey> verification_key_from_json_str(std::string_view text);

// proof.json: pi_a, pi_b, pi_c.
quarnel_common::Result<Groth16Proof> proof_from_json_str(std::string_view text);

// public.json: an array of decimal strings, each an integer in [0, r).
quarnel_common::Result<std::vector<quarnel_bn254::Fr>> public_inputs_from_json_str(std::string_view text);

}  // namespace quarnel_verifier
