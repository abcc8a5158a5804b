#pragma once

#include <optional>

#include "bn254/prime_field.hpp"

namespace quarnel_bn254 {

// Fq2 = Fq[u]/(u^2 + 1): the element c0 + c1 u.
struct Fq2 {
  Fq c0;
  Fq c1;

  static constexpr Fq2 zero() { return {}; }
  static constexpr Fq2 one() { return {Fq::one(), Fq::zero()}; }

  constexpr bool is_zero() const { return c0.is_zero() && c1.is_zero(); }
  friend constexpr bool operator==(const Fq2&, const Fq2&) = default;

  friend constexpr Fq2 operator+(const Fq2& a, const Fq2& b) { return {a.c0 + b.c0, a.c1 + b.c1}; }
  friend constexpr Fq2 operator-(const Fq2& a, const Fq2& b) { return {a.c0 - b.c0, a.c1 - b.c1}; }
  constexpr Fq2 operator-() const { return {-c0, -c1}; }

  // Karatsuba: three base-field products instead of four, kept at double width so that only two
  // reductions are needed: c0 = a0 b0 - a1 b1, c1 = (a0 + a1)(b0 + b1) - a0 b0 - a1 b1.
  friend constexpr Fq2 operator*(const Fq2& a, const Fq2& b) {
    Fq::Wide v0 = Fq::wide_product(a.c0, b.c0);
    Fq::Wide v1 = Fq::wide_product(a.c1, b.c1);
    Fq::Wide sum_product = Fq::wide_product_of_sums(a.c0, a.c1, b.c0, b.c1);
    return {Fq::reduce(Fq::wide_difference_modular(v0, v1)),
            Fq::reduce(Fq::wide_difference(Fq::wide_difference(sum_product, v0), v1))};
  }
  friend constexpr Fq2 operator*(const Fq2& a, const Fq& b) { return {a.c0 * b, a.c1 * b}; }

  constexpr Fq2& operator+=(const Fq2& other) { return *this = *this + other; }
  constexpr Fq2& operator-=(const Fq2& other) { return *this = *this - other; }
  constexpr Fq2& operator*=(const Fq2& other) { return *this = *this * other; }

  // (c0 + c1 u)^2 = (c0 + c1)(c0 - c1) + 2 c0 c1 u: two products, their factors left unreduced.
  constexpr Fq2 square() const {
    return {Fq::reduce(Fq::wide_product_of_sum_and_difference(c0, c1)), Fq::reduce(Fq::wide_double_product(c0, c1))};
  }
  constexpr Fq2 doubled() const { return {c0.doubled(), c1.doubled()}; }
  constexpr Fq2 halved() const { return {c0.halved(), c1.halved()}; }

  // The p-power Frobenius: u^p = -u.
  constexpr Fq2 conjugate() const { return {c0, -c1}; }

  // Times the sextic non-residue xi = 9 + u: (9 c0 - c1) + (c0 + 9 c1) u, by additions alone.
  constexpr Fq2 mul_by_xi() const {
    Fq2 eight = doubled().doubled().doubled();
    return {eight.c0 + c0 - c1, eight.c1 + c1 + c0};
  }

  constexpr Fq2 pow(const Limbs& exponent) const {
    Fq2 result = one();
    for (std::size_t bit = limbs_bit_length(exponent); bit-- > 0;) {
      result = result.square();
      if (limbs_bit(exponent, bit)) result *= *this;
    }
    return result;
  }

  // 1 / (c0 + c1 u) = (c0 - c1 u) / (c0^2 + c1^2); nullopt for zero.
  constexpr std::optional<Fq2> inverse() const {
    std::optional<Fq> norm_inverse = (c0.square() + c1.square()).inverse();
    if (!norm_inverse) return std::nullopt;
    return Fq2{c0 * *norm_inverse, -(c1 * *norm_inverse)};
  }
};

// xi = 9 + u, the non-residue that builds Fq6 and Fq12 and defines the twist.
inline constexpr Fq2 xi{Fq::from_u64(9), Fq::one()};

}  // namespace quarnel_bn254
