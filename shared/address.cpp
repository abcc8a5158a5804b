#include "shared/address.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace quarnel_shared {

namespace {
constexpr std::size_t max_sub_length = 256;
}

quarnel_common::Result<Sha256Digest> derive_address(std::span<const std::uint8_t> authority_account,
                                                    std::span<const std::uint8_t> sub,
                                                    std::span<const std::uint8_t> address_salt) {
  if (authority_account.size() != 32) return quarnel_common::fail("authority_account must be 32 bytes");
  if (address_salt.size() != 8) return quarnel_common::fail("address_salt must be 8 bytes");
  if (sub.size() > max_sub_length) {
    return quarnel_common::fail(
        fmt::format("sub claim exceeds maximum length of {} bytes, found {}", max_sub_length, sub.size()));
  }
  std::array<std::uint8_t, max_sub_length> padded_sub{};
  std::ranges::copy(sub, padded_sub.begin());
  return sha256({authority_account, padded_sub, address_salt});
}

}  // namespace quarnel_shared
