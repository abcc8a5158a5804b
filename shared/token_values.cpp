#include "shared/token_values.hpp"

#include <cstdint>
#include <string>

namespace quarnel_shared {

nlohmann::ordered_json build_header_value() {
  nlohmann::ordered_json header = nlohmann::ordered_json::object();
  header["alg"] = "RS256";
  header["kid"] = "0922561ab9075df4c4d4eece5f12ee29b81dba2f";
  header["typ"] = "JWT";
  return header;
}

nlohmann::ordered_json build_payload_value(std::string_view sub, std::string_view nonce) {
  nlohmann::ordered_json payload = nlohmann::ordered_json::object();
  payload["iss"] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  payload["azp"] = std::string(sample_client_id);
  payload["aud"] = std::string(sample_client_id);
  payload["sub"] = std::string(sub);
  payload["nonce"] = std::string(nonce);
  payload["nbf"] = std::uint64_t{1729444748};  // 2024-10-20T17:19:08Z
  payload["iat"] = std::uint64_t{1729445048};  // five minutes later
  payload["exp"] = std::uint64_t{4102444800};  // 2100-01-01T00:00:00Z, unrelated to the expiry_time component
  payload["jti"] = "0e75f67b679288d5735606df0896bd7fc20bba21";
  return payload;
}

}  // namespace quarnel_shared
