#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace quarnel_bn254 {

// A 256-bit integer as four 64-bit limbs, least significant first.
using Limbs = std::array<std::uint64_t, 4>;

__extension__ typedef unsigned __int128 Uint128;

// One step of a carry chain: a + b + carry, the new carry (0 or 1) left in `carry`. On x86-64 the
// intrinsic gives GCC's code a single add-with-carry where the 128-bit sum gives it several moves.
constexpr std::uint64_t add_with_carry(std::uint64_t a, std::uint64_t b, unsigned char& carry) {
#if defined(__x86_64__)
  if !consteval {
    unsigned long long sum;
    carry = _addcarry_u64(carry, a, b, &sum);
    return sum;
  }
#endif
  Uint128 sum = static_cast<Uint128>(a) + b + carry;
  carry = static_cast<unsigned char>(sum >> 64);
  return static_cast<std::uint64_t>(sum);
}

// One step of a borrow chain: a - b - borrow, the new borrow (0 or 1) left in `borrow`.
constexpr std::uint64_t subtract_with_borrow(std::uint64_t a, std::uint64_t b, unsigned char& borrow) {
#if defined(__x86_64__)
  if !consteval {
    unsigned long long difference;
    borrow = _subborrow_u64(borrow, a, b, &difference);
    return difference;
  }
#endif
  Uint128 difference = static_cast<Uint128>(a) - b - borrow;
  borrow = static_cast<unsigned char>((difference >> 64) & 1);
  return static_cast<std::uint64_t>(difference);
}

// a * b + c + carry, which always fits in 128 bits; the high word is left in `carry`.
constexpr std::uint64_t multiply_add(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t& carry) {
  Uint128 t = static_cast<Uint128>(a) * b + c + carry;
  carry = static_cast<std::uint64_t>(t >> 64);
  return static_cast<std::uint64_t>(t);
}

constexpr bool limbs_bit(const Limbs& value, std::size_t index) {
  return ((value[index / 64] >> (index % 64)) & 1) != 0;
}

// Index of the highest set bit plus one; 0 for zero.
constexpr std::size_t limbs_bit_length(const Limbs& value) {
  for (std::size_t limb = value.size(); limb-- > 0;) {
    if (value[limb] != 0) return limb * 64 + 64 - static_cast<std::size_t>(__builtin_clzll(value[limb]));
  }
  return 0;
}

constexpr Limbs limbs_minus_small(const Limbs& value, std::uint64_t subtrahend) {
  Limbs out = value;
  std::uint64_t borrow = subtrahend;
  for (auto& limb : out) {
    std::uint64_t before = limb;
    limb -= borrow;
    borrow = before < borrow ? 1 : 0;
  }
  return out;
}

constexpr Limbs limbs_divided_by_small(const Limbs& value, std::uint64_t divisor) {
  Limbs out{};
  Uint128 remainder = 0;
  for (std::size_t limb = value.size(); limb-- > 0;) {
    Uint128 current = (remainder << 64) | value[limb];
    out[limb] = static_cast<std::uint64_t>(current / divisor);
    remainder = current % divisor;
  }
  return out;
}

// Width-w non-adjacent form of a fixed exponent or loop count: odd digits below 2^(w-1) in absolute
// value, least significant first, at most one non-zero digit among any w adjacent ones. Width 2 gives
// digits in {-1, 0, 1}, a third of them non-zero on average against half of the binary digits.
struct NonAdjacentForm {
  std::array<std::int8_t, 130> digits{};
  std::size_t length = 0;
};

constexpr NonAdjacentForm non_adjacent_form(Uint128 value, unsigned width = 2) {
  const Uint128 window = Uint128{1} << width;
  NonAdjacentForm naf;
  while (value != 0) {
    int digit = 0;
    if ((value & 1) != 0) {
      digit = static_cast<int>(value % window);
      if (digit >= static_cast<int>(window / 2)) digit -= static_cast<int>(window);
      value = digit > 0 ? value - static_cast<Uint128>(digit) : value + static_cast<Uint128>(-digit);
    }
    naf.digits[naf.length++] = static_cast<std::int8_t>(digit);
    value >>= 1;
  }
  return naf;
}

}  // namespace quarnel_bn254
