#pragma once

#include <string_view>

// The sample token's signing key as decimal texts; the public exponent is 65537 and
// the modulus the product of the two primes.
namespace quarnel_shared::rsa_test_key {

extern const std::string_view private_exponent;
extern const std::string_view first_prime;
extern const std::string_view second_prime;

}  // namespace quarnel_shared::rsa_test_key
