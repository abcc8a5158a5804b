#include "shared/circuit_input.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "shared/byte_text.hpp"

namespace quarnel_shared {

namespace {

constexpr unsigned limb_bits = 121;
constexpr unsigned packed_bits = 248;
constexpr std::size_t packed_bytes = packed_bits / 8;
constexpr std::size_t max_aud_length = 160;
constexpr std::size_t packed_address_length = 30;

mpz_class from_bytes(std::span<const std::uint8_t> bytes, int order) {
  mpz_class value;
  mpz_import(value.get_mpz_t(), bytes.size(), order, 1, 1, 0, bytes.data());
  return value;
}

std::vector<std::string> limbs_of(mpz_class value) {
  const mpz_class mask = (mpz_class(1) << limb_bits) - 1;
  std::vector<std::string> limbs;
  while (value != 0) {
    limbs.push_back(mpz_class(value & mask).get_str(10));
    value >>= limb_bits;
  }
  if (limbs.empty()) limbs.emplace_back("0");
  return limbs;
}

std::vector<std::string> decimal_per_byte(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> texts;
  texts.reserve(bytes.size());
  for (std::uint8_t byte : bytes) texts.push_back(std::to_string(byte));
  return texts;
}

}  // namespace

std::vector<std::string> bytes_to_circom_limbs(std::span<const std::uint8_t> bytes) {
  return limbs_of(from_bytes(bytes, 1));
}

std::vector<std::string> little_endian_bytes_to_packed(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {"0"};
  const mpz_class mask = (mpz_class(1) << packed_bits) - 1;
  mpz_class value = from_bytes(bytes, -1);
  const std::size_t count = (bytes.size() + packed_bytes - 1) / packed_bytes;
  std::vector<std::string> pieces;
  pieces.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    pieces.push_back(mpz_class(value & mask).get_str(10));
    value >>= packed_bits;
  }
  return pieces;
}

quarnel_common::Result<void> check_message_length(std::string_view signing_input) {
  if (signing_input.size() > max_message_length) {
    return quarnel_common::fail(fmt::format("generated JWT header + payload exceeds {} bytes", max_message_length));
  }
  return {};
}

quarnel_common::Result<CircuitInput> build_circuit_input(std::string_view signing_input, const mpz_class& modulus,
                                                         std::span<const std::uint8_t> signature,
                                                         const ClaimPosition& aud, const ClaimPosition& nonce,
                                                         const ClaimPosition& sub, const Sha256Digest& address,
                                                         const JwtComponents& components) {
  QUARNEL_TRY(check_message_length(signing_input));
  std::array<std::uint8_t, max_message_length> message{};
  std::ranges::copy(text_bytes(signing_input), message.begin());

  if (aud.value.size() > max_aud_length) return quarnel_common::fail("aud claim exceeds 160 bytes");
  std::array<std::uint8_t, max_aud_length> aud_bytes{};
  std::ranges::copy(text_bytes(aud.value), aud_bytes.begin());

  const std::size_t period = signing_input.find('.');
  if (period == std::string_view::npos) return quarnel_common::fail("failed to find separator in JWT message");

  return CircuitInput{
      .message = decimal_per_byte(message),
      .message_length = std::to_string(signing_input.size()),
      .modulus = limbs_of(modulus),
      .signature = bytes_to_circom_limbs(signature),
      .period = std::to_string(period),
      .nonce_l = std::to_string(nonce.start),
      .nonce_r = std::to_string(nonce.end),
      .expiry_time = little_endian_bytes_to_packed(components.expiry_time),
      .packed_ephemeral_pk = little_endian_bytes_to_packed(components.ephemeral_pk),
      .user_rand = decimal_per_byte(components.user_rand),
      .aud_l = std::to_string(aud.start),
      .aud_r = std::to_string(aud.end),
      .packed_aud_value = little_endian_bytes_to_packed(aud_bytes),
      .sub_l = std::to_string(sub.start),
      .sub_r = std::to_string(sub.end),
      .packed_authority_account = little_endian_bytes_to_packed(components.authority_account),
      .salt = decimal_per_byte(components.address_salt),
      .packed_address = little_endian_bytes_to_packed(std::span(address).first(packed_address_length)),
  };
}

void to_json(nlohmann::ordered_json& json, const CircuitInput& input) {
  json = nlohmann::ordered_json{
      {"message", input.message},
      {"message_length", input.message_length},
      {"modulus", input.modulus},
      {"signature", input.signature},
      {"period", input.period},
      {"nonce_l", input.nonce_l},
      {"nonce_r", input.nonce_r},
      {"expiry_time", input.expiry_time},
      {"packed_ephemeral_pk", input.packed_ephemeral_pk},
      {"user_rand", input.user_rand},
      {"aud_l", input.aud_l},
      {"aud_r", input.aud_r},
      {"packed_aud_value", input.packed_aud_value},
      {"sub_l", input.sub_l},
      {"sub_r", input.sub_r},
      {"packed_authority_account", input.packed_authority_account},
      {"salt", input.salt},
      {"packed_address", input.packed_address},
  };
}

}  // namespace quarnel_shared
