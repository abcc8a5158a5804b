#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace quarnel_shared {

struct ProofArtifacts;

// The sample token's inputs. A default-constructed record holds the fixed sample
// values; the byte strings may be given any length, and `validate_lengths` says
// whether they fit before anything is computed from them.
struct JwtComponents {
  std::string email = "sample@example.org";
  std::vector<std::uint8_t> ephemeral_pk = std::vector<std::uint8_t>(32, 0x01);
  // 2858305, little-endian.
  std::vector<std::uint8_t> user_rand = {0x41, 0x9D, 0x2B, 0x00, 0x00, 0x00, 0x00, 0x00};
  // 1756186040 (2025-08-26T05:27:20Z) as an unsigned 64-bit Unix time, little-endian.
  std::vector<std::uint8_t> expiry_time = {0xB8, 0x45, 0xAD, 0x68, 0x00, 0x00, 0x00, 0x00};
  std::vector<std::uint8_t> address_salt = {0x5A, 0x17, 0xC3, 0x08, 0x9E, 0x41, 0xD2, 0x6B};
  std::vector<std::uint8_t> authority_account = std::vector<std::uint8_t>(32, 0xFF);
  // The token's subject identifier; when absent, the hexadecimal SHA-256 of `email`.
  std::optional<std::string> sub_id;

  // Checks ephemeral_pk (32), user_rand (8), expiry_time (8), address_salt (8) and
  // authority_account (32) in this order; the first misfit is the error.
  quarnel_common::Result<void> validate_lengths() const;

  // Builds, signs and encodes the sample token (proof_artifacts.hpp).
  quarnel_common::Result<ProofArtifacts> generate_proof_artifacts() const;
};

}  // namespace quarnel_shared
