#include "verifier/groth16.hpp"

#include <array>

#include "bn254/pairing.hpp"
#include "bn254/scalar_multiplication.hpp"

namespace quarnel_verifier {

using quarnel_bn254::Fq12;
using quarnel_bn254::G1Affine;
using quarnel_bn254::MillerTerm;

quarnel_common::Result<bool> verify(const VerificationKey& key, std::span<const quarnel_bn254::Fr> public_inputs,
                                    const Groth16Proof& proof) {
  if (public_inputs.size() + 1 != key.ic.size()) {
    return quarnel_common::fail("verification failed: malformed verifying key");
  }
  // L = ic[0] + x0 ic[1] + x1 ic[2] + ...
  const G1Affine input_combination =
      (quarnel_bn254::multi_scalar_sum(std::span(key.ic).subspan(1), public_inputs) + key.ic[0]).to_affine();

  // e(A, B) = e(alpha, beta) e(L, gamma) e(C, delta) holds exactly when
  // e(A, B) e(-L, gamma) e(-C, delta) e(-alpha, beta) = 1. Checked as that one product:
  // a single Miller loop over four pairs and a single final exponentiation, instead of
  // a separate pairing for e(alpha, beta). The product's Miller value is zero exactly
  // when one of the separate ones would be, so the identity error stays the same.
  const G1Affine minus_input_combination = -input_combination;
  const G1Affine minus_c = -proof.c;
  const G1Affine minus_alpha = -key.alpha;
  const auto b = quarnel_bn254::prepare_g2(proof.b);
  const auto gamma = quarnel_bn254::prepare_g2(key.gamma);
  const auto delta = quarnel_bn254::prepare_g2(key.delta);
  const auto beta = quarnel_bn254::prepare_g2(key.beta);
  const std::array<MillerTerm, 4> terms{
      {{proof.a, b}, {minus_input_combination, gamma}, {minus_c, delta}, {minus_alpha, beta}}};
  const std::optional<Fq12> product = quarnel_bn254::final_exponentiation(quarnel_bn254::multi_miller_loop(terms));
  if (!product) return quarnel_common::fail("verification failed: encountered an identity element in the CRS");
  return *product == Fq12::one();
}

}  // namespace quarnel_verifier
