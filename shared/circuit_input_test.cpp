#include "shared/circuit_input.hpp"

#include <gtest/gtest.h>

#include "shared/byte_text.hpp"

namespace quarnel_shared {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

Bytes with_front(std::size_t length, std::uint8_t front) {
  Bytes bytes(length, 0);
  bytes.front() = front;
  return bytes;
}

Bytes with_back(std::size_t length, std::uint8_t back) {
  Bytes bytes(length, 0);
  bytes.back() = back;
  return bytes;
}

TEST(BytesToCircomLimbs, KnownAnswers) {
  Bytes all_limb_bits(16, 0xFF);
  all_limb_bits.front() = 0x01;  // 2^121 - 1
  const std::pair<Bytes, Texts> cases[] = {
      {{}, {"0"}},
      {{0x00}, {"0"}},
      {Bytes(40, 0), {"0"}},
      {{0x01, 0x00}, {"256"}},
      {{0x00, 0x00, 0x01, 0x00}, {"256"}},
      {with_front(16, 0x02), {"0", "1"}},  // 2^121
      {all_limb_bits, {"2658455991569831745807614120560689151"}},
  };
  for (const auto& [bytes, limbs] : cases) EXPECT_EQ(bytes_to_circom_limbs(bytes), limbs) << bytes.size();
}

// The limb count follows the value's bit length, not the byte count.
TEST(BytesToCircomLimbs, CountFollowsTheBitLength) {
  const std::pair<Bytes, std::size_t> cases[] = {
      {with_front(256, 0x80), 17},  // 2^2047: a 2048-bit modulus
      {with_front(243, 0x01), 17},  // 2^1936: 1937 bits
      {Bytes(242, 0xFF), 16},       // 1936 bits
      {with_back(256, 0x05), 1},
  };
  for (const auto& [bytes, count] : cases) EXPECT_EQ(bytes_to_circom_limbs(bytes).size(), count);
}

TEST(LittleEndianBytesToPacked, KnownAnswers) {
  const std::pair<Bytes, Texts> cases[] = {
      {{}, {"0"}},
      {{0x01, 0x02, 0x03}, {"197121"}},
      {with_back(32, 0x01), {"0", "1"}},
      {with_front(32, 0x01), {"1", "0"}},
      {Bytes(8, 0), {"0"}},
      {Bytes(62, 0), {"0", "0"}},
      {Bytes(63, 0), {"0", "0", "0"}},
      {Bytes(32, 0xFF), {"452312848583266388373324160190187140051835877600158453279131187530910662655", "255"}},
      {Bytes(32, 0x01), {"1773775876797123091660094745843871137458179912157484130506396813846708481", "1"}},
  };
  for (const auto& [bytes, packed] : cases) EXPECT_EQ(little_endian_bytes_to_packed(bytes), packed) << bytes.size();
}

// A small, self-made token: enough to watch each field come through.
struct Fixture {
  std::string signing_input = "aGVhZA.cGF5bG9hZA";
  mpz_class modulus = 256;
  Bytes signature = {0x01, 0x00};
  ClaimPosition aud{155, 234, "audience"};
  ClaimPosition nonce{309, 361, "n"};
  ClaimPosition sub{236, 307, "s"};
  Sha256Digest address{};
  JwtComponents components;

