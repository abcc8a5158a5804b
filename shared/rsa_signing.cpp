#include "shared/rsa_signing.hpp"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <string>

#include "shared/big_decimal.hpp"
#include "shared/rsa_test_key.hpp"

namespace quarnel_shared {

using quarnel_common::Result;

namespace {

constexpr unsigned long public_exponent = 65537;

// The library's most recent message, or a fixed text when it left none.
std::string openssl_message(std::string_view fallback) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

openssl::SecretBignum to_bignum(const mpz_class& value) {
  std::vector<unsigned char> bytes((mpz_sizeinbase(value.get_mpz_t(), 2) + 7) / 8);
  size_t count = 0;
  mpz_export(bytes.data(), &count, 1, 1, 1, 0, value.get_mpz_t());
  return openssl::SecretBignum(BN_bin2bn(bytes.data(), static_cast<int>(count), nullptr));
}

// Checks the key as a consistent RSA key must be: usable primes and a private
// exponent that inverts e modulo each p - 1.
Result<void> check_consistency(const mpz_class& d, const mpz_class& p, const mpz_class& q) {
  if (p <= 1 || q <= 1) return quarnel_common::fail("invalid prime value");
  const mpz_class de = d * public_exponent;
  for (const mpz_class& prime : {p, q}) {
    mpz_class remainder = de % (prime - 1);
    if (remainder != 1) return quarnel_common::fail("invalid exponent");
  }
  return {};
}

// The key with its Chinese-remainder values, which OpenSSL uses when present.
Result<RsaPrivateKey> build_key(const mpz_class& n, const mpz_class& d, const mpz_class& p, const mpz_class& q) {
  mpz_class q_inverse;
  if (mpz_invert(q_inverse.get_mpz_t(), q.get_mpz_t(), p.get_mpz_t()) == 0) {
    return quarnel_common::fail("invalid coefficient");
  }
  const mpz_class d_mod_p = d % (p - 1);
  const mpz_class d_mod_q = d % (q - 1);

  const std::pair<const char*, openssl::SecretBignum> values[] = {
      {OSSL_PKEY_PARAM_RSA_N, to_bignum(n)},
      {OSSL_PKEY_PARAM_RSA_E, to_bignum(mpz_class(public_exponent))},
      {OSSL_PKEY_PARAM_RSA_D, to_bignum(d)},
      {OSSL_PKEY_PARAM_RSA_FACTOR1, to_bignum(p)},
      {OSSL_PKEY_PARAM_RSA_FACTOR2, to_bignum(q)},
      {OSSL_PKEY_PARAM_RSA_EXPONENT1, to_bignum(d_mod_p)},
      {OSSL_PKEY_PARAM_RSA_EXPONENT2, to_bignum(d_mod_q)},
      {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, to_bignum(q_inverse)},
  };
  const openssl::ParamBuilder build(OSSL_PARAM_BLD_new());
  if (!build) return quarnel_common::fail(openssl_message("failed to build the RSA key parameters"));
  for (const auto& [name, value] : values) {
    if (!value || OSSL_PARAM_BLD_push_BN(build.get(), name, value.get()) != 1) {
      return quarnel_common::fail(openssl_message("failed to build the RSA key parameters"));
    }
  }
  const openssl::Params params(OSSL_PARAM_BLD_to_param(build.get()));
  const openssl::KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    return quarnel_common::fail(openssl_message("the RSA key was rejected"));
  }
  return RsaPrivateKey(key);
}

}  // namespace

Result<RsaPrivateComponents> rsa_private_components_from_decimal(std::string_view private_exponent,
                                                                 std::string_view first_prime,
                                                                 std::string_view second_prime) {
  const mpz_class d = QUARNEL_TRY(biguint_from_dec(private_exponent));
  const mpz_class p = QUARNEL_TRY(biguint_from_dec(first_prime));
  const mpz_class q = QUARNEL_TRY(biguint_from_dec(second_prime));

  mpz_class n = p * q;
  QUARNEL_TRY(check_consistency(d, p, q));
  RsaPrivateKey key = QUARNEL_TRY(build_key(n, d, p, q));
  return RsaPrivateComponents{std::move(key), std::move(n)};
}

Result<RsaPrivateComponents> rsa_private_components() {
  return rsa_private_components_from_decimal(rsa_test_key::private_exponent, rsa_test_key::first_prime,
                                             rsa_test_key::second_prime);
}

std::vector<std::uint8_t> rsa_sign(const RsaPrivateKey& key, std::span<const std::uint8_t> message) {
  const openssl::DigestContext context(EVP_MD_CTX_new());
  EVP_PKEY_CTX* key_context = nullptr;
  size_t length = 0;
  if (!context ||
      EVP_DigestSignInit_ex(context.get(), &key_context, "SHA256", nullptr, nullptr, key.get(), nullptr) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(key_context, RSA_PKCS1_PADDING) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length, message.data(), message.size()) != 1) {
    quarnel_common::internal_fault("signature operation failed");
  }
  std::vector<std::uint8_t> signature(length);
  if (EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
      length != static_cast<size_t>(EVP_PKEY_get_size(key.get()))) {
    quarnel_common::internal_fault("signature operation failed");
  }
  signature.resize(length);
  return signature;
}

}  // namespace quarnel_shared
