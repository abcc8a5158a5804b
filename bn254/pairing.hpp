#pragma once

// The BN254 optimal ate pairing. A Groth16 check, for instance, with every point validated first:
//   G1Affine inputs = (multi_scalar_sum(ic_after_first, public_inputs) + ic[0]).to_affine();
//   G2Prepared b = prepare_g2(proof.b), minus_gamma = prepare_g2(-gamma), minus_delta = prepare_g2(-delta);
//   std::array<MillerTerm, 3> terms{{{proof.a, b}, {inputs, minus_gamma}, {proof.c, minus_delta}}};
//   std::optional<Fq12> product = final_exponentiation(multi_miller_loop(terms));
//   std::optional<Fq12> alpha_beta = pairing(alpha, beta);
// A nullopt reports a Miller value that cannot be inverted; otherwise the proof is valid exactly when
// *product == *alpha_beta.

#include <optional>

#include "bn254/final_exponentiation.hpp"
#include "bn254/fq12.hpp"
#include "bn254/g1.hpp"
#include "bn254/g2.hpp"
#include "bn254/miller_loop.hpp"
#include "bn254/scalar_multiplication.hpp"

namespace quarnel_bn254 {

// e(p, q) for p in G1 and q in G2; 1 when either is the point at infinity. nullopt cannot happen for
// such points, but the final exponentiation's refusal of a zero value is passed on rather than hidden.
inline std::optional<Fq12> pairing(const G1Affine& p, const G2Affine& q) {
  return final_exponentiation(miller_loop(p, prepare_g2(q)));
}

}  // namespace quarnel_bn254