  quarnel_common::Result<CircuitInput> build() const {
    return build_circuit_input(signing_input, modulus, signature, aud, nonce, sub, address, components);
  }
};

TEST(BuildCircuitInput, Fields) {
  Fixture fixture;
  fixture.address.fill(0x01);
  auto input = fixture.build();
  ASSERT_TRUE(input) << input.error().message();
  ASSERT_EQ(input->message.size(), max_message_length);
  EXPECT_EQ(input->message[0], "97");  // 'a'
  EXPECT_EQ(input->message[6], "46");  // '.'
  EXPECT_EQ(input->message[16], "65");
  for (std::size_t i = 17; i < max_message_length; ++i) ASSERT_EQ(input->message[i], "0") << i;
  EXPECT_EQ(input->message_length, "17");
  EXPECT_EQ(input->period, "6");
  EXPECT_EQ(input->modulus, Texts{"256"});
  EXPECT_EQ(input->signature, Texts{"256"});
  EXPECT_EQ((Texts{input->aud_l, input->aud_r, input->sub_l, input->sub_r, input->nonce_l, input->nonce_r}),
            (Texts{"155", "234", "236", "307", "309", "361"}));
  EXPECT_EQ(input->expiry_time, Texts{"1756186040"});
  EXPECT_EQ(input->packed_ephemeral_pk,
            (Texts{"1773775876797123091660094745843871137458179912157484130506396813846708481", "1"}));
  EXPECT_EQ(input->user_rand, (Texts{"65", "157", "43", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(input->salt, (Texts{"90", "23", "195", "8", "158", "65", "210", "107"}));
  EXPECT_EQ(input->packed_authority_account,
            (Texts{"452312848583266388373324160190187140051835877600158453279131187530910662655", "255"}));
  // Only the first 30 address bytes enter: 30 bytes of 0x01.
  EXPECT_EQ(input->packed_address, Texts{"6928812018738762076797245100952621630696015281865172384790612554088705"});
  ASSERT_EQ(input->packed_aud_value.size(), 6u);
  EXPECT_EQ(input->packed_aud_value[0], little_endian_bytes_to_packed(text_bytes("audience"))[0]);
  for (std::size_t k = 1; k < 6; ++k) EXPECT_EQ(input->packed_aud_value[k], "0");
}

TEST(BuildCircuitInput, AddressBytes30And31DoNotEnter) {
  Fixture first;
  Fixture second;
  second.address[30] = 0xAB;
  second.address[31] = 0xCD;
  EXPECT_EQ(first.build()->packed_address, second.build()->packed_address);
  second.address[29] = 0x01;
  EXPECT_NE(first.build()->packed_address, second.build()->packed_address);
}

TEST(BuildCircuitInput, AudienceBounds) {
  Fixture fixture;
  fixture.aud.value = "";
  EXPECT_EQ(fixture.build()->packed_aud_value, Texts(6, "0"));
  fixture.aud.value = std::string(160, 'a');
  ASSERT_TRUE(fixture.build());
  EXPECT_EQ(fixture.build()->packed_aud_value.size(), 6u);
  fixture.aud.value = std::string(161, 'a');
  fixture.signing_input = "no-separator";
  auto input = fixture.build();
  ASSERT_FALSE(input);
  EXPECT_EQ(input.error().chain(), Texts{"aud claim exceeds 160 bytes"});
}

TEST(BuildCircuitInput, MessageBounds) {
  Fixture fixture;
  fixture.signing_input = "no-separator";
  auto missing = fixture.build();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().chain(), Texts{"failed to find separator in JWT message"});

  fixture.signing_input = std::string(max_message_length - 1, 'x') + ".";
  auto full = fixture.build();
  ASSERT_TRUE(full);
  Texts expected(max_message_length - 1, "120");
  expected.push_back("46");
  EXPECT_EQ(full->message, expected);
  EXPECT_EQ(full->message_length, "1524");
  EXPECT_EQ(full->period, "1523");

  fixture.signing_input += "x";
  auto too_long = fixture.build();
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().chain(), Texts{"generated JWT header + payload exceeds 1524 bytes"});
}

TEST(BuildCircuitInput, SignatureLimbsAreNotPaddedToTheModulus) {
  Fixture fixture;
  fixture.modulus = mpz_class(1) << 2047;
  fixture.signature = Bytes(256, 0);
  fixture.signature[14] = 0xFF;  // below 2^1936
  auto input = fixture.build();
  ASSERT_TRUE(input);
  EXPECT_EQ(input->modulus.size(), 17u);
  EXPECT_EQ(input->signature.size(), 16u);
  fixture.modulus = 0;
  EXPECT_EQ(fixture.build()->modulus, Texts{"0"});
}

}  // namespace
}  // namespace quarnel_shared
