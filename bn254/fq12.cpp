#include "bn254/fq12.hpp"

#include "bn254/frobenius_coefficients.hpp"

namespace quarnel_bn254 {

// Karatsuba over the quadratic extension: three Fq6 products.
Fq12 operator*(const Fq12& a, const Fq12& b) {
  Fq6 t0 = a.c0 * b.c0;
  Fq6 t1 = a.c1 * b.c1;
  return {t1.mul_by_v() + t0, (a.c0 + a.c1) * (b.c0 + b.c1) - t0 - t1};
}

// Complex squaring: (c0 + c1 w)^2 = (c0 + c1)(c0 + c1 v) - c0 c1 - c0 c1 v + 2 c0 c1 w.
Fq12 Fq12::square() const {
  Fq6 product = c0 * c1;
  return {(c0 + c1) * (c0 + c1.mul_by_v()) - product - product.mul_by_v(), product.doubled()};
}

// 1 / (c0 + c1 w) = (c0 - c1 w) / (c0^2 - c1^2 v).
std::optional<Fq12> Fq12::inverse() const {
  std::optional<Fq6> scale = (c0.square() - c1.square().mul_by_v()).inverse();
  if (!scale) return std::nullopt;
  return Fq12{c0 * *scale, -(c1 * *scale)};
}

// Seen over Fq2 the element is a0 + a1 w + ... + a5 w^5 with a0 = c0.c0, a1 = c1.c0, a2 = c0.c1,
// a3 = c1.c1, a4 = c0.c2, a5 = c1.c2 (v = w^2); each a_k w^k maps to a_k^(p^n) gamma_n[k] w^k.
Fq12 Fq12::frobenius() const {
  const auto& gamma = frobenius_gamma1;
  return {{c0.c0.conjugate(), c0.c1.conjugate() * gamma[2], c0.c2.conjugate() * gamma[4]},
          {c1.c0.conjugate() * gamma[1], c1.c1.conjugate() * gamma[3], c1.c2.conjugate() * gamma[5]}};
}

Fq12 Fq12::frobenius_square() const {
  const auto& gamma = frobenius_gamma2;
  return {{c0.c0, c0.c1 * gamma[2], c0.c2 * gamma[4]}, {c1.c0 * gamma[1], c1.c1 * gamma[3], c1.c2 * gamma[5]}};
}

Fq12 Fq12::frobenius_cube() const {
  const auto& gamma = frobenius_gamma3;
  return {{c0.c0.conjugate(), c0.c1.conjugate() * gamma[2], c0.c2.conjugate() * gamma[4]},
          {c1.c0.conjugate() * gamma[1], c1.c1.conjugate() * gamma[3], c1.c2.conjugate() * gamma[5]}};
}

namespace {

// (x + y t)^2 in Fq4 = Fq2[t]/(t^2 - xi): (x^2 + xi y^2) + 2 x y t.
struct Fq4Square {
  Fq2 c0;
  Fq2 c1;
};

Fq4Square fq4_square(const Fq2& x, const Fq2& y) {
  Fq2 x2 = x.square();
  Fq2 y2 = y.square();
  return {y2.mul_by_xi() + x2, (x + y).square() - x2 - y2};
}

}  // namespace

// Granger and Scott, "Faster squaring in the cyclotomic subgroup of sixth degree extensions"
// (PKC 2010, eprint 2009/565). With t = w^3 (t^2 = xi), Fq12 = Fq4[w]/(w^3 - t) and the
// element is A + B w + C w^2, A = a0 + a3 t, B = a1 + a4 t, C = a2 + a5 t. For a cyclotomic element
//   A' = 3 A^2 - 2 conj(A),  B' = 3 t C^2 + 2 conj(B),  C' = 3 B^2 - 2 conj(C),
// conj being t -> -t: three Fq4 squarings, nine Fq2 squarings in all.
Fq12 Fq12::cyclotomic_square() const {
  Fq4Square a = fq4_square(c0.c0, c1.c1);
  Fq4Square b = fq4_square(c1.c0, c0.c2);
  Fq4Square c = fq4_square(c0.c1, c1.c2);
  auto three_minus_two = [](const Fq2& square, const Fq2& old) { return (square - old).doubled() + square; };
  auto three_plus_two = [](const Fq2& square, const Fq2& old) { return (square + old).doubled() + square; };
  return {{three_minus_two(a.c0, c0.c0), three_minus_two(b.c0, c0.c1), three_minus_two(c.c0, c0.c2)},
          {three_plus_two(c.c1.mul_by_xi(), c1.c0), three_plus_two(a.c1, c1.c1), three_plus_two(b.c1, c1.c2)}};
}

Fq12 Fq12::mul_by_line(const Fq2& d0, const Fq2& d3, const Fq2& d4) const {
  Fq6 t0 = c0 * d0;
  Fq6 t1 = c1.mul_by_01(d3, d4);
  return {t1.mul_by_v() + t0, (c0 + c1).mul_by_01(d0 + d3, d4) - t0 - t1};
}

}  // namespace quarnel_bn254
