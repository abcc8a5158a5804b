#pragma once

#include <cstdint>
#include <optional>

#include "bn254/constants.hpp"
#include "bn254/limbs.hpp"

namespace quarnel_bn254 {

// The integers modulo a prime m below 2^254, held in Montgomery form (a * 2^256 mod m) on four limbs.
// Every value is kept fully reduced, so equal elements have equal limbs. Multiplication is the
// coarsely integrated operand scanning (CIOS) Montgomery product of Koc, Acar and Kaliski, "Analyzing
// and comparing Montgomery multiplication algorithms" (IEEE Micro 1996), without its fifth word: with
// the top limb of m below 2^62 the running sum never outgrows four limbs (the "no-carry" observation
// of gnark-crypto's field generator).
template <Limbs Modulus>
class PrimeField {
  static_assert(Modulus[3] < (std::uint64_t{1} << 62), "the modulus must stay below 2^254");
  static_assert((Modulus[0] & 1) != 0, "Montgomery form needs an odd modulus");

 public:
  static constexpr Limbs kModulus = Modulus;

  // Zero.
  constexpr PrimeField() = default;

  static constexpr PrimeField zero() { return {}; }
  static constexpr PrimeField one() { return from_montgomery(kMontgomeryOne); }
  static constexpr PrimeField from_u64(std::uint64_t value) {
    return from_montgomery(montgomery_product(Limbs{value, 0, 0, 0}, kMontgomerySquare));
  }
  // The element of the integer `value`; nullopt when value >= m.
  static constexpr std::optional<PrimeField> from_canonical(const Limbs& value) {
    if (!less_than_modulus(value)) return std::nullopt;
    return from_montgomery(montgomery_product(value, kMontgomerySquare));
  }
  // The integer in [0, m) that this element stands for.
  constexpr Limbs to_canonical() const { return montgomery_product(montgomery_, Limbs{1, 0, 0, 0}); }

  constexpr bool is_zero() const { return (montgomery_[0] | montgomery_[1] | montgomery_[2] | montgomery_[3]) == 0; }
  friend constexpr bool operator==(const PrimeField&, const PrimeField&) = default;

  friend constexpr PrimeField operator+(const PrimeField& a, const PrimeField& b) {
    // Both are below m < 2^254, so the sum fits in four limbs.
    const Limbs& x = a.montgomery_;
    const Limbs& y = b.montgomery_;
    unsigned char carry = 0;
    Limbs sum;
    sum[0] = add_with_carry(x[0], y[0], carry);
    sum[1] = add_with_carry(x[1], y[1], carry);
    sum[2] = add_with_carry(x[2], y[2], carry);
    sum[3] = add_with_carry(x[3], y[3], carry);
    return from_montgomery(subtract_modulus_if_reached(sum));
  }

  friend constexpr PrimeField operator-(const PrimeField& a, const PrimeField& b) {
    const Limbs& x = a.montgomery_;
    const Limbs& y = b.montgomery_;
    unsigned char borrow = 0;
    Limbs difference;
    difference[0] = subtract_with_borrow(x[0], y[0], borrow);
    difference[1] = subtract_with_borrow(x[1], y[1], borrow);
    difference[2] = subtract_with_borrow(x[2], y[2], borrow);
    difference[3] = subtract_with_borrow(x[3], y[3], borrow);
    // On a borrow add m back; a mask rather than a branch, as the borrow is a coin toss.
    return from_montgomery(add_masked_modulus(difference, 0 - static_cast<std::uint64_t>(borrow)));
  }

  constexpr PrimeField operator-() const { return PrimeField() - *this; }

  friend constexpr PrimeField operator*(const PrimeField& a, const PrimeField& b) {
    return from_montgomery(montgomery_product(a.montgomery_, b.montgomery_));
  }

  constexpr PrimeField& operator+=(const PrimeField& other) { return *this = *this + other; }
  constexpr PrimeField& operator-=(const PrimeField& other) { return *this = *this - other; }
  constexpr PrimeField& operator*=(const PrimeField& other) { return *this = *this * other; }

  constexpr PrimeField square() const { return *this * *this; }
  constexpr PrimeField doubled() const { return *this + *this; }

  // this / 2: an odd representative gets m added first (the sum stays below 2^255).
  constexpr PrimeField halved() const {
    Limbs value = add_masked_modulus(montgomery_, 0 - (montgomery_[0] & 1));
    value[0] = (value[0] >> 1) | (value[1] << 63);
    value[1] = (value[1] >> 1) | (value[2] << 63);
    value[2] = (value[2] >> 1) | (value[3] << 63);
    value[3] >>= 1;
    return from_montgomery(value);
  }

  constexpr PrimeField pow(const Limbs& exponent) const {
    PrimeField result = one();
    for (std::size_t bit = limbs_bit_length(exponent); bit-- > 0;) {
      result = result.square();
      if (limbs_bit(exponent, bit)) result *= *this;
    }
    return result;
  }

  // The multiplicative inverse by Fermat's little theorem (a^(m-2)); nullopt for zero.
  constexpr std::optional<PrimeField> inverse() const {
    if (is_zero()) return std::nullopt;
    return pow(limbs_minus_small(Modulus, 2));
  }

