#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarnel_shared {

// Base64 with the URL-safe alphabet ("-" and "_") and no "=" padding.
std::string base64url(std::span<const std::uint8_t> bytes);

// Two lowercase hexadecimal digits per byte.
std::string lower_hex(std::span<const std::uint8_t> bytes);

// The bytes of a text, for the byte-oriented helpers above.
inline std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace quarnel_shared
