#pragma once

#include <span>
#include <vector>

#include "bn254/fq12.hpp"
#include "bn254/g1.hpp"
#include "bn254/g2.hpp"

namespace quarnel_bn254 {

// One line of the Miller loop, evaluated at P = (xP, yP) as the sparse value
// c0 yP + c1 xP w + c2 v w of Fq12.
struct LineCoefficients {
  Fq2 c0;
  Fq2 c1;
  Fq2 c2;
};

// A G2 point prepared for Miller loops: the lines of every step of the loop, computed once and
// reusable with any G1 point. No lines for the point at infinity.
struct G2Prepared {
  std::vector<LineCoefficients> lines;

  bool is_identity() const { return lines.empty(); }
};

// Requires a point of G2 (on the twist and in the prime-order subgroup).
G2Prepared prepare_g2(const G2Affine& point);

// One pair of a pairing product.
struct MillerTerm {
  const G1Affine& g1;
  const G2Prepared& g2;
};

// The product of the optimal ate Miller values f_{6x+2,Q}(P) l_{[6x+2]Q, pi(Q)}(P) l_{.., -pi^2(Q)}(P)
// over all terms, in one loop that shares the squarings. A term with an identity point contributes 1.
// The value becomes a pairing product only through final_exponentiation.
Fq12 multi_miller_loop(std::span<const MillerTerm> terms);
Fq12 miller_loop(const G1Affine& p, const G2Prepared& q);

}  // namespace quarnel_bn254
