#include "shared/jwt_components.hpp"

#include <gtest/gtest.h>

namespace quarnel_shared {
namespace {

TEST(JwtComponents, DefaultSample) {
  JwtComponents components;
  EXPECT_TRUE(components.validate_lengths());
  EXPECT_EQ(components.email.size(), 18u);
  EXPECT_EQ(components.ephemeral_pk, std::vector<std::uint8_t>(32, 0x01));
  EXPECT_EQ(components.authority_account, std::vector<std::uint8_t>(32, 0xFF));
  EXPECT_FALSE(components.sub_id.has_value());

  auto little_endian = [](const std::vector<std::uint8_t>& bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = (value << 8) | bytes[i];
    return value;
  };
  EXPECT_EQ(little_endian(components.user_rand), 2858305u);
  EXPECT_EQ(little_endian(components.expiry_time), 1756186040u);
}

TEST(JwtComponents, ValidateLengthsReportsTheFirstMisfit) {
  struct Case {
    void (*change)(JwtComponents&);
    const char* message;
  };
  const Case cases[] = {
      {[](JwtComponents& c) { c.ephemeral_pk.pop_back(); }, "field `ephemeral_pk` must be 32 bytes long, found 31"},
      {[](JwtComponents& c) {
         c.user_rand.clear();
         c.authority_account.clear();
       },
       "field `user_rand` must be 8 bytes long, found 0"},
      {[](JwtComponents& c) { c.expiry_time.push_back(0); }, "field `expiry_time` must be 8 bytes long, found 9"},
      {[](JwtComponents& c) { c.address_salt.resize(7); }, "field `address_salt` must be 8 bytes long, found 7"},
      {[](JwtComponents& c) { c.authority_account.resize(33); },
       "field `authority_account` must be 32 bytes long, found 33"},
      {[](JwtComponents& c) {
         c.ephemeral_pk.clear();
         c.address_salt.clear();
       },
       "field `ephemeral_pk` must be 32 bytes long, found 0"},
  };
  for (const Case& c : cases) {
    JwtComponents components;
    c.change(components);
    auto valid = components.validate_lengths();
    ASSERT_FALSE(valid) << c.message;
    EXPECT_EQ(valid.error().chain(), std::vector<std::string>{c.message});
  }
}

TEST(JwtComponents, EmailAndSubjectHaveNoLengthRule) {
  JwtComponents components;
  components.email = std::string(5000, 'e');
  components.sub_id = std::string(5000, 's');
  EXPECT_TRUE(components.validate_lengths());
  components.email.clear();
  components.sub_id = "";
  EXPECT_TRUE(components.validate_lengths());
}

}  // namespace
}  // namespace quarnel_shared
