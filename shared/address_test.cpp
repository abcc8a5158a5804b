#include "shared/address.hpp"

#include <gtest/gtest.h>

#include "shared/byte_text.hpp"

namespace quarnel_shared {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes account(32, 0xFF);
const Bytes salt = {1, 2, 3, 4, 5, 6, 7, 8};

Sha256Digest address_of(const Bytes& sub) {
  auto address = derive_address(account, sub, salt);
  EXPECT_TRUE(address) << address.error().message();
  return address.value_or(Sha256Digest{});
}

TEST(DeriveAddress, HashesTheFixedLayout) {
  Bytes preimage = account;
  Bytes padded_sub(256, 0);
  padded_sub[0] = 'a';
  padded_sub[1] = 'b';
  preimage.insert(preimage.end(), padded_sub.begin(), padded_sub.end());
  preimage.insert(preimage.end(), salt.begin(), salt.end());
  EXPECT_EQ(address_of({'a', 'b'}), sha256({preimage}));
}

TEST(DeriveAddress, SubLengthLimit) {
  EXPECT_NE(address_of(Bytes(256, 'x')), address_of(Bytes(255, 'x')));
  auto too_long = derive_address(account, Bytes(257, 'x'), salt);
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().chain(),
            std::vector<std::string>{"sub claim exceeds maximum length of 256 bytes, found 257"});
}

TEST(DeriveAddress, TrailingZeroBytesDoNotChangeTheAddress) {
  const Bytes sub = {'s', 'u', 'b'};
  Bytes padded = sub;
  padded.resize(256, 0);
  EXPECT_EQ(address_of(sub), address_of(padded));
  EXPECT_EQ(address_of({}), address_of(Bytes(256, 0)));
  EXPECT_EQ(address_of({}), address_of({0}));
}

TEST(DeriveAddress, ChecksAccountThenSaltThenSub) {
  const std::tuple<Bytes, Bytes, Bytes, std::string> cases[] = {
      {Bytes(31, 0), Bytes(7, 0), Bytes(300, 0), "authority_account must be 32 bytes"},
      {Bytes(33, 0), salt, {}, "authority_account must be 32 bytes"},
      {account, Bytes(7, 0), Bytes(300, 0), "address_salt must be 8 bytes"},
      {account, Bytes(9, 0), {}, "address_salt must be 8 bytes"},
  };
  for (const auto& [authority, address_salt, sub, message] : cases) {
    auto address = derive_address(authority, sub, address_salt);
    ASSERT_FALSE(address) << message;
    EXPECT_EQ(address.error().chain(), std::vector<std::string>{message});
  }
}

}  // namespace
}  // namespace quarnel_shared
