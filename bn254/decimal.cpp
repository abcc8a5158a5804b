#include "bn254/decimal.hpp"

#include <array>
#include <cstdint>

namespace quarnel_bn254 {

namespace {

constexpr int digits_per_chunk = 19;  // 10^19 < 2^64

template <class Field>
constexpr std::array<Field, digits_per_chunk + 1> first_powers_of_ten() {
  std::array<Field, digits_per_chunk + 1> powers{Field::one()};
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * Field::from_u64(10);
  return powers;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Horner's rule in the field itself, nineteen digits at a time, reduces as it reads, so texts of any
// length cost one product per chunk.
template <class Field>
std::optional<Field> from_decimal(std::string_view text) {
  static constexpr std::array<Field, digits_per_chunk + 1> powers_of_ten = first_powers_of_ten<Field>();
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !is_digit(text.front())) return std::nullopt;

  Field value;
  std::uint64_t chunk = 0;
  std::size_t chunk_digits = 0;
  for (char c : text) {
    if (c == '_') continue;
    if (!is_digit(c)) return std::nullopt;
    chunk = chunk * 10 + static_cast<std::uint64_t>(c - '0');
    if (++chunk_digits == digits_per_chunk) {
      value = value * powers_of_ten[digits_per_chunk] + Field::from_u64(chunk);
      chunk = 0;
      chunk_digits = 0;
    }
  }
  value = value * powers_of_ten[chunk_digits] + Field::from_u64(chunk);
  return negative ? -value : value;
}

template std::optional<Fq> from_decimal<Fq>(std::string_view text);
template std::optional<Fr> from_decimal<Fr>(std::string_view text);

}  // namespace quarnel_bn254
