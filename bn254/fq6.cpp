#include "bn254/fq6.hpp"

namespace quarnel_bn254 {

// Karatsuba over the cubic extension, six Fq2 products: Devegili, O hEigeartaigh, Scott and Dahab,
// "Multiplication and squaring on pairing-friendly fields" (eprint 2006/471).
Fq6 operator*(const Fq6& a, const Fq6& b) {
  Fq2 v0 = a.c0 * b.c0;
  Fq2 v1 = a.c1 * b.c1;
  Fq2 v2 = a.c2 * b.c2;
  return {
      ((a.c1 + a.c2) * (b.c1 + b.c2) - v1 - v2).mul_by_xi() + v0,
      (a.c0 + a.c1) * (b.c0 + b.c1) - v0 - v1 + v2.mul_by_xi(),
      (a.c0 + a.c2) * (b.c0 + b.c2) - v0 + v1 - v2,
  };
}

// CH-SQR2 of Chung and Hasan, "Asymmetric squaring formulae" (ARITH 2007), as in Devegili et al.:
// two squarings and three products of Fq2.
Fq6 Fq6::square() const {
  Fq2 s0 = c0.square();
  Fq2 s1 = (c0 * c1).doubled();
  Fq2 s2 = (c0 - c1 + c2).square();
  Fq2 s3 = (c1 * c2).doubled();
  Fq2 s4 = c2.square();
  return {s3.mul_by_xi() + s0, s4.mul_by_xi() + s1, s1 + s2 + s3 - s0 - s4};
}

Fq6 Fq6::mul_by_01(const Fq2& b0, const Fq2& b1) const {
  Fq2 v0 = c0 * b0;
  Fq2 v1 = c1 * b1;
  return {
      (c2 * b1).mul_by_xi() + v0,
      (c0 + c1) * (b0 + b1) - v0 - v1,
      c2 * b0 + v1,
  };
}

// With t0 = c0^2 - xi c1 c2, t1 = xi c2^2 - c0 c1, t2 = c1^2 - c0 c2, the product of the element with
// t0 + t1 v + t2 v^2 is the norm-like c0 t0 + xi (c2 t1 + c1 t2), which lies in Fq2.
std::optional<Fq6> Fq6::inverse() const {
  Fq2 t0 = c0.square() - (c1 * c2).mul_by_xi();
  Fq2 t1 = c2.square().mul_by_xi() - c0 * c1;
  Fq2 t2 = c1.square() - c0 * c2;
  std::optional<Fq2> scale = (c0 * t0 + (c2 * t1 + c1 * t2).mul_by_xi()).inverse();
  if (!scale) return std::nullopt;
  return Fq6{t0 * *scale, t1 * *scale, t2 * *scale};
}

}  // namespace quarnel_bn254
