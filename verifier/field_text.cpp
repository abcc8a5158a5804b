#include "verifier/field_text.hpp"

#include <cstddef>
#include <string>

#include "bn254/decimal.hpp"
#include "common/quoted_text.hpp"

namespace quarnel_verifier {

namespace {

constexpr std::string_view scalar_modulus_decimal =
    "21888242871839275222246405745257275088548364400416034343698204186575808495617";

// Whether a text that the decimal rule accepts names an integer in [0, r): its digits
// without underscores and leading zeros, compared with r's as text.
bool names_integer_below_scalar_modulus(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  std::string digits;
  for (char c : text) {
    if (c == '_' || (c == '0' && digits.empty())) continue;
    digits += c;
    if (digits.size() > scalar_modulus_decimal.size()) return false;
  }
  if (negative) return digits.empty();
  if (digits.size() != scalar_modulus_decimal.size()) return true;
  return digits < scalar_modulus_decimal;
}

// An element of either field takes at most 78 digits, a few more with leading zeros or
// underscores; a text far longer is shown by its start alone, so that a public input of
// megabytes does not make a message of megabytes.
constexpr std::size_t longest_text_shown_whole = 100;

std::string shown(std::string_view text) {
  if (text.size() <= longest_text_shown_whole) return std::string(text);
  return quarnel_common::debug_text_prefix(text);
}

}  // namespace

quarnel_common::Result<quarnel_bn254::Fq> decimal_to_fq(std::string_view text) {
  auto value = quarnel_bn254::from_decimal<quarnel_bn254::Fq>(text);
  if (!value) return quarnel_common::fail("invalid Fq element: " + shown(text));
  return *value;
}

quarnel_common::Result<quarnel_bn254::Fr> decimal_to_public_input(std::string_view text) {
  auto value = quarnel_bn254::from_decimal<quarnel_bn254::Fr>(text);
  if (!value || !names_integer_below_scalar_modulus(text)) {
    return quarnel_common::fail("invalid Fr element: " + shown(text));
  }
  return *value;
}

}  // namespace quarnel_verifier
