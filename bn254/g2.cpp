#include "bn254/g2.hpp"

#include "bn254/constants.hpp"
#include "bn254/frobenius_coefficients.hpp"

namespace quarnel_bn254 {

namespace {

constexpr Fq canonical(const Limbs& value) { return *Fq::from_canonical(value); }

constexpr NonAdjacentForm seed_digits = non_adjacent_form(seed);

}  // namespace

G2Affine g2_generator() {
  static constexpr G2Affine generator{
      {canonical({0x46debd5cd992f6ed, 0x674322d4f75edadd, 0x426a00665e5c4479, 0x1800deef121f1e76}),
       canonical({0x97e485b7aef312c2, 0xf1aa493335a9e712, 0x7260bfb731fb5d25, 0x198e9393920d483a})},
      {canonical({0x4ce6cc0166fa7daa, 0xe3d1e7690c43d37b, 0x4aab71808dcb408f, 0x12c85ea5db8c6deb}),
       canonical({0x55acdadcd122975b, 0xbc4b313370b38ef3, 0xec9e99ad690c3395, 0x090689d0585ff075})},
      false};
  return generator;
}

G2Affine twisted_frobenius(const G2Affine& point) {
  if (point.infinity) return point;
  return {point.x.conjugate() * frobenius_gamma1[2], point.y.conjugate() * frobenius_gamma1[3], false};
}

// Conjugation is a field automorphism, so it passes through the Jacobian quotients X/Z^2 and Y/Z^3.
G2Jacobian twisted_frobenius(const G2Jacobian& point) {
  return {point.x.conjugate() * frobenius_gamma1[2], point.y.conjugate() * frobenius_gamma1[3], point.z.conjugate()};
}

// A point Q of the twist is in G2 exactly when [x + 1] Q + psi([x] Q) + psi^2([x] Q) = psi^3([2x] Q):
// Dai, Lin, Zhao and Zhou, "Fast subgroup membership testing for G1, G2 and GT on pairing-friendly
// curves" (eprint 2022/348), after Scott, "A note on group membership tests for
// G1, G2 and GT on BLS pairing-friendly curves" (eprint 2021/1130). On G2, psi is multiplication by
// p = 6x^2 (mod r), and x + 1 + 6x^3 + 36x^5 - 432x^7 = 0 (mod r), so G2 passes; that no other point
// does is the papers' result, and the tests confirm it on a point of each prime order dividing the
// cofactor. One 63-bit multiplication where [r] Q = 0 takes a 254-bit one.
bool is_in_prime_subgroup(const G2Affine& point) {
  if (point.infinity) return true;
  const G2Affine negated = -point;
  G2Jacobian x_q = G2Jacobian::from_affine(point);
  for (std::size_t i = seed_digits.length - 1; i-- > 0;) {
    x_q = x_q.doubled();
    if (seed_digits.digits[i] == 1) x_q = x_q + point;
    if (seed_digits.digits[i] == -1) x_q = x_q + negated;
  }
  const G2Jacobian psi_x_q = twisted_frobenius(x_q);
  const G2Jacobian psi2_x_q = twisted_frobenius(psi_x_q);
  const G2Jacobian left = x_q + point + psi_x_q + psi2_x_q;
  const G2Jacobian right = twisted_frobenius(twisted_frobenius(twisted_frobenius(x_q.doubled())));
  return left == right;
}

}  // namespace quarnel_bn254
