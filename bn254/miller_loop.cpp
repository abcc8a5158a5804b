#include "bn254/miller_loop.hpp"

#include "bn254/constants.hpp"

namespace quarnel_bn254 {

namespace {

// 6x + 2 in non-adjacent form: 66 digits, 22 of them non-zero, where its 65 binary digits hold 37 ones.
constexpr NonAdjacentForm loop_digits = non_adjacent_form(ate_loop_count);

// 3b' for the doubling step, b' = 3/xi the twist's constant.
constexpr Fq2 three_twist_b = G2Curve::b + G2Curve::b + G2Curve::b;

// T in homogeneous projective coordinates: (X, Y, Z) stands for (X/Z, Y/Z).
struct ProjectivePoint {
  Fq2 x;
  Fq2 y;
  Fq2 z;
};

// T = 2T and the tangent line at T. Aranha, Karabina, Longa, Gebotys and Lopez, "Faster explicit
// formulas for computing pairings over ordinary curves" (EUROCRYPT 2011, eprint 2010/526), the
// doubling formula for the D-type twist (after Costello, Lange and Naehrig, "Faster pairing
// computations on curves with high-degree twists", PKC 2010). The line, scaled by a factor of Fq2
// that the final exponentiation removes, is -2YZ yP + 3X^2 xP w + (3b'Z^2 - Y^2) v w.
LineCoefficients doubling_step(ProjectivePoint& t) {
  Fq2 a = (t.x * t.y).halved();
  Fq2 b = t.y.square();
  Fq2 c = t.z.square();
  Fq2 e = c * three_twist_b;
  Fq2 f = e.doubled() + e;
  Fq2 g = (b + f).halved();
  Fq2 h = (t.y + t.z).square() - (b + c);  // 2YZ
  Fq2 i = e - b;
  Fq2 j = t.x.square();
  Fq2 e_squared = e.square();
  t.x = a * (b - f);
  t.y = g.square() - (e_squared.doubled() + e_squared);
  t.z = b * h;
  return {-h, j.doubled() + j, i};
}

// T = T + Q (Q affine) and the line through T and Q: the mixed addition formula of the same paper.
// theta and lambda are the numerator and denominator of the slope; the line is
// lambda yP - theta xP w + (theta xQ - lambda yQ) v w.
LineCoefficients addition_step(ProjectivePoint& t, const G2Affine& q) {
  Fq2 theta = t.y - q.y * t.z;
  Fq2 lambda = t.x - q.x * t.z;
  Fq2 c = theta.square();
  Fq2 d = lambda.square();
  Fq2 e = lambda * d;
  Fq2 f = t.z * c;
  Fq2 g = t.x * d;
  Fq2 h = e + f - g.doubled();
  t.x = lambda * h;
  t.y = theta * (g - h) - e * t.y;
  t.z = t.z * e;
  return {lambda, -theta, theta * q.x - lambda * q.y};
}

Fq12 multiply_by_line(const Fq12& f, const LineCoefficients& line, const G1Affine& p) {
  return f.mul_by_line(line.c0 * p.y, line.c1 * p.x, line.c2);
}

}  // namespace

G2Prepared prepare_g2(const G2Affine& point) {
  G2Prepared prepared;
  if (point.infinity) return prepared;
  prepared.lines.reserve(loop_digits.length + 24);
  G2Affine negated = -point;
  ProjectivePoint t{point.x, point.y, Fq2::one()};
  for (std::size_t i = loop_digits.length - 1; i-- > 0;) {
    prepared.lines.push_back(doubling_step(t));
    if (loop_digits.digits[i] == 1) prepared.lines.push_back(addition_step(t, point));
    if (loop_digits.digits[i] == -1) prepared.lines.push_back(addition_step(t, negated));
  }
  // The two Frobenius-twisted additions that turn the ate loop into the optimal ate pairing.
  G2Affine q1 = twisted_frobenius(point);
  G2Affine q2 = -twisted_frobenius(q1);
  prepared.lines.push_back(addition_step(t, q1));
  prepared.lines.push_back(addition_step(t, q2));
  return prepared;
}

Fq12 multi_miller_loop(std::span<const MillerTerm> terms) {
  std::vector<const MillerTerm*> active;
  active.reserve(terms.size());
  for (const MillerTerm& term : terms) {
    if (!term.g1.infinity && !term.g2.is_identity()) active.push_back(&term);
  }
  Fq12 f = Fq12::one();
  std::size_t line = 0;
  auto multiply_all = [&] {
    for (const MillerTerm* term : active) f = multiply_by_line(f, term->g2.lines[line], term->g1);
    ++line;
  };
  for (std::size_t i = loop_digits.length - 1; i-- > 0;) {
    if (line != 0) f = f.square();
    multiply_all();
    if (loop_digits.digits[i] != 0) multiply_all();
  }
  multiply_all();
  multiply_all();
  return f;
}

Fq12 miller_loop(const G1Affine& p, const G2Prepared& q) {
  const MillerTerm term{p, q};
  return multi_miller_loop(std::span(&term, 1));
}

}  // namespace quarnel_bn254
