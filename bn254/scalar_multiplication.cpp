#include "bn254/scalar_multiplication.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace quarnel_bn254 {

namespace {

// Window width 5: digits odd and in [-15, 15], so a table of P, 3P, ..., 15P serves every digit, and
// a non-zero digit is followed by at least four zeros (an addition every sixth doubling on average).
constexpr int window_bits = 5;
constexpr std::size_t table_size = std::size_t{1} << (window_bits - 2);

// Width-w non-adjacent form, least significant digit first (Solinas; Hankerson, Menezes and Vanstone,
// "Guide to elliptic curve cryptography", algorithm 3.35).
std::vector<std::int8_t> window_naf(const Limbs& scalar) {
  constexpr std::uint64_t digit_mask = (std::uint64_t{1} << window_bits) - 1;
  constexpr std::int64_t half_window = std::int64_t{1} << (window_bits - 1);
  // One spare limb: adding back a negative digit may carry past 2^256.
  std::array<std::uint64_t, 5> k{scalar[0], scalar[1], scalar[2], scalar[3], 0};
  std::vector<std::int8_t> digits;
  digits.reserve(258);
  auto nonzero = [&k] { return (k[0] | k[1] | k[2] | k[3] | k[4]) != 0; };
  while (nonzero()) {
    std::int64_t digit = 0;
    if ((k[0] & 1) != 0) {
      digit = static_cast<std::int64_t>(k[0] & digit_mask);
      if (digit >= half_window) digit -= 2 * half_window;
      if (digit > 0) {
        // The low bits of k are the digit itself: no borrow.
        k[0] -= static_cast<std::uint64_t>(digit);
      } else {
        std::uint64_t carry = static_cast<std::uint64_t>(-digit);
        for (auto& limb : k) {
          limb += carry;
          carry = limb < carry ? 1 : 0;
        }
      }
    }
    digits.push_back(static_cast<std::int8_t>(digit));
    for (std::size_t i = 0; i + 1 < k.size(); ++i) k[i] = (k[i] >> 1) | (k[i + 1] << 63);
    k[4] >>= 1;
  }
  return digits;
}

// Straus's interleaving ("Shamir's trick" for many terms): one doubling chain, and for each term its
// own width-5 NAF digits looked up in a table of odd multiples, made affine together with one
// inversion so that every addition is a mixed one.
template <class Curve>
JacobianPoint<Curve> interleaved_sum(std::span<const AffinePoint<Curve>> points, std::span<const Limbs> scalars) {
  // A caller's broken invariant, not a value to handle: the program reports it as an internal fault.
  if (points.size() != scalars.size()) throw std::invalid_argument("multi-scalar sum over lists of different lengths");
  std::vector<std::vector<std::int8_t>> digits;
  digits.reserve(points.size());
  std::vector<JacobianPoint<Curve>> odd_multiples;
  odd_multiples.reserve(points.size() * table_size);
  std::size_t length = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    digits.push_back(points[i].infinity ? std::vector<std::int8_t>{} : window_naf(scalars[i]));
    length = std::max(length, digits.back().size());
    JacobianPoint<Curve> point = JacobianPoint<Curve>::from_affine(points[i]);
    JacobianPoint<Curve> twice = point.doubled();
    odd_multiples.push_back(point);
    for (std::size_t j = 1; j < table_size; ++j) odd_multiples.push_back(odd_multiples.back() + twice);
  }
  std::vector<AffinePoint<Curve>> table = to_affine_batch<Curve>(odd_multiples);

  JacobianPoint<Curve> sum = JacobianPoint<Curve>::identity();
  for (std::size_t position = length; position-- > 0;) {
    if (!sum.is_identity()) sum = sum.doubled();
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (position >= digits[i].size()) continue;
      int digit = digits[i][position];
      if (digit > 0) sum = sum + table[i * table_size + static_cast<std::size_t>(digit / 2)];
      if (digit < 0) sum = sum + -table[i * table_size + static_cast<std::size_t>(-digit / 2)];
    }
  }
  return sum;
}

}  // namespace

G1Jacobian scalar_mul(const G1Affine& point, const Limbs& scalar) {
  return interleaved_sum<G1Curve>(std::span(&point, 1), std::span(&scalar, 1));
}

G2Jacobian scalar_mul(const G2Affine& point, const Limbs& scalar) {
  return interleaved_sum<G2Curve>(std::span(&point, 1), std::span(&scalar, 1));
}

G1Jacobian multi_scalar_sum(std::span<const G1Affine> points, std::span<const Fr> scalars) {
  std::vector<Limbs> integers;
  integers.reserve(scalars.size());
  for (const Fr& scalar : scalars) integers.push_back(scalar.to_canonical());
  return interleaved_sum<G1Curve>(points, integers);
}

}  // namespace quarnel_bn254
