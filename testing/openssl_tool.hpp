#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <gmpxx.h>

// Independent answers from the openssl command-line tool, for the tests.
namespace quarnel_testing {

// Rebuilds the public key (modulus, 65537) as DER and has `openssl pkeyutl` check an
// RSASSA-PKCS1-v1_5 SHA-256 signature of `message` under it.
bool openssl_verifies_rs256(const mpz_class& modulus, std::span<const std::uint8_t> message,
                            std::span<const std::uint8_t> signature);

// `openssl dgst -sha256 -sign` with a PEM private key.
std::vector<std::uint8_t> openssl_sign_rs256(const std::filesystem::path& private_key_pem,
                                             std::span<const std::uint8_t> message);

// `openssl dgst -sha256` of a file, and of bytes, as lowercase hexadecimal.
std::string openssl_file_sha256_hex(const std::filesystem::path& file);
std::string openssl_sha256_hex(std::span<const std::uint8_t> bytes);

// Decodes base64url text (no padding) with `openssl base64 -d`.
std::vector<std::uint8_t> openssl_base64url_decode(const std::string& text);

// The committed PEM copy of the sample token's test key.
std::filesystem::path rsa_test_key_pem();

}  // namespace quarnel_testing
