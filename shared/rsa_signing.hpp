#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <gmpxx.h>

#include "common/error.hpp"
#include "shared/openssl_handles.hpp"

namespace quarnel_shared {

using RsaPrivateKey = openssl::Key;

struct RsaPrivateComponents {
  RsaPrivateKey key;
  mpz_class modulus;  // p * q, which the circuit input carries
};

// The sample token's test key (rsa_test_key.hpp), built anew at every call.
quarnel_common::Result<RsaPrivateComponents> rsa_private_components();

// A key with e = 65537 from the decimal texts of d, p and q. The texts must be
// digits only; the primes must be above 1, d * e must be 1 modulo p - 1 and q - 1,
// and q must be invertible modulo p, each checked in this order.
quarnel_common::Result<RsaPrivateComponents> rsa_private_components_from_decimal(std::string_view private_exponent,
                                                                                 std::string_view first_prime,
                                                                                 std::string_view second_prime);

// RSASSA-PKCS1-v1_5 with SHA-256 (RS256): the signature, big-endian and as long as the
// modulus. The private-key operation is blinded; the result does not depend on it.
// A failure inside the signing library is an internal fault, not an error value.
std::vector<std::uint8_t> rsa_sign(const RsaPrivateKey& key, std::span<const std::uint8_t> message);

}  // namespace quarnel_shared
