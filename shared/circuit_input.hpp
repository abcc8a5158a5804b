#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gmpxx.h>
#include <nlohmann/json.hpp>

#include "common/error.hpp"
#include "shared/claim_position.hpp"
#include "shared/jwt_components.hpp"
#include "shared/sha256.hpp"

namespace quarnel_shared {

// The signing input is padded with zero bytes to this length for the circuit.
inline constexpr std::size_t max_message_length = 1524;

// Fails with "generated JWT header + payload exceeds 1524 bytes" when the signing
// input is longer than max_message_length.
quarnel_common::Result<void> check_message_length(std::string_view signing_input);

// The circuit's 18 input signals, in the order of input.json. Every value is decimal
// text; positions are byte offsets in the compact payload JSON.
struct CircuitInput {
  std::vector<std::string> message;  // one entry per byte, max_message_length entries
  std::string message_length;
  std::vector<std::string> modulus;    // 121-bit limbs, least significant first
  std::vector<std::string> signature;  // likewise, with no padding to the modulus's count
  std::string period;                  // index of the first "." in the signing input
  std::string nonce_l;
  std::string nonce_r;
  std::vector<std::string> expiry_time;
  std::vector<std::string> packed_ephemeral_pk;
  std::vector<std::string> user_rand;
  std::string aud_l;
  std::string aud_r;
  std::vector<std::string> packed_aud_value;
  std::string sub_l;
  std::string sub_r;
  std::vector<std::string> packed_authority_account;
  std::vector<std::string> salt;
  std::vector<std::string> packed_address;  // bytes 0 to 29 of the address
};

void to_json(nlohmann::ordered_json& json, const CircuitInput& input);

// Encodes the signed token for the circuit. Fails as check_message_length does, then
// with "aud claim exceeds 160 bytes", then with "failed to find separator in JWT
// message".
quarnel_common::Result<CircuitInput> build_circuit_input(std::string_view signing_input, const mpz_class& modulus,
                                                         std::span<const std::uint8_t> signature,
                                                         const ClaimPosition& aud, const ClaimPosition& nonce,
                                                         const ClaimPosition& sub, const Sha256Digest& address,
                                                         const JwtComponents& components);

// The bytes read as one big-endian integer, cut into 121-bit limbs from the least
// significant up; as many as the value needs, at least one ("0").
std::vector<std::string> bytes_to_circom_limbs(std::span<const std::uint8_t> bytes);

// The bytes read as one little-endian integer, cut into 248-bit (31-byte) pieces:
// exactly ceil(length / 31) of them, zero pieces included, at least one.
std::vector<std::string> little_endian_bytes_to_packed(std::span<const std::uint8_t> bytes);

}  // namespace quarnel_shared
