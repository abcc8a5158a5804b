#pragma once

#include <optional>

#include "bn254/fq6.hpp"

namespace quarnel_bn254 {

// Fq12 = Fq6[w]/(w^2 - v): the element c0 + c1 w. Pairing values lie in its order-r subgroup GT,
// inside the cyclotomic subgroup (the elements whose order divides p^4 - p^2 + 1).
struct Fq12 {
  Fq6 c0;
  Fq6 c1;

  static constexpr Fq12 zero() { return {}; }
  static constexpr Fq12 one() { return {Fq6::one(), Fq6::zero()}; }

  constexpr bool is_zero() const { return c0.is_zero() && c1.is_zero(); }
  friend constexpr bool operator==(const Fq12&, const Fq12&) = default;

  friend Fq12 operator*(const Fq12& a, const Fq12& b);
  Fq12& operator*=(const Fq12& other) { return *this = *this * other; }
  Fq12 square() const;

  // The p^6-power Frobenius; the inverse of an element of the cyclotomic subgroup.
  constexpr Fq12 conjugate() const { return {c0, -c1}; }

  // nullopt for zero.
  std::optional<Fq12> inverse() const;

  // x -> x^p, x^(p^2), x^(p^3).
  Fq12 frobenius() const;
  Fq12 frobenius_square() const;
  Fq12 frobenius_cube() const;

  // The square of an element of the cyclotomic subgroup (any value after the easy part of the final
  // exponentiation), about half the cost of square(); for other elements the result is meaningless.
  Fq12 cyclotomic_square() const;

  // Times the sparse line value d0 + d3 w + d4 v w (a D-type twist line: coefficients 0, 3 and 4 of
  // the Fq2 basis 1, v, v^2, w, v w, v^2 w), in thirteen Fq2 products instead of eighteen.
  Fq12 mul_by_line(const Fq2& d0, const Fq2& d3, const Fq2& d4) const;
};

}  // namespace quarnel_bn254