 private:
  static constexpr PrimeField from_montgomery(const Limbs& limbs) {
    PrimeField element;
    element.montgomery_ = limbs;
    return element;
  }

  static constexpr bool less_than_modulus(const Limbs& value) {
    for (std::size_t i = 4; i-- > 0;) {
      if (value[i] != Modulus[i]) return value[i] < Modulus[i];
    }
    return false;
  }

  // value + (m & mask); the caller knows the sum fits in four limbs.
  static constexpr Limbs add_masked_modulus(const Limbs& value, std::uint64_t mask) {
    unsigned char carry = 0;
    Limbs sum;
    sum[0] = add_with_carry(value[0], Modulus[0] & mask, carry);
    sum[1] = add_with_carry(value[1], Modulus[1] & mask, carry);
    sum[2] = add_with_carry(value[2], Modulus[2] & mask, carry);
    sum[3] = add_with_carry(value[3], Modulus[3] & mask, carry);
    return sum;
  }

  // value - m when value >= m; value must be below 2m.
  static constexpr Limbs subtract_modulus_if_reached(const Limbs& value) {
    unsigned char borrow = 0;
    Limbs difference;
    difference[0] = subtract_with_borrow(value[0], Modulus[0], borrow);
    difference[1] = subtract_with_borrow(value[1], Modulus[1], borrow);
    difference[2] = subtract_with_borrow(value[2], Modulus[2], borrow);
    difference[3] = subtract_with_borrow(value[3], Modulus[3], borrow);
    std::uint64_t keep_value = 0 - static_cast<std::uint64_t>(borrow);
    return {(value[0] & keep_value) | (difference[0] & ~keep_value),
            (value[1] & keep_value) | (difference[1] & ~keep_value),
            (value[2] & keep_value) | (difference[2] & ~keep_value),
            (value[3] & keep_value) | (difference[3] & ~keep_value)};
  }

  // a * b / 2^256 mod m for a, b < m. Each round adds a * b[i], then the multiple of m that clears
  // the lowest word, and shifts down one word.
  static constexpr Limbs montgomery_product(const Limbs& a, const Limbs& b) {
    std::uint64_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < 4; ++i) {
      std::uint64_t product_carry = 0;
      std::uint64_t reduction_carry = 0;
      t0 = multiply_add(a[0], b[i], t0, product_carry);
      std::uint64_t factor = t0 * kNegatedInverse;
      multiply_add(factor, Modulus[0], t0, reduction_carry);
      t1 = multiply_add(a[1], b[i], t1, product_carry);
      t0 = multiply_add(factor, Modulus[1], t1, reduction_carry);
      t2 = multiply_add(a[2], b[i], t2, product_carry);
      t1 = multiply_add(factor, Modulus[2], t2, reduction_carry);
      t3 = multiply_add(a[3], b[i], t3, product_carry);
      t2 = multiply_add(factor, Modulus[3], t3, reduction_carry);
      t3 = product_carry + reduction_carry;
    }
    // The result is below 2m, and at or above m only rarely (about m / 4R of the time, Walter,
    // "Montgomery exponentiation needs no final subtractions", Electronics Letters 1999), so a
    // branch that is almost never taken beats a mask.
    unsigned char borrow = 0;
    Limbs reduced;
    reduced[0] = subtract_with_borrow(t0, Modulus[0], borrow);
    reduced[1] = subtract_with_borrow(t1, Modulus[1], borrow);
    reduced[2] = subtract_with_borrow(t2, Modulus[2], borrow);
    reduced[3] = subtract_with_borrow(t3, Modulus[3], borrow);
    if (borrow != 0) return {t0, t1, t2, t3};
    return reduced;
  }

  // -m^-1 mod 2^64 by Newton's iteration, each step doubling the number of correct low bits.
  static constexpr std::uint64_t negated_inverse() {
    std::uint64_t inverse = 1;
    for (int i = 0; i < 6; ++i) inverse *= 2 - Modulus[0] * inverse;
    return 0 - inverse;
  }

  // 2^bits mod m, by doubling.
  static constexpr Limbs power_of_two(std::size_t bits) {
    Limbs value{1, 0, 0, 0};
    for (std::size_t i = 0; i < bits; ++i) {
      value = subtract_modulus_if_reached(
          {value[0] << 1, (value[1] << 1) | (value[0] >> 63), (value[2] << 1) | (value[1] >> 63),
           (value[3] << 1) | (value[2] >> 63)});
    }
    return value;
  }

  static constexpr std::uint64_t kNegatedInverse = negated_inverse();
  static constexpr Limbs kMontgomeryOne = power_of_two(256);
  static constexpr Limbs kMontgomerySquare = power_of_two(512);

  Limbs montgomery_{};
};

// The base field of BN254: point coordinates.
using Fq = PrimeField<kBaseModulus>;
// The scalar field of BN254: scalars and public inputs.
using Fr = PrimeField<kScalarModulus>;

}  // namespace quarnel_bn254
