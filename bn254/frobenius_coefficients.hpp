#pragma once

#include <array>

#include "bn254/constants.hpp"
#include "bn254/fq2.hpp"

namespace quarnel_bn254 {

// Since w^6 = xi and p = 1 (mod 6), (w^k)^(p^n) = xi^(k (p^n - 1)/6) w^k. These factors make the
// Frobenius maps of Fq12 cheap, and, with k = 2 and k = 3, the twisted Frobenius of G2 points.
// All are derived here at compile time from xi and p alone:
//   gamma1[k] = xi^(k (p - 1)/6),
//   gamma2[k] = xi^(k (p^2 - 1)/6) = gamma1[k] * gamma1[k]^p = gamma1[k] * conj(gamma1[k]), which lies in Fq,
//   gamma3[k] = xi^(k (p^3 - 1)/6) = gamma1[k] * gamma2[k]^p = gamma1[k] * gamma2[k].
namespace frobenius_detail {

constexpr std::array<Fq2, 6> first_power_coefficients() {
  Fq2 step = xi.pow(limbs_divided_by_small(limbs_minus_small(base_modulus, 1), 6));
  std::array<Fq2, 6> coefficients{Fq2::one()};
  for (std::size_t k = 1; k < 6; ++k) coefficients[k] = coefficients[k - 1] * step;
  return coefficients;
}

}  // namespace frobenius_detail

inline constexpr std::array<Fq2, 6> frobenius_gamma1 = frobenius_detail::first_power_coefficients();

inline constexpr std::array<Fq, 6> frobenius_gamma2 = [] {
  std::array<Fq, 6> coefficients;
  for (std::size_t k = 0; k < 6; ++k) coefficients[k] = (frobenius_gamma1[k] * frobenius_gamma1[k].conjugate()).c0;
  return coefficients;
}();

inline constexpr std::array<Fq2, 6> frobenius_gamma3 = [] {
  std::array<Fq2, 6> coefficients;
  for (std::size_t k = 0; k < 6; ++k) coefficients[k] = frobenius_gamma1[k] * frobenius_gamma2[k];
  return coefficients;
}();

}  // namespace quarnel_bn254
