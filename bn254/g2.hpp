#pragma once

#include "bn254/fq2.hpp"
#include "bn254/short_weierstrass.hpp"

namespace quarnel_bn254 {

// The twist E': y^2 = x^3 + 3/xi over Fq2. Its group of points has order r (2p - r), so a point on the
// curve must also pass is_in_prime_subgroup to be in G2, the subgroup of order r.
struct G2Curve {
  using Field = Fq2;
  static constexpr Fq2 b = *xi.inverse() * Fq::from_u64(3);
};

using G2Affine = AffinePoint<G2Curve>;
using G2Jacobian = JacobianPoint<G2Curve>;

// The generator of EIP-197 (and of snarkjs):
// x = 10857046999023057135944570762232829481370756359578518086990519993285655852781
//   + 11559732032986387107991004021392285783925812861821192530917403151452391805634 u,
// y = 8495653923123431417604973247489272438418190587263600148770280649306958101930
//   + 4082367875863433681332203403145435568316851327593401208105741076214120093531 u.
G2Affine g2_generator();

// psi = untwist, p-power Frobenius, twist: (x, y) -> (conj(x) xi^((p-1)/3), conj(y) xi^((p-1)/2)).
// An endomorphism of the twist; on G2 it is multiplication by p.
G2Affine twisted_frobenius(const G2Affine& point);
G2Jacobian twisted_frobenius(const G2Jacobian& point);

// Whether a point of the twist (on the curve: the caller has checked) lies in G2.
bool is_in_prime_subgroup(const G2Affine& point);

}  // namespace quarnel_bn254
