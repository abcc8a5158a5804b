#include "shared/rsa_signing.hpp"

#include <gtest/gtest.h>

#include "shared/byte_text.hpp"
#include "shared/rsa_test_key.hpp"
#include "testing/openssl_tool.hpp"

namespace quarnel_shared {
namespace {

TEST(RsaPrivateComponents, ModulusIsTheProductOfTheTwoPrimes) {
  auto components = rsa_private_components();
  ASSERT_TRUE(components) << components.error().message();
  EXPECT_EQ(mpz_sizeinbase(components->modulus.get_mpz_t(), 2), 2048u);
  EXPECT_EQ(components->modulus, mpz_class(std::string(rsa_test_key::first_prime)) *
                                     mpz_class(std::string(rsa_test_key::second_prime)));
  EXPECT_EQ(rsa_test_key::private_exponent.size(), 614u);
  EXPECT_EQ(rsa_test_key::first_prime.size(), 309u);
  EXPECT_EQ(rsa_test_key::second_prime.size(), 309u);
}

// openssl signs with the PEM copy of the key and checks against n and 65537 alone.
TEST(RsaSign, MatchesTheOpensslTool) {
  auto components = rsa_private_components();
  ASSERT_TRUE(components);
  const std::string messages[] = {"", "eyJhbGciOiJSUzI1NiJ9.e30", std::string(1524, 'm')};
  for (const std::string& message : messages) {
    std::vector<std::uint8_t> signature = rsa_sign(components->key, text_bytes(message));
    ASSERT_EQ(signature.size(), 256u);
    EXPECT_EQ(signature, rsa_sign(components->key, text_bytes(message))) << "blinding changed the result";
    EXPECT_EQ(signature, quarnel_testing::openssl_sign_rs256(quarnel_testing::rsa_test_key_pem(), text_bytes(message)));
    EXPECT_TRUE(quarnel_testing::openssl_verifies_rs256(components->modulus, text_bytes(message), signature));
    EXPECT_FALSE(quarnel_testing::openssl_verifies_rs256(components->modulus, text_bytes(message + "x"), signature));
  }
}

// A key the PKCS #1 signer cannot use stands in for a failing signing library.
TEST(RsaSignDeathTest, LibraryFailureIsAnInternalFault) {
  RsaPrivateKey not_rsa(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  ASSERT_TRUE(not_rsa);
  EXPECT_EXIT(rsa_sign(not_rsa, text_bytes("message")), testing::ExitedWithCode(101), "signature operation failed");
}

TEST(RsaPrivateComponents, RejectsInconsistentKeys) {
  const std::string d(rsa_test_key::private_exponent);
  const std::string p(rsa_test_key::first_prime);
  const std::string q(rsa_test_key::second_prime);
  const std::string other_d = mpz_class(mpz_class(d) + 2).get_str(10);
  struct Case {
    std::string d, p, q, message;
  };
  const Case cases[] = {
      {"12 3", p, q, "failed to parse decimal big integer: 12 3"},
      {d, "", q, "failed to parse decimal big integer: "},
      {d, p, "+" + q, "failed to parse decimal big integer: +" + q},
      {d, p, "1", "invalid prime value"},
      {d, "0", q, "invalid prime value"},
      {other_d, p, q, "invalid exponent"},
      {d, p, p, "invalid coefficient"},
      {d, q, p, {}},  // the primes in the other order make the same key
  };
  for (const Case& c : cases) {
    auto components = rsa_private_components_from_decimal(c.d, c.p, c.q);
    if (c.message.empty()) {
      EXPECT_TRUE(components);
    } else {
      ASSERT_FALSE(components) << c.message;
      EXPECT_EQ(components.error().chain(), std::vector<std::string>{c.message});
    }
  }
}

}  // namespace
}  // namespace quarnel_shared
