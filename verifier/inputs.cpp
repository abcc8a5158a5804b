#include "verifier/inputs.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "verifier/field_text.hpp"
#include "verifier/json_text.hpp"
#include "verifier/points.hpp"

namespace quarnel_verifier {

namespace {

using nlohmann::json;
using quarnel_common::fail;
using quarnel_common::Result;
using quarnel_common::with_context;

// The value under `key`, or nullptr when it is absent or `value` is not an object.
const json* member(const json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// The value under `key`, or under `fallback` only when `key` is absent.
const json* member_or(const json& value, const char* key, const char* fallback) {
  const json* found = member(value, key);
  return found != nullptr ? found : member(value, fallback);
}

// nPublic + 1 in decimal, without overflow at the largest nPublic.
std::string successor_text(std::uint64_t value) {
  if (value == std::numeric_limits<std::uint64_t>::max()) return "18446744073709551616";
  return std::to_string(value + 1);
}

}  // namespace

Result<VerificationKey> load_verification_key(const std::filesystem::path& path) {
  return verification_key_from_json_str(QUARNEL_TRY(read_json_trimmed(path)));
}

Result<VerificationKey> verification_key_from_json_str(std::string_view text) {
  const json root = QUARNEL_TRY(parse_json_text(text));

  // The JSON library keeps a number written as a plain non-negative integer that fits
  // in 64 bits as "unsigned"; a sign (even -0), a fraction, an exponent or a larger
  // value makes it another kind.
  const json* public_count = member_or(root, "nPublic", "n_public");
  if (public_count == nullptr || !public_count->is_number_unsigned()) {
    return fail("missing nPublic in verification key");
  }
  const auto n_public = public_count->get<std::uint64_t>();

  VerificationKey key{
      .alpha = QUARNEL_TRY(with_context(parse_g1(member(root, "vk_alpha_1")), "vk_alpha_1")),
      .beta = QUARNEL_TRY(with_context(parse_g2(member(root, "vk_beta_2")), "vk_beta_2")),
      .gamma = QUARNEL_TRY(with_context(parse_g2(member(root, "vk_gamma_2")), "vk_gamma_2")),
      .delta = QUARNEL_TRY(with_context(parse_g2(member(root, "vk_delta_2")), "vk_delta_2")),
      .ic = {},
  };

  const json* ic_array = member_or(root, "IC", "vk_gamma_abc_1");
  if (ic_array == nullptr || !ic_array->is_array()) return fail("missing IC array in verification key");
  if (ic_array->empty() || ic_array->size() - 1 != n_public) {
    return fail(
        fmt::format("IC length mismatch: expected {} entries, found {}", successor_text(n_public), ic_array->size()));
  }

  key.ic.reserve(ic_array->size());
  for (const json& entry : *ic_array) key.ic.push_back(QUARNEL_TRY(with_context(parse_g1(&entry), "IC entry")));
  return key;
}

Result<Groth16Proof> proof_from_json_str(std::string_view text) {
  const json root = QUARNEL_TRY(parse_json_text(text));
  return Groth16Proof{
      .a = QUARNEL_TRY(with_context(parse_g1(member(root, "pi_a")), "pi_a")),
      .b = QUARNEL_TRY(with_context(parse_g2(member(root, "pi_b")), "pi_b")),
      .c = QUARNEL_TRY(with_context(parse_g1(member(root, "pi_c")), "pi_c")),
  };
}

Result<std::vector<quarnel_bn254::Fr>> public_inputs_from_json_str(std::string_view text) {
  const json root = QUARNEL_TRY(parse_json_text(text));
  if (!root.is_array()) return fail("public inputs must be a JSON array");
  std::vector<quarnel_bn254::Fr> inputs;
  inputs.reserve(root.size());
  for (std::size_t index = 0; index < root.size(); ++index) {
    const json& element = root[index];
    if (!element.is_string()) return fail("public input must be string");
    inputs.push_back(QUARNEL_TRY(with_context(decimal_to_public_input(element.get_ref<const std::string&>()),
                                              fmt::format("public input #{}", index))));
  }
  return inputs;
}

}  // namespace quarnel_verifier
