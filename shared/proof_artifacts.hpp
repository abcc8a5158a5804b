#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/circuit_input.hpp"
#include "shared/jwt_components.hpp"

namespace quarnel_shared {

// What the sample token is: written as metadata.json, in this key order.
struct ProofMetadata {
  std::string jwt;                  // signing input, ".", base64url of the signature
  std::string email;
  std::string nonce;                // 43 base64url characters
  std::string sub_id;               // the subject identifier as given, before JSON escaping
  std::string derived_address_hex;  // 64 lowercase hexadecimal digits
  std::string mode = "component_based";
  nlohmann::ordered_json header;
  nlohmann::ordered_json payload;
  std::vector<std::uint8_t> ephemeral_pk;
  std::vector<std::uint8_t> user_rand;
  std::vector<std::uint8_t> expiry_time;
  std::vector<std::uint8_t> authority_account;
  std::vector<std::uint8_t> address_salt;
};

void to_json(nlohmann::ordered_json& json, const ProofMetadata& metadata);

struct ProofArtifacts {
  CircuitInput input;
  ProofMetadata metadata;
};

}  // namespace quarnel_shared
