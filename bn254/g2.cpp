#include "bn254/g2.hpp"

#include "bn254/constants.hpp"
#include "bn254/frobenius_coefficients.hpp"

namespace quarnel_bn254 {

namespace {

constexpr Fq canonical(const Limbs& value) { return *Fq::from_canonical(value); }

constexpr NonAdjacentForm kPsiEigenvalueDigits = non_adjacent_form(kPsiEigenvalue);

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
  return {point.x.conjugate() * kFrobeniusGamma1[2], point.y.conjugate() * kFrobeniusGamma1[3], false};
}

// Conjugation is a field automorphism, so it passes through the Jacobian quotients X/Z^2 and Y/Z^3.
G2Jacobian twisted_frobenius(const G2Jacobian& point) {
  return {point.x.conjugate() * kFrobeniusGamma1[2], point.y.conjugate() * kFrobeniusGamma1[3], point.z.conjugate()};
}

// A point Q of the twist is in G2 exactly when psi(Q) = [6x^2] Q, 6x^2 being p mod r: El Housni,
// Guillevic and Piellard, "Co-factor clearing and subgroup membership testing on pairing-friendly
// curves" (AFRICACRYPT 2022, eprint 2022/352), and Dai, Lin, Zhao and Zhou, "Fast subgroup membership
// testing for G1, G2 and GT on pairing-friendly curves" (eprint 2022/348), for BN curves. A 127-bit
// multiplication instead of the 254-bit [r] Q = 0; the tests hold the two against each other.
bool is_in_prime_subgroup(const G2Affine& point) {
  if (point.infinity) return true;
  G2Affine negated = -point;
  const NonAdjacentForm& naf = kPsiEigenvalueDigits;
  G2Jacobian multiple = G2Jacobian::from_affine(point);
  for (std::size_t i = naf.length - 1; i-- > 0;) {
    multiple = multiple.doubled();
    if (naf.digits[i] == 1) multiple = multiple + point;
    if (naf.digits[i] == -1) multiple = multiple + negated;
  }
  return multiple == G2Jacobian::from_affine(twisted_frobenius(point));
}

}  // namespace quarnel_bn254
