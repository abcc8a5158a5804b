// Any bytes as a public.json text. Every value returned must be the integer its text
// names, and that integer must lie in [0, r): checked against GMP, independently of
// the field's own decimal parsing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gmpxx.h>
#include <nlohmann/json.hpp>

#include "verifier/inputs.hpp"

namespace {

const mpz_class scalar_modulus("21888242871839275222246405745257275088548364400416034343698204186575808495617");

// The integer a decimal text names (one optional sign, digits, underscores ignored).
mpz_class integer_named_by(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  std::string digits;
  for (char c : text) {
    if (c != '_') digits += c;
  }
  mpz_class value(digits, 10);
  return negative ? mpz_class(-value) : value;
}

mpz_class integer_of(const quarnel_bn254::Fr& element) {
  const quarnel_bn254::Limbs limbs = element.to_canonical();
  mpz_class value = 0;
  for (std::size_t i = limbs.size(); i-- > 0;) {
    value <<= 64;
    value += mpz_class(std::to_string(limbs[i]), 10);
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto inputs = quarnel_verifier::public_inputs_from_json_str(text);
  if (!inputs) {
    if (inputs.error().message().empty()) std::abort();
    return 0;
  }
  // Accepted, so the text is a JSON array of strings of the same length.
  const nlohmann::json array = nlohmann::json::parse(text.begin(), text.end());
  if (!array.is_array() || array.size() != inputs->size()) std::abort();
  for (std::size_t i = 0; i < inputs->size(); ++i) {
    const mpz_class named = integer_named_by(array[i].get_ref<const std::string&>());
    if (named < 0 || named >= scalar_modulus || named != integer_of((*inputs)[i])) std::abort();
  }
  return 0;
}
