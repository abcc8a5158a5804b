#include "shared/token_values.hpp"

#include <gtest/gtest.h>

namespace quarnel_shared {
namespace {

std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(TokenValues, HeaderInFixedOrder) {
  EXPECT_EQ(build_header_value().dump(),
            R"({"alg":"RS256","kid":"0922561ab9075df4c4d4eece5f12ee29b81dba2f","typ":"JWT"})");
}

TEST(TokenValues, PayloadInFixedOrder) {
  nlohmann::ordered_json payload = build_payload_value("the-sub", "the-nonce");
  EXPECT_EQ(keys_of(payload),
            (std::vector<std::string>{"iss", "azp", "aud", "sub", "nonce", "nbf", "iat", "exp", "jti"}));
  std::string issuer;
  for (int i = 0; i < 4; ++i) issuer += "0123456789abcdef";
  EXPECT_EQ(payload["iss"], issuer);
  EXPECT_EQ(payload["azp"], payload["aud"]);
  EXPECT_EQ(payload["sub"], "the-sub");
  EXPECT_EQ(payload["nonce"], "the-nonce");
  EXPECT_TRUE(payload["nbf"].is_number_unsigned());
  EXPECT_EQ(payload.dump().substr(payload.dump().find("\"nbf\"")),
            R"("nbf":1729444748,"iat":1729445048,"exp":4102444800,"jti":"0e75f67b679288d5735606df0896bd7fc20bba21"})");
  EXPECT_EQ(build_payload_value("", "n")["sub"], "");
}

// An OAuth client identifier: 12 digits, "-", 32 lowercase letters and digits, then
// the identity provider's 27-character suffix.
TEST(TokenValues, ClientIdentifierForm) {
  ASSERT_EQ(sample_client_id.size(), 72u);
  for (char c : sample_client_id.substr(0, 12)) EXPECT_TRUE(c >= '0' && c <= '9');
  EXPECT_EQ(sample_client_id[12], '-');
  for (char c : sample_client_id.substr(13, 32)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'));
  EXPECT_EQ(sample_client_id[45], '.');
}

}  // namespace
}  // namespace quarnel_shared
