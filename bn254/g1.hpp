#pragma once

#include "bn254/prime_field.hpp"
#include "bn254/short_weierstrass.hpp"

namespace quarnel_bn254 {

// G1: y^2 = x^3 + 3 over Fq. Its group of points has prime order r, so every point on the curve is in
// G1 and the curve equation is the whole membership test.
struct G1Curve {
  using Field = Fq;
  static constexpr Fq b = Fq::from_u64(3);
};

using G1Affine = AffinePoint<G1Curve>;
using G1Jacobian = JacobianPoint<G1Curve>;

// (1, 2).
constexpr G1Affine g1_generator() { return {Fq::one(), Fq::from_u64(2), false}; }

}  // namespace quarnel_bn254
