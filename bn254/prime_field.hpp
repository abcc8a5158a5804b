#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bn254/constants.hpp"
#include "bn254/limbs.hpp"

namespace quarnel_bn254 {

// The integers modulo a prime m below 2^254, held in Montgomery form (a * 2^256 mod m) on four limbs.
// Every value is kept fully reduced, so equal elements have equal limbs. Multiplication is the
// coarsely integrated operand scanning (CIOS) Montgomery product of Koc, Acar and Kaliski, "Analyzing
// and comparing Montgomery multiplication algorithms" (IEEE Micro 1996); between its rounds the
// running value stays below 2m < 2^255, so four words hold it and the extra words of the general
// algorithm are not needed. Values stand only for public data: nothing here runs in constant time.
template <Limbs Modulus>
class PrimeField {
  static_assert(Modulus[3] < (std::uint64_t{1} << 62), "the modulus must stay below 2^254");
  static_assert((Modulus[0] & 1) != 0, "Montgomery form needs an odd modulus");

 public:
  static constexpr Limbs modulus = Modulus;

  // Zero.
  constexpr PrimeField() = default;

  static constexpr PrimeField zero() { return {}; }
  static constexpr PrimeField one() { return from_montgomery(montgomery_one); }
  static constexpr PrimeField from_u64(std::uint64_t value) {
    return from_montgomery(montgomery_product(Limbs{value, 0, 0, 0}, montgomery_square));
  }
  // The element of the integer `value`; nullopt when value >= m.
  static constexpr std::optional<PrimeField> from_canonical(const Limbs& value) {
    if (!less_than_modulus(value)) return std::nullopt;
    return from_montgomery(montgomery_product(value, montgomery_square));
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
    // On a borrow add m back; a select rather than a branch, as the borrow is a coin toss.
    return from_montgomery(add_modulus_if(difference, borrow != 0));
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
    Limbs value = add_modulus_if(montgomery_, (montgomery_[0] & 1) != 0);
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

  // Lazy reduction (Scott, "Implementing cryptographic pairings", 2007; Aranha, Karabina, Longa,
  // Gebotys and Lopez, EUROCRYPT 2011): sums and differences of products kept at double width and
  // reduced once. A Wide holds an integer below m * 2^256, the input range of the reduction.
  struct Wide {
    std::array<std::uint64_t, 8> limbs{};
  };

  // a * b, unreduced.
  static constexpr Wide wide_product(const PrimeField& a, const PrimeField& b) {
    return {multiply_wide(a.montgomery_, b.montgomery_)};
  }
  // (a0 + a1)(b0 + b1), the sums left unreduced (below 2m, so the product stays below 4m^2 < m 2^256).
  static constexpr Wide wide_product_of_sums(const PrimeField& a0, const PrimeField& a1, const PrimeField& b0,
                                             const PrimeField& b1) {
    return {multiply_wide(raw_sum(a0.montgomery_, a1.montgomery_), raw_sum(b0.montgomery_, b1.montgomery_))};
  }
  // (a + b)(a - b), the sum and the difference (as a + m - b) left unreduced.
  static constexpr Wide wide_product_of_sum_and_difference(const PrimeField& a, const PrimeField& b) {
    return {multiply_wide(raw_sum(a.montgomery_, b.montgomery_),
                          raw_sum(a.montgomery_, raw_difference(Modulus, b.montgomery_)))};
  }
  // 2 a b, the doubling left unreduced.
  static constexpr Wide wide_double_product(const PrimeField& a, const PrimeField& b) {
    return {multiply_wide(raw_sum(a.montgomery_, a.montgomery_), b.montgomery_)};
  }
  // a - b for a >= b.
  static constexpr Wide wide_difference(const Wide& a, const Wide& b) {
    Wide difference;
    unsigned char borrow = 0;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 8; ++i) difference.limbs[i] = subtract_with_borrow(a.limbs[i], b.limbs[i], borrow);
    return difference;
  }
  // a - b, plus m 2^256 when negative: the same residue, back in range.
  static constexpr Wide wide_difference_modular(const Wide& a, const Wide& b) {
    Wide difference;
    unsigned char borrow = 0;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 8; ++i) difference.limbs[i] = subtract_with_borrow(a.limbs[i], b.limbs[i], borrow);
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(borrow);
    unsigned char carry = 0;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < 4; ++i) {
      difference.limbs[i + 4] = add_with_carry(difference.limbs[i + 4], Modulus[i] & mask, carry);
    }
    return difference;
  }
  // The element a / 2^256 mod m, i.e. the Montgomery product whose halves were kept apart.
  static constexpr PrimeField reduce(const Wide& value) { return from_montgomery(montgomery_reduce(value.limbs)); }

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

  // value + m when `condition` holds; the caller knows the sum fits in four limbs.
  static constexpr Limbs add_modulus_if(const Limbs& value, bool condition) {
    unsigned char carry = 0;
    Limbs sum;
    sum[0] = add_with_carry(value[0], condition ? Modulus[0] : 0, carry);
    sum[1] = add_with_carry(value[1], condition ? Modulus[1] : 0, carry);
    sum[2] = add_with_carry(value[2], condition ? Modulus[2] : 0, carry);
    sum[3] = add_with_carry(value[3], condition ? Modulus[3] : 0, carry);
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
    // A select rather than a branch: after an addition the outcome is a coin toss.
    const bool keep_value = borrow != 0;
    return {keep_value ? value[0] : difference[0], keep_value ? value[1] : difference[1],
            keep_value ? value[2] : difference[2], keep_value ? value[3] : difference[3]};
  }

  // a * b / 2^256 mod m for a, b < m. Each round adds a * b[i], then the multiple of m that clears
  // the lowest word, and shifts down one word. The four products of a round are independent, and
  // their halves are summed in explicit carry chains, the form GCC turns into the fewest instructions.
  static constexpr Limbs montgomery_product(const Limbs& a, const Limbs& b) {
    std::uint64_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < 4; ++i) {
      Uint128 p0 = static_cast<Uint128>(a[0]) * b[i];
      Uint128 p1 = static_cast<Uint128>(a[1]) * b[i];
      Uint128 p2 = static_cast<Uint128>(a[2]) * b[i];
      Uint128 p3 = static_cast<Uint128>(a[3]) * b[i];
      unsigned char carry = 0;
      t0 = add_with_carry(t0, low(p0), carry);
      t1 = add_with_carry(t1, low(p1), carry);
      t2 = add_with_carry(t2, low(p2), carry);
      t3 = add_with_carry(t3, low(p3), carry);
      std::uint64_t t4 = carry;
      carry = 0;
      t1 = add_with_carry(t1, high(p0), carry);
      t2 = add_with_carry(t2, high(p1), carry);
      t3 = add_with_carry(t3, high(p2), carry);
      t4 += high(p3) + carry;

      std::uint64_t factor = t0 * negated_modulus_inverse;
      Uint128 q0 = static_cast<Uint128>(factor) * Modulus[0];
      Uint128 q1 = static_cast<Uint128>(factor) * Modulus[1];
      Uint128 q2 = static_cast<Uint128>(factor) * Modulus[2];
      Uint128 q3 = static_cast<Uint128>(factor) * Modulus[3];
      carry = 0;
      add_with_carry(t0, low(q0), carry);  // zero by the choice of factor; only its carry counts
      t1 = add_with_carry(t1, low(q1), carry);
      t2 = add_with_carry(t2, low(q2), carry);
      t3 = add_with_carry(t3, low(q3), carry);
      t4 += carry;
      carry = 0;
      t0 = add_with_carry(t1, high(q0), carry);
      t1 = add_with_carry(t2, high(q1), carry);
      t2 = add_with_carry(t3, high(q2), carry);
      t3 = t4 + high(q3) + carry;
    }
    return subtract_modulus_once({t0, t1, t2, t3});
  }

  // value - m when value >= m, for a value below 2m coming out of a Montgomery reduction. It is at or
  // above m only rarely (about m / 4R of the time: Walter, "Montgomery exponentiation needs no final
  // subtractions", Electronics Letters 1999), so a branch that is almost never taken beats a mask.
  static constexpr Limbs subtract_modulus_once(const Limbs& value) {
    unsigned char borrow = 0;
    Limbs reduced;
    reduced[0] = subtract_with_borrow(value[0], Modulus[0], borrow);
    reduced[1] = subtract_with_borrow(value[1], Modulus[1], borrow);
    reduced[2] = subtract_with_borrow(value[2], Modulus[2], borrow);
    reduced[3] = subtract_with_borrow(value[3], Modulus[3], borrow);
    if (borrow != 0) return value;
    return reduced;
  }

  // a + b without reduction, for operands whose sum the caller knows to fit in four limbs.
  static constexpr Limbs raw_sum(const Limbs& a, const Limbs& b) {
    unsigned char carry = 0;
    Limbs sum;
    sum[0] = add_with_carry(a[0], b[0], carry);
    sum[1] = add_with_carry(a[1], b[1], carry);
    sum[2] = add_with_carry(a[2], b[2], carry);
    sum[3] = add_with_carry(a[3], b[3], carry);
    return sum;
  }

  // a - b for a >= b, without reduction.
  static constexpr Limbs raw_difference(const Limbs& a, const Limbs& b) {
    unsigned char borrow = 0;
    Limbs difference;
    difference[0] = subtract_with_borrow(a[0], b[0], borrow);
    difference[1] = subtract_with_borrow(a[1], b[1], borrow);
    difference[2] = subtract_with_borrow(a[2], b[2], borrow);
    difference[3] = subtract_with_borrow(a[3], b[3], borrow);
    return difference;
  }

  // The full 512-bit product, schoolbook.
  static constexpr std::array<std::uint64_t, 8> multiply_wide(const Limbs& a, const Limbs& b) {
    std::array<std::uint64_t, 8> t{};
#pragma GCC unroll 4
    for (std::size_t i = 0; i < 4; ++i) {
      std::uint64_t carry = 0;
      t[i] = multiply_add(a[0], b[i], t[i], carry);
      t[i + 1] = multiply_add(a[1], b[i], t[i + 1], carry);
      t[i + 2] = multiply_add(a[2], b[i], t[i + 2], carry);
      t[i + 3] = multiply_add(a[3], b[i], t[i + 3], carry);
      t[i + 4] = carry;
    }
    return t;
  }

  // Montgomery reduction of t < m 2^256 to t / 2^256 mod m: four rounds, each adding the multiple of
  // m that clears the lowest remaining word. The sums stay below 2 m 2^256 < 2^512.
  static constexpr Limbs montgomery_reduce(const std::array<std::uint64_t, 8>& t) {
    std::uint64_t t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3], t4 = t[4], t5 = t[5], t6 = t[6], t7 = t[7];
    unsigned char pending = 0;
    reduction_round(t0, t1, t2, t3, t4, pending);
    reduction_round(t1, t2, t3, t4, t5, pending);
    reduction_round(t2, t3, t4, t5, t6, pending);
    reduction_round(t3, t4, t5, t6, t7, pending);
    return subtract_modulus_once({t4, t5, t6, t7});
  }

  // One round on the five words from the one to clear upwards. `pending` carries the round's overflow
  // (up to 2) to the top word of the next round, which sits one word higher.
  static constexpr void reduction_round(std::uint64_t& w0, std::uint64_t& w1, std::uint64_t& w2, std::uint64_t& w3,
                                        std::uint64_t& w4, unsigned char& pending) {
    std::uint64_t factor = w0 * negated_modulus_inverse;
    Uint128 q0 = static_cast<Uint128>(factor) * Modulus[0];
    Uint128 q1 = static_cast<Uint128>(factor) * Modulus[1];
    Uint128 q2 = static_cast<Uint128>(factor) * Modulus[2];
    Uint128 q3 = static_cast<Uint128>(factor) * Modulus[3];
    unsigned char carry = 0;
    add_with_carry(w0, low(q0), carry);  // zero by the choice of factor; only its carry counts
    w1 = add_with_carry(w1, low(q1), carry);
    w2 = add_with_carry(w2, low(q2), carry);
    w3 = add_with_carry(w3, low(q3), carry);
    w4 = add_with_carry(w4, pending, carry);
    unsigned char high_carry = 0;
    w1 = add_with_carry(w1, high(q0), high_carry);
    w2 = add_with_carry(w2, high(q1), high_carry);
    w3 = add_with_carry(w3, high(q2), high_carry);
    w4 = add_with_carry(w4, high(q3), high_carry);
    pending = static_cast<unsigned char>(carry + high_carry);
  }

  static constexpr std::uint64_t low(Uint128 value) { return static_cast<std::uint64_t>(value); }
  static constexpr std::uint64_t high(Uint128 value) { return static_cast<std::uint64_t>(value >> 64); }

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

  static constexpr std::uint64_t negated_modulus_inverse = negated_inverse();
  static constexpr Limbs montgomery_one = power_of_two(256);
  static constexpr Limbs montgomery_square = power_of_two(512);

  Limbs montgomery_{};
};

// The base field of BN254: point coordinates.
using Fq = PrimeField<base_modulus>;
// The scalar field of BN254: scalars and public inputs.
using Fr = PrimeField<scalar_modulus>;

}  // namespace quarnel_bn254
