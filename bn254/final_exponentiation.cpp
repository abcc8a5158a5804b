#include "bn254/final_exponentiation.hpp"

#include <array>

#include "bn254/constants.hpp"

namespace quarnel_bn254 {

namespace {

// x in width-4 non-adjacent form: 14 non-zero digits among 63, each one of +-1, +-3, +-5, +-7.
constexpr NonAdjacentForm seed_digits = non_adjacent_form(seed, 4);

// f^x for f in the cyclotomic subgroup: 62 cyclotomic squarings and 13 products with the odd powers
// f, f^3, f^5, f^7, or for negative digits with their inverses, which here are free conjugates.
Fq12 cyclotomic_power_by_seed(const Fq12& f) {
  const Fq12 f2 = f.cyclotomic_square();
  std::array<Fq12, 4> odd_powers{f};
  for (std::size_t i = 1; i < odd_powers.size(); ++i) odd_powers[i] = odd_powers[i - 1] * f2;
  auto power = [&odd_powers](int digit) {
    const Fq12& positive = odd_powers[static_cast<std::size_t>((digit < 0 ? -digit : digit) / 2)];
    return digit < 0 ? positive.conjugate() : positive;
  };
  Fq12 result = power(seed_digits.digits[seed_digits.length - 1]);
  for (std::size_t i = seed_digits.length - 1; i-- > 0;) {
    result = result.cyclotomic_square();
    if (seed_digits.digits[i] != 0) result *= power(seed_digits.digits[i]);
  }
  return result;
}

Fq12 cyclotomic_power_by_negated_seed(const Fq12& f) { return cyclotomic_power_by_seed(f).conjugate(); }

}  // namespace

std::optional<Fq12> final_exponentiation(const Fq12& value) {
  std::optional<Fq12> inverse = value.inverse();
  if (!inverse) return std::nullopt;

  // Easy part, (p^6 - 1)(p^2 + 1): Frobenius maps and one inversion. The result lies in the
  // cyclotomic subgroup, where cyclotomic squaring applies and inversion is conjugation.
  Fq12 f = value.conjugate() * *inverse;
  f = f.frobenius_square() * f;

  // Hard part, (p^4 - p^2 + 1)/r times m = 2x(6x^2 + 3x + 1), by the addition chain of
  // Fuentes-Castaneda, Knapp and Rodriguez-Henriquez, "Faster hashing to G2" (SAC 2011):
  //   m (p^4 - p^2 + 1)/r = l0 + l1 p + l2 p^2 + l3 p^3, an identity of integers, with
  //   l0 = 12x^3 + 12x^2 + 6x + 1, l1 = 12x^3 + 6x^2 + 4x, l2 = 12x^3 + 6x^2 + 6x, l3 = 12x^3 + 6x^2 + 4x - 1.
  // Three powers by x, three cyclotomic squarings, ten products, three Frobenius maps. The exponent
  // of f reached at each step is noted on the right, written with z = -x.
  Fq12 y0 = cyclotomic_power_by_negated_seed(f);   // z
  Fq12 y1 = y0.cyclotomic_square();                // 2z
  Fq12 y2 = y1.cyclotomic_square();                // 4z
  Fq12 y3 = y2 * y1;                               // 6z
  Fq12 y4 = cyclotomic_power_by_negated_seed(y3);  // 6z^2
  Fq12 y5 = y4.cyclotomic_square();                // 12z^2
  Fq12 y6 = cyclotomic_power_by_negated_seed(y5);  // 12z^3
  y3 = y3.conjugate();                             // -6z
  y6 = y6.conjugate();                             // -12z^3
  Fq12 y7 = y6 * y4;                               // -12z^3 + 6z^2
  Fq12 y8 = y7 * y3;                               // -12z^3 + 6z^2 - 6z
  Fq12 y9 = y8 * y1;                               // -12z^3 + 6z^2 - 4z
  Fq12 y10 = y8 * y4;                              // -12z^3 + 12z^2 - 6z
  Fq12 y11 = y10 * f;                              // -12z^3 + 12z^2 - 6z + 1
  Fq12 y13 = y9.frobenius() * y11;                 // + p (-12z^3 + 6z^2 - 4z)
  Fq12 y14 = y8.frobenius_square() * y13;          // + p^2 (-12z^3 + 6z^2 - 6z)
  Fq12 y15 = (f.conjugate() * y9).frobenius_cube();  // p^3 (-12z^3 + 6z^2 - 4z - 1)
  return y15 * y14;
}

}  // namespace quarnel_bn254
