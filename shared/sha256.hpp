#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace quarnel_shared {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of the bytes, one after another as if they were one string.
Sha256Digest sha256(std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace quarnel_shared
