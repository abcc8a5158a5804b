#pragma once

#include <cstdint>
#include <span>

#include "common/error.hpp"
#include "shared/sha256.hpp"

namespace quarnel_shared {

// SHA-256 over 296 bytes: the 32-byte authority account, the sub zero-padded to 256
// bytes, the 8-byte salt. The sub's length does not enter the hash, so trailing zero
// bytes do not change the address.
quarnel_common::Result<Sha256Digest> derive_address(std::span<const std::uint8_t> authority_account,
                                                    std::span<const std::uint8_t> sub,
                                                    std::span<const std::uint8_t> address_salt);

}  // namespace quarnel_shared
