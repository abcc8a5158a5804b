#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace quarnel_shared {

// The sample client identifier, both the authorised party and the audience.
inline constexpr std::string_view sample_client_id =
    "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.identity-example.test";

// {"alg":"RS256","kid":...,"typ":"JWT"}, keys in this order.
nlohmann::ordered_json build_header_value();

// iss, azp, aud, sub, nonce, nbf, iat, exp, jti in this order; `sub` and `nonce`
// are stored as given.
nlohmann::ordered_json build_payload_value(std::string_view sub, std::string_view nonce);

}  // namespace quarnel_shared
