#pragma once

// The BN254 optimal ate pairing. A Groth16 check, for instance, with every point validated first:
//   G1Affine inputs = (multi_scalar_sum(ic_after_first, public_inputs) + ic[0]).to_affine();
//   G2Prepared b = prepare_g2(proof.b), gamma_p = prepare_g2(gamma), delta_p = prepare_g2(delta),
//              beta_p = prepare_g2(beta);
//   G1Affine minus_inputs = -inputs, minus_c = -proof.c, minus_alpha = -alpha;
//   std::array<MillerTerm, 4> terms{
//       {{proof.a, b}, {minus_inputs, gamma_p}, {minus_c, delta_p}, {minus_alpha, beta_p}}};
//   std::optional<Fq12> product = final_exponentiation(multi_miller_loop(terms));
// e(A, B) = e(alpha, beta) e(L, gamma) e(C, delta) becomes one product of four pairings equal to 1: one
// Miller loop over the four pairs and one final exponentiation, not a separate pairing for e(alpha, beta).
// A nullopt reports a Miller value that cannot be inverted; otherwise the proof is valid exactly when
// *product == Fq12::one().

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
