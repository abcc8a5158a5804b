#pragma once

#include <optional>

#include "bn254/fq2.hpp"

namespace quarnel_bn254 {

// Fq6 = Fq2[v]/(v^3 - xi): the element c0 + c1 v + c2 v^2.
struct Fq6 {
  Fq2 c0;
  Fq2 c1;
  Fq2 c2;

  static constexpr Fq6 zero() { return {}; }
  static constexpr Fq6 one() { return {Fq2::one(), Fq2::zero(), Fq2::zero()}; }

  constexpr bool is_zero() const { return c0.is_zero() && c1.is_zero() && c2.is_zero(); }
  friend constexpr bool operator==(const Fq6&, const Fq6&) = default;

  friend constexpr Fq6 operator+(const Fq6& a, const Fq6& b) { return {a.c0 + b.c0, a.c1 + b.c1, a.c2 + b.c2}; }
  friend constexpr Fq6 operator-(const Fq6& a, const Fq6& b) { return {a.c0 - b.c0, a.c1 - b.c1, a.c2 - b.c2}; }
  constexpr Fq6 operator-() const { return {-c0, -c1, -c2}; }
  friend Fq6 operator*(const Fq6& a, const Fq6& b);
  friend constexpr Fq6 operator*(const Fq6& a, const Fq2& b) { return {a.c0 * b, a.c1 * b, a.c2 * b}; }

  Fq6 square() const;
  constexpr Fq6 doubled() const { return {c0.doubled(), c1.doubled(), c2.doubled()}; }

  // Times v: (c0 + c1 v + c2 v^2) v = xi c2 + c0 v + c1 v^2.
  constexpr Fq6 mul_by_v() const { return {c2.mul_by_xi(), c0, c1}; }

  // Times the sparse element b0 + b1 v, in five Fq2 products.
  Fq6 mul_by_01(const Fq2& b0, const Fq2& b1) const;

  // nullopt for zero.
  std::optional<Fq6> inverse() const;
};

}  // namespace quarnel_bn254
